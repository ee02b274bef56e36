/*
 * Turns the simulator's command line into a TSimOptions, or into the text main prints instead.
 * ParseOptions declares every option on a QCommandLineParser, answers parse errors, help, version
 * and stray arguments first, then sets the defaults that depend on the mode, reads the numeric
 * options through readInt with a range for each, and checks the combinations that ranges alone
 * cannot catch. Each check returns at its first failure, so exactly one message reaches the user.
 * Options is assigned only once every check has passed, which is how main tells a run from a
 * message.
 */
#include "tools/simulator/simoptions.h"

#include "tools/simulator/remotecodes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

namespace irsim {

namespace {

// When the option is absent, out keeps the caller's default. A value that is not an integer, or
// lies outside min to max inclusive, sets error and returns false: --modules 0 against 1 to 64
// gives "--modules wants a whole number from 1 to 64, not "0"".
bool readInt(const QCommandLineParser &parser, const QString &name, int min, int max, int &out, QString &error)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int v = parser.value(name).toInt(&ok);
    if (!ok || v < min || v > max) {
        error = QStringLiteral("--%1 wants a whole number from %2 to %3, not \"%4\"")
                    .arg(name)
                    .arg(min)
                    .arg(max)
                    .arg(parser.value(name));
        return false;
    }
    out = v;
    return true;
}

} // namespace

