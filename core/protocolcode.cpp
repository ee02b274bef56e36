/*
 * Turns a protocol call into a code. Parameter names are first matched to the protocol's declared
 * ones, the protocol is rendered through irp::Render, and its one press becomes unsigned durations
 * that end on a mark. It also parses NAME=VALUE words and lists a protocol's parameters with their
 * defaults cut from its IRP text.
 */
#include "core/protocolcode.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

bool sameLetters(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        // Folds only ASCII letters, so "d" equals "D" while other bytes must match exactly.
        return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
    });
}

// Parameters named as the protocol spells them.
TTypedCode renderSpelled(const irp::TProtocolEntry &protocol, const irp::TParameters &parameters)
{
    TTypedCode out;
    const irp::TRenderResult r = irp::Render(*protocol.Tree, parameters);
    if (!r.Render) {
        out.Error = r.Error;
        return out;
    }
    out.Code = CodeOfRender(*r.Render);
    // The record text uses the parameters as given, not the resolved ones, and callText leaves out
    // those equal to their defaults.
    out.Protocol = irp::CallRecordText(irp::TProtocolCall{&protocol, parameters});
    return out;
}

} // namespace

TIrCode CodeOfSequence(const std::vector<int> &signedUs, int carrierHz)
{
    TIrCode code;
    code.CarrierHz = carrierHz;
    code.DurationsUs.reserve(signedUs.size());
    for (int d : signedUs)
        if (!(code.DurationsUs.empty() && d < 0))
            code.DurationsUs.push_back(d < 0 ? -d : d);
    return code;
}

TIrCode CodeOfRender(const irp::TRender &render)
{
    TIrCode code = CodeOfSequence(render.OnePress(), render.CarrierHz);
    // An even count ends on a gap, which is dropped: {560, 560, 560, 1600} becomes {560, 560,
    // 560}.
    if (code.DurationsUs.size() % 2 == 0 && !code.DurationsUs.empty())
        code.DurationsUs.pop_back();
    return code;
}

TTypedCode RenderTypedCode(const irp::TProtocolEntry &protocol, const irp::TParameters &parameters)
{
    const auto spelled = [&](const std::string &name) {
        return std::any_of(protocol.Tree->Parameters.begin(), protocol.Tree->Parameters.end(),
                           [&](const irp::TParameterSpec &p) { return p.Name == name; });
    };
    // When every name is spelled exactly, no remapping is done. Otherwise each name takes the
    // first declared name equal to it ignoring case, and unmatched names pass through so that
    // Render reports them.
    if (std::all_of(parameters.begin(), parameters.end(), [&](const auto &given) { return spelled(given.first); }))
        return renderSpelled(protocol, parameters);
    irp::TParameters named;
    for (const auto &given : parameters) {
        const auto declared = std::find_if(protocol.Tree->Parameters.begin(), protocol.Tree->Parameters.end(),
                                       [&](const irp::TParameterSpec &p) { return sameLetters(p.Name, given.first); });
        // Given "D" and "d" together, both land on D, and the value of "d" stays because the map
        // visits it last.
        named[declared == protocol.Tree->Parameters.end() ? given.first : declared->Name] = given.second;
    }
    return renderSpelled(protocol, named);
}

TTypedCode RenderTypedCode(const QString &protocol, const irp::TParameters &parameters, const irp::TProtocolTable &table)
{
    if (const irp::TProtocolEntry *e = table.Find(protocol))
        return RenderTypedCode(*e, parameters);
    TTypedCode out;
    // The name is unknown here, so the table's Render supplies its "no such protocol" message.
    out.Error = table.Render(protocol, parameters).Error;
    return out;
}

std::optional<QString> ReadParameterWords(const QStringList &words, irp::TParameters &parameters)
{
    for (const QString &word : words) {
        const int equals = word.indexOf(QLatin1Char('='));
        const QString name = word.left(equals).trimmed();
        const QString text = word.mid(equals + 1).trimmed();
        bool ok = false;
        const qlonglong value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                                          : text.toLongLong(&ok, 10);
        // A word without '=' has equals -1, and one starting with '=' has equals 0; both are
        // refused, as is a value that does not parse. Words before the bad one are already stored
        // in parameters.
        if (equals <= 0 || !ok)
            return QCoreApplication::translate("ProtocolCode", "参数应写作“名称=值”（如 D=4 或 F=0x1E），却是 %1").arg(word);
        parameters[name.toStdString()] = value;
    }
    return std::nullopt;
}

std::vector<TParameterInfo> ProtocolParameters(const irp::TProtocolEntry &protocol)
{
    // The defaults as written: the parameter list closes the definition, "[D:0..255,S:0..255=255-D]".
    const QString declarations = protocol.Irp.mid(protocol.Irp.lastIndexOf(QLatin1Char('[')) + 1).chopped(1);
    std::vector<TParameterInfo> out;
    for (const irp::TParameterSpec &p : protocol.Tree->Parameters) {
        TParameterInfo info{QString::fromStdString(p.Name), p.Min, p.Max, QString(), p.Persistent};
        if (p.Default)
            for (const QString &declared : declarations.split(QLatin1Char(',')))
                if (declared.section(QLatin1Char(':'), 0, 0).remove(QLatin1Char('@')).trimmed() == info.Name)
                    info.Default = declared.section(QLatin1Char('='), 1).trimmed();
        out.push_back(std::move(info));
    }
    return out;
}
