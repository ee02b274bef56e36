/*
 * Turns the bridge's command line and optional configuration file into a TBridgeSetup, collecting
 * every fault as a located message rather than stopping at the first one. ReadBridgeSetup finds
 * --config first, lets readFile apply the file, then applies the remaining options through the
 * same globalKeys table, so a command-line value overwrites the file's value for the same key.
 * Lines inside a "[module NAME]" section go to applyModuleKey instead. Cross-key rules and
 * checkModules run once everything is applied. CheckBridgeFiles reads the finished Config and is a
 * separate later step that touches the filesystem and the code library.
 */
#include "bridge/bridgeconfig.h"

#include "core/codelibrary.h"
#include "core/modulelink.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>

#include <functional>
#include <map>

namespace {

// One command-line option held back until the configuration file has been read; Where is the
// option as typed, so its faults read like "--listen: ...", and Line stays 0 for these.
struct TSetting {
    QString Key;
    QString Value;
    QString Where; // "--key" or "FILE:LINE"
    int Line = 0;
};

// Prefixes a message with the setting's origin, e.g. "--mqtt: mqtt wants 5 or 3.1.1, not \"4\"".
QString fault(const TSetting &s, const QString &text)
{
    return QStringLiteral("%1: %2").arg(s.Where, text);
}

// Splits at the last colon, so "fe80::1:6000" gives host "fe80::1" and port 6000. A colon at index
// 0 (":6000") or none at all is refused, as is a port outside 1..65535, so port 0 never passes. On
// failure host and port are left untouched; the host text itself is not checked here.
bool readHostPort(const QString &text, QString &host, quint16 &port)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    const int p = text.mid(colon + 1).toInt(&ok);
    if (!ok || p < 1 || p > 65535)
        return false;
    host = text.left(colon);
    port = static_cast<quint16>(p);
    return true;
}

// Only these exact lowercase words are accepted ("On" is refused); value is written only when the
// word is recognised.
bool readSwitch(const QString &text, bool &value)
{
    if (text == QLatin1String("on") || text == QLatin1String("true") || text == QLatin1String("yes"))
        value = true;
    else if (text == QLatin1String("off") || text == QLatin1String("false") || text == QLatin1String("no"))
        value = false;
    else
        return false;
    return true;
}

// The keys valid outside a [module] section; each applies its value or names the fault.
using TApply = std::function<QString(TBridgeConfig &, const QString &)>;

