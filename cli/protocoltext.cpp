/*
 * Turns a code's durations into a description of its protocol: one line of text for printing, or
 * one JSON object per code record. Both start from IdentifyCode and pick one of three cases. An
 * unidentified code is reported by its mark count. A code identified through the protocol table
 * (one with a Call) is reported by the table's call text or its parameters. Any other code is
 * reported by protocol, address, command and bit count, and the JSON form also adds the table's
 * own naming of the same durations when the table identifies them.
 */
#include "cli/protocoltext.h"

#include "core/irp/protocoltable.h"
#include "core/protocols/protocols.h"

namespace {

QString hexNumber(uint32_t value)
{
    // Pads to at least two hex digits below 0x100 and at least four above, upper-cases the digits
    // and then restores the lower-case prefix: 0x1a gives "0x1A", 0x1b3 gives "0x01B3", and values
    // over 0xFFFF simply grow past four digits.
    return QStringLiteral("0x%1").arg(value, value > 0xFF ? 4 : 2, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x"));
}

int marks(const std::vector<int> &durationsUs)
{
    // Durations alternate mark and space, starting with a mark, so the mark count is half the
    // length rounded up: 5 durations give 3 marks, 4 give 2, an empty list gives 0.
    return static_cast<int>((durationsUs.size() + 1) / 2);
}

QJsonObject parametersJson(const irp::TParameters &parameters)
{
    QJsonObject json;
    for (const auto &[name, value] : parameters)
        json.insert(QString::fromStdString(name), static_cast<qint64>(value));
    return json;
}

} // namespace

QString ProtocolText(const std::vector<int> &durationsUs)
{
    const std::optional<TProtocolCode> code = IdentifyCode(durationsUs);
    if (!code)
        return QStringLiteral("unidentified (%1 marks)").arg(marks(durationsUs));
    // A protocol-table identification has no single address or command, so the table's own call
    // text stands in for the whole line.
    if (code->Call)
        return irp::CallText(*code->Call);
    return QStringLiteral("%1  address %2  command %3  (%4 bits)")
        .arg(code->Protocol, hexNumber(code->Address), hexNumber(code->Command))
        .arg(code->Bits);
}

QString RecordTitle(const TCodeRecord &record)
{
    return record.Remote.isEmpty() ? record.Name : record.Remote + QLatin1Char('/') + record.Name;
}

QJsonObject ProtocolJson(const TCodeRecord &record)
{
    // Name and remote are always present, even when the remote is empty, so every object has the
    // same keys before the protocol-specific ones.
    QJsonObject json{{QStringLiteral("name"), record.Name}, {QStringLiteral("remote"), record.Remote}};
    const std::optional<TProtocolCode> code = IdentifyCode(record.Code.DurationsUs);
    if (!code) {
        json.insert(QStringLiteral("protocol"), QJsonValue::Null);
        json.insert(QStringLiteral("marks"), marks(record.Code.DurationsUs));
        return json;
    }
    json.insert(QStringLiteral("protocol"), code->Protocol);
    // Table-identified codes carry named parameters instead of address, command and bits, and
    // return before the fixed-field keys are written.
    if (code->Call) {
        json.insert(QStringLiteral("parameters"), parametersJson(code->Call->Parameters));
        json.insert(QStringLiteral("hint"), ProtocolHint(*code));
        return json;
    }
    json.insert(QStringLiteral("address"), static_cast<qint64>(code->Address));
    json.insert(QStringLiteral("command"), static_cast<qint64>(code->Command));
    json.insert(QStringLiteral("bits"), code->Bits);
    json.insert(QStringLiteral("hint"), ProtocolHint(*code));
    // Extra data bytes, when there are any, are written as upper-case hex pairs separated by
    // spaces.
    if (!code->Data.isEmpty())
        json.insert(QStringLiteral("data"), QString::fromLatin1(code->Data.toHex(' ').toUpper()));
    // The same code as the protocol table and the device database name it ("NEC1 D=4 F=8"), for
    // looking it up there; the program's own layout above stays what scripts already read.
    if (const std::optional<irp::TProtocolCall> call = irp::TProtocolTable::Standard().Identify(record.Code.DurationsUs))
        json.insert(QStringLiteral("table"), QJsonObject{{QStringLiteral("protocol"), call->Protocol->Name},
                                                         {QStringLiteral("parameters"), parametersJson(call->Parameters)},
                                                         {QStringLiteral("text"), irp::CallRecordText(*call)}});
    return json;
}
