/*
 * Turns a table protocol's parameter texts into the code of one press, and lists its parameters
 * for a form. RenderTypedCode reads the texts as numbers, lets the engine fill in defaults and
 * check ranges, renders, and then encodes through EncodeCode. The first step that fails sets Error
 * and ends it.
 */
#include "core/typedcode.h"

#include "core/protocols/protocols.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// The definition's parameter list, "[D:0..255,S:0..255=255-D,F:0..255]", name to default text.
std::map<QString, QString> defaultTexts(const QString &irp)
{
    std::map<QString, QString> out;
    const qsizetype open = irp.lastIndexOf(u'[');
    const qsizetype close = irp.lastIndexOf(u']');
    if (open < 0 || close < open)
        return out;
    // A name, an optional '@', a ':' and a range up to the first '='; the rest of the item is the
    // default text, so "S:0..255=255-D" gives S → "255-D", and items without '=' are left out.
    static const QRegularExpression item(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*@?\\s*:[^=]*=(.*)$"));
    for (const QString &part : irp.mid(open + 1, close - open - 1).split(u',')) {
        const QRegularExpressionMatch m = item.match(part);
        if (m.hasMatch())
            out[m.captured(1)] = m.captured(2).trimmed();
    }
    return out;
}

std::optional<int64_t> number(const QString &text)
{
    bool ok = false;
    const QString t = text.trimmed();
    // A "0x" or "0X" prefix reads the rest as hexadecimal, so "0x1E" is 30; any other text must be
    // decimal in full, or the result is std::nullopt.
    const qlonglong v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toLongLong(&ok, 16)
                                                                               : t.toLongLong(&ok, 10);
    return ok ? std::optional<int64_t>(v) : std::nullopt;
}

} // namespace

std::vector<TParameterField> ParameterFields(const irp::TProtocolEntry &protocol)
{
    const std::map<QString, QString> defaults = defaultTexts(protocol.Irp);
    std::vector<TParameterField> fields;
    for (const irp::TParameterSpec &p : protocol.Tree->Parameters) {
        TParameterField f{QString::fromStdString(p.Name), p.Min, p.Max, {}};
        if (p.Default) {
            const auto d = defaults.find(f.Name);
            // A default that the bracketed list does not show in the pattern's form is shown as
            // "?".
            f.Default = d != defaults.end() ? d->second : QStringLiteral("?");
        }
        fields.push_back(f);
    }
    return fields;
}

TTypedCode RenderTypedCode(const irp::TProtocolEntry &protocol, const std::map<QString, QString> &texts)
{
    TTypedCode out;
    irp::TParameters given;
    for (const auto &[name, text] : texts) {
        if (text.trimmed().isEmpty())
            continue;
        const std::optional<int64_t> value = number(text);
        if (!value) {
            out.Error = QCoreApplication::translate("TypedCode", "参数 %1 = %2 不是数字").arg(name, text.trimmed());
            return out;
        }
        given[name.toStdString()] = *value;
    }
    const irp::TResolved resolved = irp::ResolveParameters(*protocol.Tree, given);
    if (!resolved.Error.isEmpty()) {
        out.Error = resolved.Error;
        return out;
    }
    // Rendered here as well as inside EncodeCode because encodeCall drops the engine's error text,
    // which this render keeps for the user.
    const irp::TRenderResult rendered = irp::Render(*protocol.Tree, resolved.Values);
    if (!rendered.Render) {
        out.Error = rendered.Error;
        return out;
    }
    out.Call = irp::TProtocolCall{&protocol, resolved.Values};
    TProtocolCode code;
    code.Protocol = protocol.Name;
    code.Call = out.Call;
    out.Code = EncodeCode(code);
    if (!out.Code || out.Code->DurationsUs.empty()) {
        out.Code.reset();
        out.Error = QCoreApplication::translate("TypedCode", "%1 的这些参数没有信号").arg(protocol.Name);
    }
    return out;
}