// Built once and shared by the file's lines outside any section and by the command line, keyed
// without the leading "--". Each entry returns an empty string on success, or the message for the
// fault, leaving the setting unchanged. Entries that assign overwrite earlier values, while
// "module" appends, so repeated --module options add one module each.
const std::map<QString, TApply> &globalKeys()
{
    static const std::map<QString, TApply> keys{
        {QStringLiteral("broker"), [](TBridgeConfig &c, const QString &v) {
             const QRegularExpression form(QStringLiteral("^mqtts?://[^/@\\s]+$"));
             if (!form.match(v).hasMatch())
                 return QStringLiteral("broker must be mqtt://HOST[:PORT] or mqtts://HOST[:PORT], with no user or password");
             c.Broker = v;
             return QString();
         }},
        {QStringLiteral("id"), [](TBridgeConfig &c, const QString &v) {
             if (!IsValidName(v))
                 return QStringLiteral("id \"%1\" may hold only letters, digits, \"-\" and \"_\"").arg(v);
             c.Id = v;
             return QString();
         }},
        {QStringLiteral("listen"), [](TBridgeConfig &c, const QString &v) {
             // "off" is stored as -1, which checkModules reads as listening disabled; port 0 is a
             // separate, accepted value.
             if (v == QLatin1String("off")) {
                 c.Listen = -1;
                 return QString();
             }
             bool ok = false;
             const int port = v.toInt(&ok);
             if (!ok || port < 0 || port > 65535)
                 return QStringLiteral("listen wants a port from 0 to 65535 or off, not \"%1\"").arg(v);
             c.Listen = port;
             return QString();
         }},
        {QStringLiteral("module"), [](TBridgeConfig &c, const QString &v) {
             // Such an entry has no Name, so checkModules derives its id from the dial host and
             // port.
             TModuleEntry m;
             if (!readHostPort(v, m.DialHost, m.DialPort))
                 return QStringLiteral("module wants HOST:PORT, not \"%1\"").arg(v);
             c.Modules.push_back(m);
             return QString();
         }},
        {QStringLiteral("library"), [](TBridgeConfig &c, const QString &v) { c.Library = v; return QString(); }},
        {QStringLiteral("user"), [](TBridgeConfig &c, const QString &v) { c.User = v; return QString(); }},
        {QStringLiteral("state-dir"), [](TBridgeConfig &c, const QString &v) { c.StateDir = v; return QString(); }},
        {QStringLiteral("password-file"), [](TBridgeConfig &c, const QString &v) { c.PasswordFile = v; return QString(); }},
        {QStringLiteral("ca-file"), [](TBridgeConfig &c, const QString &v) { c.CaFile = v; return QString(); }},
        {QStringLiteral("discovery"), [](TBridgeConfig &c, const QString &v) {
             return readSwitch(v, c.Discovery) ? QString() : QStringLiteral("discovery wants on or off, not \"%1\"").arg(v);
         }},
        {QStringLiteral("mqtt"), [](TBridgeConfig &c, const QString &v) {
             if (v != QLatin1String("5") && v != QLatin1String("3.1.1"))
                 return QStringLiteral("mqtt wants 5 or 3.1.1, not \"%1\"").arg(v);
             c.Mqtt5 = v == QLatin1String("5");
             return QString();
         }},
        {QStringLiteral("max-request-age"), [](TBridgeConfig &c, const QString &v) {
             bool ok = false;
             const int seconds = v.toInt(&ok);
             // The upper bound is MaxRequestAgeLimitS; zero is accepted.
             if (!ok || seconds < 0 || seconds > MaxRequestAgeLimitS)
                 return QStringLiteral("max-request-age wants whole seconds from 0 to %1, not \"%2\"").arg(MaxRequestAgeLimitS).arg(v);
             c.MaxRequestAgeS = seconds;
             return QString();
         }},
        {QStringLiteral("discovery-prefix"), [](TBridgeConfig &c, const QString &v) {
             // Refuses an empty prefix and any "+", "#" or whitespace, the characters MQTT
             // reserves for topic wildcards and does not allow in a prefix.
             if (v.isEmpty() || v.contains(QRegularExpression(QStringLiteral("[+#\\s]"))))
                 return QStringLiteral("discovery-prefix \"%1\" is not a topic prefix").arg(v);
             c.DiscoveryPrefix = v;
             return QString();
         }},
    };
    return keys;
}

