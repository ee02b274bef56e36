/*
 * Holds the known protocols as parsed entries, built from lines of "names: IRP" text. Each line is
 * parsed and merged in as a one-entry table, so a repeated name replaces the earlier entry in
 * place. Standard builds the table once from the compiled-in text and then merges the user's file
 * over it. Find and Render look entries up by name or alias, and Identify tries each entry's
 * decoder in table order. callText writes a call back as text, leaving out parameters that equal
 * their defaults.
 */
#include "core/irp/protocoltable.h"

#include "core/irp/irpdecode.h"
#include "core/irp/irpparser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

// Passed to the QByteArray(const char *) constructor, which reads up to its first NUL.
extern const char BuiltinProtocols[];

namespace irp {
namespace {


TProtocolTable loadStandard()
{
    QStringList faults;
    TProtocolTable table = TProtocolTable::FromText(QByteArray(BuiltinProtocols), QStringLiteral("protocols.irp"), &faults);
    QFile user(TProtocolTable::UserFilePath());
    if (user.exists()) {
        // An existing user file that cannot be opened is reported, and the compiled-in table is
        // used alone.
        if (user.open(QIODevice::ReadOnly))
            table.Merge(TProtocolTable::FromText(user.readAll(), user.fileName(), &faults));
        else
            faults << QStringLiteral("%1：%2").arg(user.fileName(), user.errorString());
    }
    // The faults are also kept in the table's Faults(), since FromText stores them and Merge
    // carries them over.
    for (const QString &f : faults)
        qWarning("%s", qUtf8Printable(f));
    return table;
}

bool sameName(const TProtocolEntry &e, const QString &name)
{
    // Matches the name or any alias, ignoring case. Merge passes only the incoming entry's Name,
    // so its aliases never cause a replacement.
    if (e.Name.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    for (const QString &a : e.Aliases)
        if (a.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The parameters that are not their defaults, in the protocol's order.
QString callText(const TProtocolCall &call, bool hexFunction)
{
    QString out = call.Protocol->Name;
    for (const TParameterSpec &p : call.Protocol->Tree->Parameters) {
        const auto it = call.Parameters.find(p.Name);
        // Given parameters that the protocol does not declare are never written.
        if (it == call.Parameters.end())
            continue;
        if (p.Default) {
            // A default that depends on others (S=255-D) is compared with what those give it.
            TParameters others = call.Parameters;
            others.erase(p.Name);
            const TResolved r = ResolveParameters(*call.Protocol->Tree, others);
            const auto d = r.Values.find(p.Name);
            if (d != r.Values.end() && d->second == it->second)
                continue;
        }
        // Two hex digits at least, so 30 gives 0x1E and 5 gives 0x05.
        const QString value = hexFunction && p.Name == "F"
            ? QStringLiteral("0x") + QString::number(it->second, 16).toUpper().rightJustified(2, QLatin1Char('0'))
            : QString::number(it->second);
        out += QLatin1Char(' ') + QString::fromStdString(p.Name) + QLatin1Char('=') + value;
    }
    return out;
}

} // namespace

TProtocolTable TProtocolTable::FromText(const QByteArray &text, const QString &source, QStringList *faults)
{
    TProtocolTable table;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const auto fault = [&](const QString &message) {
            // i + 1 counts the file's lines from 1, blank and comment lines included.
            const QString f = QCoreApplication::translate("Irp", "%1 第 %2 行：%3").arg(source).arg(i + 1).arg(message);
            table.Faults_ << f;
            if (faults)
                *faults << f;
        };
        const int colon = line.indexOf(':');
        // Rejects a line without a colon and one that starts with it.
        if (colon <= 0) {
            fault(QCoreApplication::translate("Irp", "应为“名称: IRP”"));
            continue;
        }
        QStringList names;
        for (const QByteArray &n : line.left(colon).split(','))
            if (!n.trimmed().isEmpty())
                names << QString::fromUtf8(n.trimmed());
        if (names.isEmpty()) {
            fault(QCoreApplication::translate("Irp", "应为“名称: IRP”"));
            continue;
        }
        const QByteArray irp = line.mid(colon + 1).trimmed();
        const TParseResult parsed = ParseIrp(std::string_view(irp.constData(), std::size_t(irp.size())));
        if (!parsed.Tree) {
            fault(QStringLiteral("%1：%2").arg(names.first(), parsed.Error));
            continue;
        }
        TProtocolEntry e;
        e.Name = names.takeFirst();
        e.Aliases = names;
        e.Irp = QString::fromUtf8(irp);
        e.Tree = parsed.Tree;
        e.FirstMark = FirstMarkRange(*e.Tree);
        // Merging a one-entry table lets a later line replace an earlier entry of the same name
        // instead of adding a second one.
        TProtocolTable one;
        one.Entries_.push_back(std::move(e));
        table.Merge(one);
    }
    return table;
}

const TProtocolTable &TProtocolTable::Standard()
{
    // A function-local static, so the first call from any thread reads the files exactly once.
    static const TProtocolTable table = loadStandard();
    return table;
}

QString TProtocolTable::UserFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("irtool/protocols.irp"));
}

void TProtocolTable::Merge(const TProtocolTable &other)
{
    for (const TProtocolEntry &e : other.Entries_) {
        bool replaced = false;
        for (TProtocolEntry &mine : Entries_) {
            if (sameName(mine, e.Name)) {
                mine = e;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            Entries_.push_back(e);
    }
    Faults_ << other.Faults_;
}

const TProtocolEntry *TProtocolTable::Find(const QString &name) const
{
    for (const TProtocolEntry &e : Entries_)
        if (sameName(e, name))
            return &e;
    return nullptr;
}

std::optional<TProtocolCall> TProtocolTable::Identify(const std::vector<int> &durationsUs) const
{
    if (durationsUs.empty())
        return std::nullopt;
    for (const TProtocolEntry &e : Entries_) {
        // The first-mark range is a cheap filter before a full decode. Entries without a range are
        // always tried.
        if (e.FirstMark && !MayStartWith(*e.FirstMark, durationsUs[0]))
            continue;
        // Table order decides: the first entry that decodes the signal is named.
        if (auto p = Decode(*e.Tree, durationsUs))
            return TProtocolCall{&e, std::move(*p)};
    }
    return std::nullopt;
}

TRenderResult TProtocolTable::Render(const QString &name, const TParameters &parameters) const
{
    const TProtocolEntry *e = Find(name);
    if (!e) {
        TRenderResult r;
        r.Error = QCoreApplication::translate("Irp", "没有名为 %1 的协议").arg(name);
        return r;
    }
    return irp::Render(*e->Tree, parameters);
}

QString CallText(const TProtocolCall &call)
{
    return callText(call, true);
}

QString CallRecordText(const TProtocolCall &call)
{
    return callText(call, false);
}

} // namespace irp
