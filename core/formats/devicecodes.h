#pragma once
// The files of the public device database: codes/<Brand>/<Type>/<device>,<subdevice>.csv, each a
// header "functionname,protocol,device,subdevice,function" and a row a function, e.g.
// "KEY_POWER,NEC1,4,-1,8". Read only; the program never ships or fetches the database.
//
// A row is rendered by the protocol table (core/irp/protocoltable.h) into the code of one press,
// and keeps its protocol and parameters in the record's protocol field ("NEC1 D=4 F=8"). Columns
// to parameters: device is D, subdevice S, function F; -1 (or nothing) leaves a parameter to its
// default. Two protocols have no S but a second address the rows give as subdevice:
// Dish_Network's unit U and Apple's pair id PairID. "Tivo unit=N" in the protocol column is Tivo
// with U=N; any other "NAME=VALUE" after a protocol's name gives that parameter. Protocol names are
// matched without regard to case, with the table's aliases.
//
// Nothing is dropped without a word: a row the engine cannot render is refused under its name with
// the line and the engine's reason; a line with other than five fields, or a first line other than
// the header, is refused under its line number; the other rows are still read. Pure; callable
// from any thread at once.
#include "core/formats/importresult.h"

#include <string_view>

extern const char *const DeviceCodesHeader;

// Whether a line is the database's header (blanks and a byte-order mark around it allowed).
bool IsDeviceCodesHeader(std::string_view line);

// "Sony TV 1,-1" for .../codes/Sony/TV/1,-1.csv; the file's base name for a file outside such a tree.
QString DeviceRemoteName(const QString &path);

// Every row of a device file as a record of the remote given (which may be empty).
TImport ImportDeviceCodes(const QByteArray &text, const QString &remote);
