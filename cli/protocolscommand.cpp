// protocols: the protocol table, for typing codes by protocol and parameters.
#include "cli/clioutput.h"
#include "cli/commandline.h"
#include "cli/commands.h"
#include "core/irp/protocoltable.h"
#include "core/protocolcode.h"

namespace {

// "S:0..255=255-D", as the table writes a parameter.
QString parameterText(const TParameterInfo &p)
{
    QString text = QStringLiteral("%1%2:%3..%4").arg(p.Name, p.Persistent ? QStringLiteral("@") : QString()).arg(p.Min).arg(p.Max);
    return p.Default.isEmpty() ? text : text + QLatin1Char('=') + p.Default;
}

QJsonObject parameterJson(const TParameterInfo &p)
{
    return {{QStringLiteral("name"), p.Name},
            {QStringLiteral("min"), static_cast<qint64>(p.Min)},
            {QStringLiteral("max"), static_cast<qint64>(p.Max)},
            {QStringLiteral("default"), p.Default.isEmpty() ? QJsonValue() : QJsonValue(p.Default)},
            {QStringLiteral("persistent"), p.Persistent}};
}

} // namespace

int RunProtocols(const QStringList &arguments)
{
    TCommandLine line(QStringLiteral("protocols [NAME...] [options]"),
                      QStringLiteral("Lists the protocols a code can be typed in (render, send --protocol, convert --protocol): "
                                     "each name with its aliases, then its parameters with their ranges and defaults as "
                                     "NAME:MIN..MAX=DEFAULT (a default may use the other parameters; a parameter without one "
                                     "must be given; @ marks one kept from press to press, as a toggle). With NAMEs, only "
                                     "those protocols. The table is the program's with the user's own "
                                     "~/.local/share/irtool/protocols.irp over it."));
    TCliOutput out(QStringLiteral("protocols"), arguments.contains(QStringLiteral("--json")));
    try {
        if (!line.Parse(arguments))
            return ExitSuccess;
        const irp::TProtocolTable &table = irp::TProtocolTable::Standard();
        std::vector<const irp::TProtocolEntry *> listed;
        for (const QString &name : line.Positional()) {
            const irp::TProtocolEntry *e = table.Find(name);
            if (!e)
                throw ECliError(ExitFailure, QStringLiteral("not-found"), QStringLiteral("no protocol named \"%1\"").arg(name));
            listed.push_back(e);
        }
        if (line.Positional().isEmpty())
            for (const irp::TProtocolEntry &e : table.Entries())
                listed.push_back(&e);
        QJsonArray protocols;
        QStringList text;
        for (const irp::TProtocolEntry *e : listed) {
            QJsonArray parameters;
            QStringList parameterTexts;
            for (const TParameterInfo &p : ProtocolParameters(*e)) {
                parameters.append(parameterJson(p));
                parameterTexts << parameterText(p);
            }
            protocols.append(QJsonObject{{QStringLiteral("name"), e->Name},
                                         {QStringLiteral("aliases"), QJsonArray::fromStringList(e->Aliases)},
                                         {QStringLiteral("parameters"), parameters},
                                         {QStringLiteral("irp"), e->Irp}});
            text << QStringLiteral("%1  %2").arg((QStringList{e->Name} + e->Aliases).join(QStringLiteral(", ")), parameterTexts.join(QLatin1Char(' ')));
        }
        out.Result({{QStringLiteral("protocols"), protocols}}, text.join(QLatin1Char('\n')));
        return ExitSuccess;
    } catch (const ECliError &error) {
        return out.Failure(error);
    }
}