// Applies one key inside a "[module NAME]" section. An address that does not parse, or parses as
// IPv6, is refused; an accepted one is stored in QHostAddress's normalised text. Codes accumulate
// over repeated "codes" lines; ",," leaves no empty item, and each item is trimmed.
QString applyModuleKey(TModuleEntry &m, const QString &key, const QString &value)
{
    if (key == QLatin1String("address")) {
        const QHostAddress address(value);
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            return QStringLiteral("address wants the module's IPv4 address, not \"%1\"").arg(value);
        m.Address = address.toString();
        return QString();
    }
    if (key == QLatin1String("dial"))
        return readHostPort(value, m.DialHost, m.DialPort) ? QString()
                                                           : QStringLiteral("dial wants HOST:PORT, not \"%1\"").arg(value);
    if (key == QLatin1String("codes")) {
        for (const QString &code : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            m.Codes.append(code.trimmed());
        return QString();
    }
    return QStringLiteral("unknown key \"%1\" in a module section (address, dial, codes)").arg(key);
}

// Reads the file line by line: "#" starts a comment anywhere on a line, so a value cannot contain
// "#", and faults are prefixed "PATH:LINE" with 1-based lines. After a section header, every key
// belongs to that module until the next header; there is no way back to global keys later in the
// file.
void readFile(const QString &path, TBridgeSetup &setup)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setup.Faults.append(QStringLiteral("%1: cannot read the configuration file: %2").arg(path, file.errorString()));
        return;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    static const QRegularExpression section(QStringLiteral("^\\[module\\s+(\\S+)\\]$"));
    TModuleEntry *current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        QString text = QString::fromUtf8(lines[i]);
        if (const int hash = text.indexOf(QLatin1Char('#')); hash >= 0)
            text.truncate(hash);
        text = text.trimmed();
        if (text.isEmpty())
            continue;
        const QString where = QStringLiteral("%1:%2").arg(path).arg(i + 1);
        if (text.startsWith(QLatin1Char('['))) {
            const QRegularExpressionMatch m = section.match(text);
            if (!m.hasMatch() || !IsValidName(m.captured(1))) {
                setup.Faults.append(QStringLiteral("%1: a section is \"[module NAME]\", NAME of letters, digits, \"-\" and \"_\"").arg(where));
                // A malformed header clears current, so the keys that follow are tried as global
                // keys instead of landing in the previous module.
                current = nullptr;
                continue;
            }
            // Line records the 1-based line for entryWhere. current is taken again after each
            // push_back, and the global "module" key, which also appends, is reached only while
            // current is null, so current always points at the latest section's entry.
            setup.Config.Modules.push_back(TModuleEntry{m.captured(1), {}, {}, 0, {}, i + 1});
            current = &setup.Config.Modules.back();
            continue;
        }
        const int equals = text.indexOf(QLatin1Char('='));
        // Refuses both a line without "=" and one with an empty key such as "=x".
        if (equals <= 0) {
            setup.Faults.append(QStringLiteral("%1: expected \"key = value\"").arg(where));
            continue;
        }
        const QString key = text.left(equals).trimmed();
        const QString value = text.mid(equals + 1).trimmed();
        QString problem;
        // Checked before the section dispatch, so a password line is refused inside a module
        // section as well as outside.
        if (key == QLatin1String("password"))
            problem = QStringLiteral("a password is never written here: put it alone in a file readable only by the "
                                     "service and name that file with password-file");
        else if (current)
            problem = applyModuleKey(*current, key, value);
        else if (const auto k = globalKeys().find(key); k != globalKeys().end())
            problem = k->second(setup.Config, value);
        else
            problem = QStringLiteral("unknown key \"%1\"").arg(key);
        if (!problem.isEmpty())
            setup.Faults.append(QStringLiteral("%1: %2").arg(where, problem));
    }
}

QString entryWhere(const TBridgeSetup &setup, const TModuleEntry &m)
{
    return m.Line > 0 ? QStringLiteral("%1:%2").arg(setup.ConfigFile).arg(m.Line) : QStringLiteral("--module");
}

// A module's id is its section name, or for a dialled entry without a name, the host with dots and
// colons turned into "-" and then "-PORT". A named section and a dialled entry can therefore
// collide, and both are reported. A named module needs exactly one way in. One with only an
// address waits for the module to dial in, so it needs listen not to be off.
void checkModules(TBridgeSetup &setup)
{
    QMap<QString, int> ids;
    for (const TModuleEntry &m : setup.Config.Modules) {
        const QString where = entryWhere(setup, m);
        const QString id = !m.Name.isEmpty() ? m.Name : ModuleIdForDial(m.DialHost, m.DialPort);
        if (ids.contains(id))
            setup.Faults.append(QStringLiteral("%1: module %2 is defined twice").arg(where, id));
        ids.insert(id, m.Line);
        // Unnamed entries skip this check: they come only from the "module" key, which always sets
        // a dial host.
        if (!m.Name.isEmpty() && m.Address.isEmpty() == m.DialHost.isEmpty())
            setup.Faults.append(QStringLiteral("%1: module %2 needs exactly one of address and dial").arg(where, m.Name));
        else if (!m.Address.isEmpty() && setup.Config.Listen < 0)
            setup.Faults.append(QStringLiteral("%1: module %2 dials in, but listen is off").arg(where, m.Name));
    }
}

} // namespace

