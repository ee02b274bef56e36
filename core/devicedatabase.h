#pragma once
// A user's copy of the public device database (a cloned or unpacked folder holding
// codes/<Brand>/<Type>/<device>,<subdevice>.csv), indexed as brands, their device types and the
// device files of each, for picking a device and reading its codes. The program never fetches or
// ships the database: it only reads a folder the user points at.
//
// Indexing lists folders and never opens a file, and reading a device file touches that file
// alone. Everything here is plain data and may run on any thread; the window indexes on a worker
// thread (a whole copy is some 650 brands and 3,300 files).
#include "core/formats/importresult.h"

#include <QString>

#include <vector>

struct TDeviceFile {
    QString Name; // "1,-1": the file's name without ".csv"
    QString Path;
};

struct TDeviceType {
    QString Name; // "TV"
    std::vector<TDeviceFile> Files;
};

struct TDeviceBrand {
    QString Name; // "Sony"
    std::vector<TDeviceType> Types;
};

struct TDeviceIndex {
    QString CodesFolder;              // the copy's codes folder
    std::vector<TDeviceBrand> Brands; // brands, types and files sorted by name without regard to case
    QString Error;                    // why the folder is no copy of the database; Brands empty then

    bool Ok() const { return Error.isEmpty(); }
    size_t FileCount() const;
};

// Indexes a copy given by its own folder (which holds "codes") or by its codes folder. Brand and
// type folders without any .csv file are left out.
TDeviceIndex IndexDeviceDatabase(const QString &folder);

// The brands whose name holds text, with all their types, and of the others those types whose
// name holds it; without regard to case. An empty text gives every brand.
std::vector<TDeviceBrand> SearchDevices(const std::vector<TDeviceBrand> &brands, const QString &text);

// Every row of a device file as a code of the remote "Brand Type device" (see core/formats/devicecodes.h).
TImport ReadDeviceFile(const QString &path);
