#pragma once
// A code typed by its protocol and parameters ("NEC1 D=4 F=8"), wherever a command takes a code:
// render's own arguments, and --protocol NAME with PARAM=VALUE words for send and convert.
#include "core/codelibrary.h"

#include <QCommandLineOption>
#include <QStringList>

QCommandLineOption ProtocolOption();

// The code the protocol table renders, named by its protocol and parameters; a "bad-code" failure
// with the engine's message when the protocol, a parameter or a value is not the table's.
TCodeRecord TypedCodeRecord(const QString &protocol, const QStringList &words);