// Non-empty ASCII letters, digits, "_" and "-" only.
bool IsValidName(const QString &name)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return valid.match(name).hasMatch();
}

// Takes DottedAddress's form of the text and replaces every "." and ":" with "-", so the result
// can be used in names that IsValidName accepts.
QString ModuleIdForAddress(const QString &dottedAddress)
{
    return DottedAddress(dottedAddress).replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
}

QString ModuleIdForDial(const QString &host, quint16 port)
{
    return QStringLiteral("%1-%2").arg(ModuleIdForAddress(host)).arg(port);
}

QString BridgeUsage()
{
    return QStringLiteral(
        "Usage: irtool-bridge --broker mqtt://HOST[:PORT] --id ID [options]\n"
        "  or:  irtool-bridge --config FILE [options]\n"
        "  or:  irtool-bridge --config FILE --check\n"
        "Serves learning infrared modules over MQTT under irtool/ID/. Modules dial in on --listen (6000 by\n"
        "default) or are dialled with --module. User name, password file, CA file and module names go into\n"
        "the configuration file; --check lists every fault in it and exits 1, or exits 0. With MQTT 5 (the\n"
        "default) the broker keeps requests for the bridge while it is away, for at most --max-request-age\n"
        "seconds; 3.1.1 starts afresh on every connection.\n"
        "\n"
        "Options:\n"
        "  --broker URL               mqtt://HOST[:PORT] (1883), or mqtts://HOST[:PORT] (8883) with a ca-file\n"
        "  --id ID                    the bridge's name under irtool/, unique on its broker: letters, digits, - and _\n"
        "  --listen PORT|off          the port modules dial in on (6000), or none\n"
        "  --module HOST:PORT         a module the bridge dials and re-dials; may be repeated\n"
        "  --library FILE             the code library for \"code\" requests, buttons and learn with \"save\"\n"
        "  --user NAME                the broker's user name\n"
        "  --password-file FILE       the file whose first line is the broker's password\n"
        "  --ca-file FILE             the certificate authority of an mqtts:// broker\n"
        "  --config FILE              read the settings from FILE; the command line's values win\n"
        "  --discovery on|off         Home Assistant discovery documents (on)\n"
        "  --discovery-prefix PREFIX  where they go (homeassistant)\n"
        "  --mqtt 5|3.1.1             the protocol version (5): 3.1.1 for old brokers, with a clean session\n"
        "  --max-request-age SECONDS  how long a request may wait for the bridge, 0 to 3600 (10)\n"
        "  --state-dir DIR            where the modules served are kept across restarts\n"
        "  --check                    check the configuration and its files, then exit\n"
        "  --help                     show this help\n"
        "  --version                  show the version\n");
}