TParsedOptions ParseOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Plays one or more learning infrared modules on TCP. Every received frame is logged as hex.\n"
        "Learn (FF 00 00 FE) is answered with a built-in remote-control code, an emitted code with\n"
        "FF 00 00 FD once it has been sent, the keep-alive (FF 00 00 FA) with the same four bytes, a\n"
        "parameter write with FF 00 00 FC, after which the module restarts with the new parameters.\n"
        "With --serial the first module also answers on a serial line at 115200 baud 8N1: the read\n"
        "request (FF 11 11 FB) with its parameters, a parameter write with FF 00 00 FC."));
    // The joined names appear both in the --code help and in the unknown-code message.
    const QString codeNames = RemoteCodeNames().join(QLatin1Char('|'));
    parser.addOptions({
        {QStringLiteral("help"), QStringLiteral("Show this help.")},
        {QStringLiteral("version"), QStringLiteral("Show the version.")},
        {QStringLiteral("listen"), QStringLiteral("Modules listen for the program's client mode (default).")},
        {QStringLiteral("connect"), QStringLiteral("Modules connect out to the program's server mode.")},
        {QStringLiteral("host"), QStringLiteral("Address connecting modules go to (default 127.0.0.1)."),
         QStringLiteral("address")},
        {QStringLiteral("bind"), QStringLiteral("Address listening modules listen on (default 0.0.0.0)."),
         QStringLiteral("address")},
        {QStringLiteral("port"),
         QStringLiteral("Listening: port of the first module, the next ones count up, 0 picks free ports "
                        "(default 5000). Connecting: the program's port (default 6000)."),
         QStringLiteral("port")},
        {QStringLiteral("modules"), QStringLiteral("Number of modules (default 1)."), QStringLiteral("n")},
        {QStringLiteral("learn-delay"), QStringLiteral("Time from learn to answer (default 500)."),
         QStringLiteral("ms")},
        {QStringLiteral("code"), QStringLiteral("Always answer learn with this code (%1); default: each in turn.").arg(codeNames),
         QStringLiteral("name")},
        {QStringLiteral("timeout"), QStringLiteral("Answer learn with a decode time-out (FF 01 00 FD).")},
        {QStringLiteral("silent"), QStringLiteral("Fault: answer nothing.")},
        {QStringLiteral("split"), QStringLiteral("Fault: send every answer in n pieces."), QStringLiteral("n")},
        {QStringLiteral("split-gap"), QStringLiteral("Time between the pieces of a split answer (default 3)."),
         QStringLiteral("ms")},
        {QStringLiteral("garbage"), QStringLiteral("Fault: random bytes instead of every answer.")},
        {QStringLiteral("oversized"), QStringLiteral("Fault: learned codes of more than 1000 bytes.")},
        {QStringLiteral("drop"), QStringLiteral("Fault: drop the connection on every command.")},
        {QStringLiteral("retry"), QStringLiteral("Time between connection attempts (default 1000)."),
         QStringLiteral("ms")},
        {QStringLiteral("serial"),
         QStringLiteral("The first module's serial side: \"pty\" makes a pseudo-terminal and prints the path "
                        "the program opens; a device path (/dev/ttyUSB0) uses that port."),
         QStringLiteral("pty|device")},
        {QStringLiteral("restart-delay"),
         QStringLiteral("Time a module takes to restart after a parameter write (default 1000)."),
         QStringLiteral("ms")},
    });

    TParsedOptions result;
    // Unknown options and missing option values fail here, and the parser's own error text is
    // passed on unchanged.
    if (!parser.parse(arguments)) {
        result.Text = parser.errorText();
        return result;
    }
    // Help and version answer before any value is checked, so a bad value elsewhere on the line
    // does not hide them.
    if (parser.isSet(QStringLiteral("help"))) {
        result.Text = parser.helpText();
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        result.Text = QStringLiteral("irmodule-sim %1").arg(QCoreApplication::applicationVersion());
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.Text = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return result;
    }
    if (parser.isSet(QStringLiteral("listen")) && parser.isSet(QStringLiteral("connect"))) {
        result.Text = QStringLiteral("--listen and --connect exclude each other");
        return result;
    }

    TSimOptions o;
    // Connect mode switches the port default to 6000 before --port is read, so an explicit --port
    // overrides the default of either mode.
    if (parser.isSet(QStringLiteral("connect"))) {
        o.Mode = TLinkMode::Connect;
        o.Port = 6000;
    }
    if (parser.isSet(QStringLiteral("host")))
        o.Host = parser.value(QStringLiteral("host"));
    if (parser.isSet(QStringLiteral("bind")))
        o.Bind = parser.value(QStringLiteral("bind"));

    // The port is read into an int so the range check covers 0 to 65535 before it is narrowed to
    // quint16.
    int port = o.Port;
    QString error;
    TBehaviour &b = o.Behaviour;
    // The && chain stops at the first bad option, so error holds that option's message alone.
    const bool numbersOk = readInt(parser, QStringLiteral("port"), 0, 65535, port, error)
        && readInt(parser, QStringLiteral("modules"), 1, 64, o.Modules, error)
        && readInt(parser, QStringLiteral("learn-delay"), 0, 600000, b.LearnDelayMs, error)
        && readInt(parser, QStringLiteral("split"), 1, 1000, b.Faults.SplitPieces, error)
        && readInt(parser, QStringLiteral("split-gap"), 0, 10000, b.Faults.SplitGapMs, error)
        && readInt(parser, QStringLiteral("retry"), 10, 600000, o.RetryMs, error)
        && readInt(parser, QStringLiteral("restart-delay"), 0, 600000, o.RestartDelayMs, error);
    if (!numbersOk) {
        result.Text = error;
        return result;
    }
    o.Port = static_cast<quint16>(port);
    // A range check cannot catch this, because port 0 is valid when listening.
    if (o.Mode == TLinkMode::Connect && o.Port == 0) {
        result.Text = QStringLiteral("connecting modules need the program's port, 0 is none");
        return result;
    }
    // Listening modules occupy o.Port through o.Port + Modules - 1, computed as int so it does not
    // wrap: --port 65530 --modules 8 reaches 65537 and is refused. Port 0 is exempt because every
    // module then picks a free port.
    if (o.Mode == TLinkMode::Listen && o.Port != 0 && o.Port + o.Modules - 1 > 65535) {
        result.Text = QStringLiteral("%1 modules do not fit above port %2").arg(o.Modules).arg(o.Port);
        return result;
    }
    // Bind is checked only in listen mode; QHostAddress is null for text that is not an IP
    // address.
    if (o.Mode == TLinkMode::Listen && QHostAddress(o.Bind).isNull()) {
        result.Text = QStringLiteral("--bind wants an IP address, not \"%1\"").arg(o.Bind);
        return result;
    }
    if (parser.isSet(QStringLiteral("code"))) {
        b.CodeName = parser.value(QStringLiteral("code"));
        // A name FindRemoteCode does not find is refused, and the message lists every valid name.
        if (!FindRemoteCode(b.CodeName)) {
            result.Text = QStringLiteral("unknown code \"%1\"; the codes are %2").arg(b.CodeName, codeNames);
            return result;
        }
    }
    if (parser.isSet(QStringLiteral("serial"))) {
        o.Serial = parser.value(QStringLiteral("serial"));
        // An empty value, as from --serial=, names neither a pty nor a device.
        if (o.Serial.isEmpty()) {
            result.Text = QStringLiteral("--serial wants \"pty\" or a device path");
            return result;
        }
    }
    // The plain flags are copied last, since they cannot fail.
    b.LearnTimesOut = parser.isSet(QStringLiteral("timeout"));
    b.Faults.Silent = parser.isSet(QStringLiteral("silent"));
    b.Faults.Garbage = parser.isSet(QStringLiteral("garbage"));
    b.Faults.Oversized = parser.isSet(QStringLiteral("oversized"));
    b.Faults.Drop = parser.isSet(QStringLiteral("drop"));
    result.Options = o;
    return result;
}

} // namespace irsim
