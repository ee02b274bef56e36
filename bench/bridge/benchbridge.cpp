// irtool-bridge under load, every figure beside the broker's own in the same run:
// - latency from a send's publish to the code arriving at the module, against the time a message
//   takes from publish back to the same client through the broker (both p50 and p99, interleaved);
// - commands per second spread over every module, against a null responder of this benchmark's
//   own that answers every request with a QoS 1 result on the same client library and does nothing
//   else, and against messages per second through the broker, with the same number in flight;
// - the bridge's resident memory per linked module, against a bridge serving none, and while the
//   broker is away with ten results per module held for it;
// - the time from the bridge's start to every module's discovery document, against the broker
//   taking and delivering as many documents of the same size from one client;
// - the CPU time the broker, the bridge and this process spend per command, and the broker and this
//   process per baseline message, which tell where the command rate is bound.
//
//   bench_bridge [modules=1000] [samples=2000] [commands=20000]
//   bench_bridge --null-responder BROKER-PORT    (started by the benchmark itself)
//
// Requests go at QoS 1, as an automation system sends them.
// Needs mosquitto on the PATH; starts it on a free loopback port with a configuration of its own.
#include "bench/bridge/modulepack.h"
#include "bench/bridge/nullresponder.h"
#include "platform/loop/epolldispatcher.h"
#include "platform/mqtt/mqttclient.h"
#include "platform/sys/openfiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include <pwd.h>
#include <unistd.h>

namespace {

using namespace std::chrono;

// The broker, the bridges and the null responder: a failed run takes them with it.
std::vector<QProcess *> children;

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "bench_bridge: %s\n", what.toUtf8().constData());
    for (QProcess *child : children) {
        child->kill();
        child->waitForFinished(5000);
    }
    std::exit(1);
}

