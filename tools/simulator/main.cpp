// irmodule-sim: plays learning infrared modules on TCP, and one of them on a serial line, so that the
// program can be tried without hardware.
#include "tools/simulator/serialline.h"
#include "tools/simulator/serialsession.h"
#include "tools/simulator/simmodule.h"
#include "tools/simulator/simoptions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

using namespace irsim;

namespace {

// Writes in the local 8-bit encoding and flushes at once, so log lines and messages show up in
// order even when output goes to a pipe.
void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

void logLine(const QString &line)
{
    // Each log line starts with the time of day to the millisecond.
    print(stdout, QStringLiteral("%1 %2\n").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")), line));
}

TModuleSetup setupFor(const TSimOptions &o, int index)
{
    TModuleSetup s;
    s.Number = index + 1;
    s.Bind = QHostAddress(o.Bind);
    s.RetryMs = o.RetryMs;
    s.RestartDelayMs = o.RestartDelayMs;
    s.Behaviour = o.Behaviour;
    // Modules differ in the last octet of their address, and their MAC ends in that address.
    const quint8 last = static_cast<quint8>(199 + index % 56);
    // The last octet runs from 199 and wraps every 56 modules: index 0 gives 199, index 55 gives
    // 254, index 56 gives 199 again.
    s.Params.Ip[3] = last;
    s.Params.Mac[5] = last;
    if (o.Mode == TLinkMode::Listen) {
        s.Params.WorkMode = static_cast<quint8>(TWorkMode::TcpServer);
        // Listening modules take consecutive ports: --port 5000 with three modules gives 5000,
        // 5001 and 5002. Port 0 stays 0 for every module, so each one picks a free port.
        s.Params.Port = o.Port == 0 ? 0 : static_cast<quint16>(o.Port + index);
    } else {
        s.Params.WorkMode = static_cast<quint8>(TWorkMode::TcpClient);
        s.Params.TargetPort = o.Port;
        s.TargetHost = o.Host;
        // TargetIp is filled only when ParseIpv4 yields an address; TargetHost keeps the text
        // either way.
        if (const auto ip = ParseIpv4(o.Host))
            s.Params.TargetIp = *ip;
    }
    return s;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(IRTOOL_VERSION));
    const TParsedOptions parsed = ParseOptions(QCoreApplication::arguments());
    // Without options, Text holds help, the version or an error. Help and version go to stdout
    // with status 0, errors go to stderr with status 2, and a missing final newline is added.
    if (!parsed.Options) {
        const QStringList arguments = QCoreApplication::arguments();
        const bool asked = arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("--version"));
        print(asked ? stdout : stderr, parsed.Text.endsWith(QLatin1Char('\n')) ? parsed.Text : parsed.Text + QLatin1Char('\n'));
        return asked ? 0 : 2;
    }
    const TSimOptions &o = *parsed.Options;
    TSimModule *first = nullptr;
    for (int i = 0; i < o.Modules; ++i) {
        auto *module = new TSimModule(setupFor(o, i), logLine, &app);
        // A module that fails to start ends the program with status 1.
        if (!module->Start())
            return 1;
        // The serial session serves the first module. Modules is at least 1, so first is set
        // before it is used.
        if (!first)
            first = module;
    }
    if (!o.Serial.isEmpty()) {
        QString error;
        std::unique_ptr<TSerialLine> line = OpenSerialLine(o.Serial, error);
        if (!line) {
            print(stderr, QStringLiteral("--serial %1: %2\n").arg(o.Serial, error));
            return 1;
        }
        // Parented to app, the session lives as long as the event loop.
        new TSerialSession(std::move(line), *first, logLine, &app);
    }
    return app.exec();
}