// Skips arguments[0]. Every option except --check and --help/-h consumes the next argument as its
// value, even one starting with "--", so "--id --check" sets the id to "--check". Faults are only
// collected here, and the caller decides what to do with them.
TBridgeSetup ReadBridgeSetup(const QStringList &arguments)
{
    TBridgeSetup setup;
    std::vector<TSetting> given;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--check")) {
            setup.Check = true;
            continue;
        }
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            setup.Help = true;
            continue;
        }
        if (!a.startsWith(QLatin1String("--"))) {
            setup.Faults.append(QStringLiteral("unexpected argument \"%1\"").arg(a));
            continue;
        }
        if (i + 1 >= arguments.size()) {
            setup.Faults.append(QStringLiteral("%1: a value is missing").arg(a));
            continue;
        }
        // mid(2) strips the "--", so the key matches the names in globalKeys.
        given.push_back({a.mid(2), arguments[++i], a, 0});
    }
    // The file is located before any option is applied so that its values come first and the
    // command line overwrites them. With several --config options, the last one wins.
    for (const TSetting &s : given)
        if (s.Key == QLatin1String("config"))
            setup.ConfigFile = s.Value;
    if (!setup.ConfigFile.isEmpty())
        readFile(setup.ConfigFile, setup);
    for (const TSetting &s : given) {
        if (s.Key == QLatin1String("config"))
            continue;
        if (s.Key == QLatin1String("password")) {
            setup.Faults.append(fault(s, QStringLiteral("a password is never given on the command line: name a file "
                                                          "with password-file in the configuration file")));
            continue;
        }
        const auto k = globalKeys().find(s.Key);
        if (k == globalKeys().end()) {
            setup.Faults.append(fault(s, QStringLiteral("unknown option")));
            continue;
        }
        if (const QString problem = k->second(setup.Config, s.Value); !problem.isEmpty())
            setup.Faults.append(fault(s, problem));
    }
    // --help only suppresses the missing-id fault; any other fault is still recorded.
    if (setup.Config.Id.isEmpty() && !setup.Help)
        setup.Faults.append(QStringLiteral("the bridge needs an id (--id or \"id =\"), unique on its broker"));
    // Also fires when no broker is given at all, since an empty Broker does not start with
    // "mqtts:".
    if (!setup.Config.CaFile.isEmpty() && !setup.Config.Broker.startsWith(QLatin1String("mqtts:")))
        setup.Faults.append(QStringLiteral("ca-file goes with an mqtts:// broker"));
    if (!setup.Config.PasswordFile.isEmpty() && setup.Config.User.isEmpty())
        setup.Faults.append(QStringLiteral("password-file goes with user"));
    checkModules(setup);
    return setup;
}

// Depends on the Config that ReadBridgeSetup produced and adds its faults to the same list. An
// unreadable password or CA file and a state folder that is not a writable directory are reported.
// A library read marked Missing is not a fault in itself; the assigned codes are still looked up
// in its Records.
void CheckBridgeFiles(TBridgeSetup &setup)
{
    const TBridgeConfig &c = setup.Config;
    for (const QString &path : {c.PasswordFile, c.CaFile})
        if (!path.isEmpty() && !QFileInfo(path).isReadable())
            setup.Faults.append(QStringLiteral("%1: cannot be read").arg(path));
    if (!c.StateDir.isEmpty() && !(QFileInfo(c.StateDir).isDir() && QFileInfo(c.StateDir).isWritable()))
        setup.Faults.append(QStringLiteral("%1: the state folder is not a folder this user can write").arg(c.StateDir));
    // True as soon as any module has at least one code; without a library, that alone is a fault.
    bool assigned = false;
    for (const TModuleEntry &m : c.Modules)
        assigned = assigned || !m.Codes.isEmpty();
    if (c.Library.isEmpty()) {
        if (assigned)
            setup.Faults.append(QStringLiteral("modules have codes assigned, but no library is given"));
        return;
    }
    const TLibraryRead library = LoadCodeLibrary(c.Library);
    // Any other failed read stops the checks here, so no per-code faults are added against a
    // library that could not be read.
    if (!library.Ok() && !library.Missing) {
        setup.Faults.append(QStringLiteral("%1: %2").arg(c.Library, library.Error));
        return;
    }
    for (const TModuleEntry &m : c.Modules)
        for (const QString &code : m.Codes) {
            const bool found = std::any_of(library.Records.begin(), library.Records.end(),
                                           [&](const TCodeRecord &r) { return r.Name == code; });
            if (!found)
                setup.Faults.append(QStringLiteral("%1: code \"%2\" is not in the library %3")
                                        .arg(entryWhere(setup, m), code, c.Library));
        }
}