// Runs the event loop until done holds; fails the run after seconds.
void waitUntil(const std::function<bool()> &done, int seconds, const QString &what)
{
    const QDeadlineTimer deadline(seconds * 1000);
    QTimer wake;
    wake.start(20);
    while (!done()) {
        if (deadline.hasExpired())
            fail(QStringLiteral("no %1 within %2 s").arg(what).arg(seconds));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// CPU time a process (all its threads) has used so far, in microseconds.
double cpuUs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command name, which may hold blanks, start behind its closing parenthesis.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble(); // utime, stime
    return ticks * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Where the CPU time of a stretch of the run went, per command or message.
struct TCpuShare {
    std::vector<qint64> Pids;
    std::vector<double> Start;
    void Begin()
    {
        Start.clear();
        for (const qint64 pid : Pids)
            Start.push_back(cpuUs(pid));
    }
    std::vector<double> PerItem(int items) const
    {
        std::vector<double> used;
        for (size_t i = 0; i < Pids.size(); ++i)
            used.push_back((cpuUs(Pids[i]) - Start[i]) / items);
        return used;
    }
};

// Runs the event loop until the processes have used less than 1 ms of CPU time in 300 ms.
void waitQuiet(const std::vector<qint64> &pids, const QString &what)
{
    double before = 0;
    for (const qint64 pid : pids)
        before += cpuUs(pid);
    for (int round = 0; round < 200; ++round) {
        const QDeadlineTimer pause(300);
        waitUntil([&] { return pause.hasExpired(); }, 10, what);
        double now = 0;
        for (const qint64 pid : pids)
            now += cpuUs(pid);
        if (now - before < 1000)
            return;
        before = now;
    }
    fail(QStringLiteral("no quiet after %1").arg(what));
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

double us(TBenchClock::duration d)
{
    return duration<double, std::micro>(d).count();
}

struct TProbe {
    platform::TMqttClient *Client;
    std::map<QString, int> Seen;      // topic -> messages
    std::set<QString> Documents;      // discovery topics with a document
    std::map<int, QByteArray> Results; // send id -> result
    int Echoes = 0;
    TBenchClock::time_point LastEcho;
};

} // namespace

int main(int argc, char *argv[])
{
    // The thousand modules live in this process: on Qt's own loop, polling their links would cost
    // this process more than the bridge spends, and slow the broker's baseline as much.
    QCoreApplication::setEventDispatcher(new platform::TEpollEventDispatcher);
    QCoreApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--null-responder")
        return RunNullResponder(static_cast<quint16>(std::atoi(argv[2])));
    const int modules = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int samples = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int commands = argc > 3 ? std::atoi(argv[3]) : 20000;
    platform::RaiseOpenFilesLimit(4 * modules + 256);

    QTemporaryDir dir;
    const quint16 brokerPort = freePort();
    {
        QFile config(dir.filePath(QStringLiteral("mosquitto.conf")));
        config.open(QIODevice::WriteOnly);
        const passwd *self = getpwuid(getuid());
        config.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\nuser %2\nmax_queued_messages 100000\nset_tcp_nodelay true\n")
                         .arg(brokerPort)
                         .arg(QString::fromLocal8Bit(self ? self->pw_name : "root"))
                         .toUtf8());
    }
    QProcess broker;
    children.push_back(&broker);
    auto startBroker = [&] {
        broker.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), dir.filePath(QStringLiteral("mosquitto.conf"))});
        waitUntil([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, brokerPort);
            return s.waitForConnected(100);
        }, 10, QStringLiteral("broker"));
    };
    startBroker();
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1").arg(brokerPort);

    platform::TMqttSettings settings;
    settings.Port = brokerPort;
    settings.ClientId = QStringLiteral("bench");
    platform::TMqttClient client(settings);
    TProbe probe{&client, {}, {}, {}, 0, {}};
    QObject::connect(&client, &platform::TMqttClient::Message, [&](const platform::TMqttMessage &message) {
        const QString &topic = message.Topic;
        const QByteArray &payload = message.Payload;
        if (topic == QLatin1String("bench/echo")) {
            ++probe.Echoes;
            probe.LastEcho = TBenchClock::now();
            return;
        }
        if (topic.endsWith(QLatin1String("/result"))) {
            probe.Results[QJsonDocument::fromJson(payload).object().value(QStringLiteral("id")).toInt()] = payload;
            return;
        }
        if (topic.endsWith(QLatin1String("/config")) && !payload.isEmpty())
            probe.Documents.insert(topic);
        ++probe.Seen[topic];
    });
    bool connected = false;
    QObject::connect(&client, &platform::TMqttClient::Connected, [&] {
        client.Subscribe(QStringLiteral("bench/#"), 0);
        client.Subscribe(QStringLiteral("irtool/bench/+/result"), 0);
        client.Subscribe(QStringLiteral("irtool/null/+/result"), 0);
        client.Subscribe(QStringLiteral("homeassistant/device/+/config"), 0);
        connected = true;
    });
    client.Start();
    waitUntil([&] { return connected; }, 10, QStringLiteral("connection to the broker"));

    // A bridge with nothing to serve, for the memory baseline.
    QProcess idle;
    children.push_back(&idle);
    idle.start(QStringLiteral(IRTOOL_BRIDGE_PATH), {QStringLiteral("--broker"), url, QStringLiteral("--id"), QStringLiteral("idle"),
                                                    QStringLiteral("--listen"), QStringLiteral("off"), QStringLiteral("--discovery"), QStringLiteral("off")});
    waitUntil([&] { return idle.canReadLine() && idle.readAll().contains("connected to the broker"); }, 10, QStringLiteral("idle bridge"));
    const qint64 idleKiB = residentKiB(idle.processId());

    // Discovery baseline: as many documents of the same size published and delivered back.
    TModulePack pack(modules);
    const QByteArray sample = QByteArray(900, 'x');
    TBenchClock::time_point start = TBenchClock::now();
    for (int i = 0; i < modules; ++i)
        client.Publish(QStringLiteral("bench/doc/%1").arg(i), sample, false, 1);
    waitUntil([&] {
        int n = 0;
        for (const auto &[topic, count] : probe.Seen)
            n += topic.startsWith(QLatin1String("bench/doc/")) ? 1 : 0;
        return n >= modules;
    }, 60, QStringLiteral("baseline documents"));
    const double brokerDocumentsMs = duration<double, std::milli>(TBenchClock::now() - start).count();

    // The bridge and its modules.
    const quint16 bridgePort = freePort();
    QProcess bridge;
    children.push_back(&bridge);
    bridge.setProcessChannelMode(QProcess::MergedChannels);
    start = TBenchClock::now();
    bridge.start(QStringLiteral(IRTOOL_BRIDGE_PATH), {QStringLiteral("--broker"), url, QStringLiteral("--id"), QStringLiteral("bench"),
                                                      QStringLiteral("--listen"), QString::number(bridgePort)});
    QByteArray bridgeOutput;
    waitUntil([&] { bridgeOutput += bridge.readAll(); return bridgeOutput.contains("listening on port"); }, 10, QStringLiteral("bridge"));
    pack.DialIn(bridgePort);
    auto discovered = [&] {
        int n = 0;
        for (int i = 0; i < modules; ++i)
            n += probe.Documents.count(QStringLiteral("homeassistant/device/irtool_bench_%1/config").arg(pack.Id(i)));
        return n;
    };
    waitUntil([&] { return discovered() >= modules; }, 120, QStringLiteral("discovery of every module"));
    const double discoveryMs = duration<double, std::milli>(TBenchClock::now() - start).count();
    waitUntil([&] { return pack.Linked() >= modules; }, 60, QStringLiteral("links"));
    const qint64 bridgeKiB = residentKiB(bridge.processId());

    // Latency, interleaved: one code at a time, and one echo through the broker. Every other code
    // goes at QoS 0, which spares the bridge acknowledging the request before it sends the frame.
    std::vector<double> bridgeUs;
    std::vector<double> bridgeQos0Us;
    std::vector<double> brokerUs;
    const QByteArray echo = R"({"id":0,"timings":[500]})";
    int id = 0;
    for (int s = 0; s < 2 * samples; ++s) {
        const int m = s % modules;
        const int sendId = ++id;
        const bool qos1 = s % 2 == 0;
        const TBenchClock::time_point sent = TBenchClock::now();
        client.Publish(QStringLiteral("irtool/bench/%1/send").arg(pack.Id(m)),
                       QStringLiteral(R"({"id":%1,"timings":[500]})").arg(sendId).toUtf8(), false, qos1 ? 1 : 0);
        waitUntil([&] { return pack.LastCode(m) > sent && probe.Results.count(sendId); }, 10, QStringLiteral("code at the module"));
        (qos1 ? bridgeUs : bridgeQos0Us).push_back(us(pack.LastCode(m) - sent));
        const int echoes = probe.Echoes;
        const TBenchClock::time_point published = TBenchClock::now();
        client.Publish(QStringLiteral("bench/echo"), echo, false, 0);
        waitUntil([&] { return probe.Echoes > echoes; }, 10, QStringLiteral("echo"));
        brokerUs.push_back(us(probe.LastEcho - published));
    }

    // Throughput with as many in flight on every path: two per module.
    const int window = 2 * modules;
    int failed = 0;
    QProcess nullResponder;
    children.push_back(&nullResponder);
    nullResponder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--null-responder"), QString::number(brokerPort)});
    waitUntil([&] { return nullResponder.canReadLine() && nullResponder.readAll().contains("ready"); }, 10, QStringLiteral("null responder"));
    TCpuShare cpu{{broker.processId(), bridge.processId(), QCoreApplication::applicationPid(), nullResponder.processId()}, {}};
    // Commands to irtool/<prefix>/<module>/send until all are answered, in rounds that alternate
    // between the bridge and the null responder, so that a load that comes and goes hits both.
    struct TPath {
        QString Prefix;
        double Seconds = 0;
        std::vector<double> CpuUs;
    };
    TPath bridgePath{QStringLiteral("bench"), 0, {}};
    TPath nullPath{QStringLiteral("null"), 0, {}};
    constexpr int Rounds = 4;
    const int perRound = commands / Rounds;
    auto runRound = [&](TPath &path) {
        const int firstId = id + 1;
        id += perRound;
        cpu.Begin();
        const TBenchClock::time_point begun = TBenchClock::now();
        int published = 0;
        probe.Results.clear();
        auto answeredNow = [&] { return static_cast<int>(probe.Results.size()); };
        while (answeredNow() < perRound) {
            while (published < perRound && published - answeredNow() < window) {
                client.Publish(QStringLiteral("irtool/%1/%2/send").arg(path.Prefix, pack.Id(published % modules)),
                               QStringLiteral(R"({"id":%1,"timings":[500]})").arg(firstId + published).toUtf8(), false, 1);
                ++published;
            }
            waitUntil([&, before = answeredNow()] { return answeredNow() > before; }, 30, QStringLiteral("results"));
        }
        path.Seconds += duration<double>(TBenchClock::now() - begun).count();
        const std::vector<double> used = cpu.PerItem(Rounds * perRound);
        path.CpuUs.resize(used.size());
        for (size_t i = 0; i < used.size(); ++i)
            path.CpuUs[i] += used[i];
    };
    for (int round = 0; round < Rounds; ++round) {
        runRound(bridgePath);
        for (const auto &[resultId, payload] : probe.Results)
            failed += payload.contains("\"ok\":true") ? 0 : 1;
        runRound(nullPath);
    }
    const double bridgeRate = Rounds * perRound / bridgePath.Seconds;
    const double nullRate = Rounds * perRound / nullPath.Seconds;
    const std::vector<double> &commandCpu = bridgePath.CpuUs;
    const std::vector<double> &nullCpu = nullPath.CpuUs;

    cpu.Begin();
    start = TBenchClock::now();
    const int echoesBefore = probe.Echoes;
    int published = 0;
    while (probe.Echoes - echoesBefore < commands) {
        while (published < commands && published - (probe.Echoes - echoesBefore) < window) {
            client.Publish(QStringLiteral("bench/echo"), echo, false, 0);
            ++published;
        }
        waitUntil([&, before = probe.Echoes] { return probe.Echoes > before; }, 30, QStringLiteral("echoes"));
    }
    const double brokerRate = commands / duration<double>(TBenchClock::now() - start).count();
    const std::vector<double> echoCpu = cpu.PerItem(commands);

    // Memory while the broker is away: every module holds the first of ten codes, the other nine
    // wait in the bridge, the broker goes, and then all are answered, so that the results wait in
    // the bridge for the broker.
    const int held = 10 * modules;
    const qint64 beforeHoldKiB = residentKiB(bridge.processId());
    const qint64 codesBefore = pack.Codes();
    pack.Hold(true);
    for (int i = 0; i < held; ++i)
        client.Publish(QStringLiteral("irtool/bench/%1/send").arg(pack.Id(i % modules)),
                       QStringLiteral(R"({"id":%1,"timings":[500]})").arg(++id).toUtf8(), false, 1);
    waitUntil([&] { return pack.Codes() - codesBefore >= modules; }, 60, QStringLiteral("first held code at every module"));
    // The broker has handed the rest over once it and the bridge have nothing left to do.
    waitQuiet({broker.processId(), bridge.processId()}, QStringLiteral("the hand-over"));
    broker.kill();
    broker.waitForFinished(5000);
    pack.Hold(false);
    waitQuiet({bridge.processId()}, QStringLiteral("the held codes"));
    const qint64 heldKiB = residentKiB(bridge.processId());
    bridge.readAll();
    bridgeOutput.clear();
    startBroker();
    const QRegularExpression deliveredLine(QStringLiteral("(\\d+) messages published while the broker was away are delivered now(; (\\d+) results were dropped)?"));
    QRegularExpressionMatch delivered;
    waitUntil([&] {
        bridgeOutput += bridge.readAll();
        delivered = deliveredLine.match(QString::fromUtf8(bridgeOutput));
        return delivered.hasMatch();
    }, 60, QStringLiteral("kept results delivered"));

    std::printf("irtool-bridge, %d modules, %d latency samples, %d commands (%d failed)\n\n", modules, samples, commands, failed);
    std::printf("| figure | bridge | baseline (same run) | ratio |\n|---|---|---|---|\n");
    const double b50 = percentile(bridgeUs, 0.5), k50 = percentile(brokerUs, 0.5);
    const double b99 = percentile(bridgeUs, 0.99), k99 = percentile(brokerUs, 0.99);
    std::printf("| latency p50, send publish to code at module vs broker round trip | %.0f us | %.0f us | %.2fx |\n", b50, k50, b50 / k50);
    std::printf("| latency p99 | %.0f us | %.0f us | %.2fx |\n", b99, k99, b99 / k99);
    const double q50 = percentile(bridgeQos0Us, 0.5), q99 = percentile(bridgeQos0Us, 0.99);
    std::printf("| latency p50 / p99 of requests sent at QoS 0 (interleaved) | %.0f / %.0f us | %.0f / %.0f us | %.2fx / %.2fx |\n", q50, q99,
                k50, k99, q50 / k50, q99 / k99);
    std::printf("| sustained commands/s vs null responder commands/s (%d in flight) | %.0f | %.0f | %.2fx |\n", window, bridgeRate,
                nullRate, bridgeRate / nullRate);
    std::printf("| sustained commands/s vs broker messages/s (%d in flight) | %.0f | %.0f | %.2fx |\n", window, bridgeRate, brokerRate,
                bridgeRate / brokerRate);
    std::printf("| RSS per module vs idle bridge | %.1f KiB (%lld KiB total) | %lld KiB idle | %.1f KiB/module above idle |\n",
                static_cast<double>(bridgeKiB) / modules, static_cast<long long>(bridgeKiB), static_cast<long long>(idleKiB),
                static_cast<double>(bridgeKiB - idleKiB) / modules);
    std::printf("| start to every discovery document vs broker delivering as many | %.0f ms | %.0f ms | %.2fx |\n", discoveryMs,
                brokerDocumentsMs, discoveryMs / brokerDocumentsMs);
    std::printf("| RSS with %lld results held for the broker vs the bridge idle with its modules | %lld KiB | %lld KiB | %.2fx (%.2fx the "
                "bridge serving none, %.2fx the same bridge just before) |\n",
                static_cast<long long>(pack.Codes() - codesBefore), static_cast<long long>(heldKiB), static_cast<long long>(bridgeKiB),
                static_cast<double>(heldKiB) / static_cast<double>(bridgeKiB), static_cast<double>(heldKiB) / static_cast<double>(idleKiB),
                static_cast<double>(heldKiB) / static_cast<double>(beforeHoldKiB));
    std::printf("\nAfter the broker came back the bridge delivered %s kept messages (%s dropped).\n",
                delivered.captured(1).toUtf8().constData(), delivered.captured(3).isEmpty() ? "none" : delivered.captured(3).toUtf8().constData());

    // Why the command rate stays where it does: a command passes the broker twice (request and
    // result), a baseline message once, and all of it shares this machine's cores.
    std::printf("\nCPU time per command (bridge, null responder) and per message (broker baseline):\n\n");
    std::printf("| process | per bridge command | per null responder command | per baseline message |\n|---|---|---|---|\n");
    std::printf("| broker | %.1f us | %.1f us | %.1f us |\n", commandCpu[0], nullCpu[0], echoCpu[0]);
    std::printf("| bridge or null responder | %.1f us | %.1f us | - |\n", commandCpu[1], nullCpu[3]);
    std::printf("| benchmark (client and modules) | %.1f us | %.1f us | %.1f us |\n", commandCpu[2], nullCpu[2], echoCpu[2]);

    nullResponder.terminate();
    nullResponder.waitForFinished(5000);
    bridge.terminate();
    bridge.waitForFinished(5000);
    idle.terminate();
    idle.waitForFinished(5000);
    broker.terminate();
    broker.waitForFinished(5000);
    return 0;
}
