#pragma once
// A code given by its protocol and parameters ("NEC1 D=4 F=8"), as a user types it or a row of the
// device database gives it, rendered by the protocol table into the code of one press. Pure;
// callable from any thread at once (the table is immutable once read).
//
// Parameter names are matched to the protocol's without regard to case ("d=4" is D); the values
// are checked by the engine, whose message is the error: an unknown protocol or parameter, a value
// out of range, a parameter without default left out.
#include "core/ircode.h"
#include "core/irp/protocoltable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

struct TTypedCode {
    TIrCode Code;
    QString Protocol; // "NEC1 D=4 F=8", as a library record keeps it (irp::CallRecordText)
    QString Error;    // the engine's message when it cannot be rendered; Code is then empty

    bool Ok() const { return Error.isEmpty(); }
};

TTypedCode RenderTypedCode(const irp::TProtocolEntry &protocol, const irp::TParameters &parameters);
// The protocol by name or alias in the table; an unknown name gives the table's message.
TTypedCode RenderTypedCode(const QString &protocol, const irp::TParameters &parameters,
                           const irp::TProtocolTable &table = irp::TProtocolTable::Standard());

// "D=4", "F=0x1E" words into parameters; the message names the first word that is not NAME=VALUE
// with a decimal or 0x-hexadecimal value.
std::optional<QString> ReadParameterWords(const QStringList &words, irp::TParameters &parameters);

// A protocol's parameter as a user fills it in: its range and its default as the table writes it
// ("255-D"; empty when it has none, and the parameter must then be given).
struct TParameterInfo {
    QString Name;
    int64_t Min = 0, Max = 0;
    QString Default;
    bool Persistent = false; // kept from one press to the next, as a toggle
};
std::vector<TParameterInfo> ProtocolParameters(const irp::TProtocolEntry &protocol);

// One press of a render (intro and ending, or one repeat and the ending) as a code: its durations
// positive, ending with the last mark as the other encoders' codes do, and the render's carrier.
TIrCode CodeOfRender(const irp::TRender &render);
// Any rendered sequence as a code: its durations' lengths from its first mark on, its final gap kept.
TIrCode CodeOfSequence(const std::vector<int> &signedUs, int carrierHz);
