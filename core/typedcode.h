#pragma once
// A code typed by its protocol and parameters, as a user reads them in a manual ("NEC1 D=4 F=8"):
// the parameters' texts checked by the protocol table's engine and rendered to the code of one
// press. Pure; callable from any thread.
#include "core/ircode.h"
#include "core/irp/protocoltable.h"

#include <QString>

#include <map>
#include <optional>

// A parameter as a form shows it: its range and its default as the protocol's definition writes it
// ("255-D"), empty when it has none.
struct TParameterField {
    QString Name;
    int64_t Min = 0;
    int64_t Max = 0;
    QString Default;
};

std::vector<TParameterField> ParameterFields(const irp::TProtocolEntry &protocol);

struct TTypedCode {
    std::optional<TIrCode> Code; // empty when refused
    QString Error;               // the engine's message, or which text is not a number
    irp::TProtocolCall Call;     // the protocol with every parameter, defaults filled in
};

// texts: parameter name to its text, decimal or 0x hexadecimal; an empty text takes the default.
TTypedCode RenderTypedCode(const irp::TProtocolEntry &protocol, const std::map<QString, QString> &texts);
