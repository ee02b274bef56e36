// irtool-bridge run as a process between a real broker and the module simulator, driven with the
// broker's own command-line clients.
#include "core/bridgerequest.h"
#include "core/codelibrary.h"
#include "core/hextext.h"
#include "core/moduleframe.h"
#include "tests/bridge/bridgefixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using testsupport::BridgeProcess;
using testsupport::Patience;
using testsupport::quoted;
using testsupport::TBroker;
using testsupport::TWatchedProcess;

namespace {

// One dialled-in module learns a code that is saved to a library, and then three kinds of send
// request are checked against what the module logs it was given to emit.
TEST_F(BridgeProcess, LearnAndSendReachTheModuleByteForByte)
{
    // The path lies in the fixture's temporary directory and goes to the bridge as --library, so
    // that the learn request's "save" has somewhere to write and the later send can find
    // "tv-power" by name.
    const QString library = dir_.filePath(QStringLiteral("codes.txt"));
    auto bridge = startBridge(QStringLiteral("hall"), {QStringLiteral("--library"), library});
    auto watch = broker_.Watch(QStringLiteral("irtool/hall/#"));
    auto module = dialIn(*bridge);
    // ASSERT rather than EXPECT: without the module online every later wait would only run out its
    // full Patience.
    ASSERT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/availability online$"))) << watch->Output().toStdString();

    broker_.Publish(QStringLiteral("irtool/hall/127-0-0-1/learn"), R"({"id":"l1","save":"tv-power","remote":"tv"})");
    // With no mark, payloadOn matches from the start of the watch's output, which is safe because
    // nothing has been learned before this point.
    const QJsonObject learned = payloadOn(*watch, QStringLiteral("irtool/hall/127-0-0-1/learned"));
    const QString reply = learned.value(QStringLiteral("reply")).toString();
    // The reply is kept as hex text because the saved code must later reach the module as exactly
    // these bytes, which the module's log line shows.
    ASSERT_TRUE(reply.startsWith(QStringLiteral("FF "))) << watch->Output().toStdString();
    EXPECT_EQ(learned.value(QStringLiteral("protocol")).toString(), QStringLiteral("NEC"));
    EXPECT_EQ(learned.value(QStringLiteral("modulation")).toInt(), 38000);
    EXPECT_GT(learned.value(QStringLiteral("timings")).toArray().size(), 60);
    // Still matched from the start, because the learn's result is the first result this watch
    // sees.
    const QJsonObject learnResult = payloadOn(*watch, QStringLiteral("irtool/hall/127-0-0-1/result"));
    EXPECT_EQ(learnResult.value(QStringLiteral("id")).toString(), QStringLiteral("l1"));
    EXPECT_TRUE(learnResult.value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(learnResult.value(QStringLiteral("saved")).toBool());

    // The saved code goes back with exactly the module's bytes.
    qsizetype mark = watch->Mark();
    // The code is named only by the name it was saved under, so this goes through the library file
    // written by the learn.
    broker_.Publish(QStringLiteral("irtool/hall/127-0-0-1/send"), R"({"id":7,"code":"tv-power"})");
    // quoted escapes the reply for the regular expression, and the parentheses are escaped by hand
    // because Saw takes a pattern, not plain text.
    EXPECT_TRUE(module->Saw(QStringLiteral("<- %1 \\(code to emit\\)").arg(quoted(reply)))) << module->Output().toStdString();
    // The mark skips the learn's result, which already sits earlier in the output and would
    // otherwise be matched again.
    QJsonObject sent = payloadOn(*watch, QStringLiteral("irtool/hall/127-0-0-1/result"), mark);
    EXPECT_EQ(sent.value(QStringLiteral("id")).toInt(), 7);
    EXPECT_TRUE(sent.value(QStringLiteral("ok")).toBool()) << watch->Output().toStdString();

    // Raw timings as the frame built from them, twice for one repeat, with one result.
    mark = watch->Mark();
    // The module's own mark lets the count below look only at what it logged after this request.
    const qsizetype moduleMark = module->Mark();
    broker_.Publish(QStringLiteral("irtool/hall/127-0-0-1/send"), R"({"id":8,"timings":[9000,-4500,560],"modulation":38000,"repeat_count":1})");
    sent = payloadOn(*watch, QStringLiteral("irtool/hall/127-0-0-1/result"), mark);
    EXPECT_EQ(sent.value(QStringLiteral("id")).toInt(), 8);
    EXPECT_TRUE(sent.value(QStringLiteral("ok")).toBool());
    // QString::count with a plain string takes the parentheses literally. The count is 2 because
    // repeat_count 1 means the frame goes out once more after the first.
    EXPECT_EQ(module->Output().mid(moduleMark).count(QStringLiteral("<- FF 05 00 FD 03 87 01 C3 38 16 (code to emit)")), 2)
        << module->Output().toStdString();

    // A protocol with its parameters: the press once, then the protocol's repeat frame for each
    // repeat, not the press again.
    mark = watch->Mark();
    const qsizetype protocolMark = module->Mark();
    // The protocol is given by name with parameters, and two repeats are asked for, so the press
    // frame and the repeat frame can be told apart in the module's log.
    broker_.Publish(QStringLiteral("irtool/hall/127-0-0-1/send"), R"({"id":11,"protocol":"NEC1","parameters":{"D":4,"F":8},"repeat_count":2})");
    sent = payloadOn(*watch, QStringLiteral("irtool/hall/127-0-0-1/result"), mark);
    EXPECT_EQ(sent.value(QStringLiteral("id")).toInt(), 11);
    EXPECT_TRUE(sent.value(QStringLiteral("ok")).toBool()) << watch->Output().toStdString();
    // The expected frames come from the same core functions the bridge links against, so this
    // checks which frames go out and how often, not how they are encoded.
    const TSendRequest nec1 = ReadSendRequest(R"({"protocol":"NEC1","parameters":{"D":4,"F":8}})");
    const QString press = BytesToHexText(ReplyForCode(nec1.Code).Reply).trimmed();
    const QString repeat = BytesToHexText(ReplyForCode(nec1.RepeatCode).Reply).trimmed();
    const QString emitted = module->Output().mid(protocolMark);
    // Here the pattern is built without quoted, because count takes plain text: exactly one press
    // and one repeat frame per requested repeat.
    EXPECT_EQ(emitted.count(QStringLiteral("<- %1 (code to emit)").arg(press)), 1) << emitted.toStdString();
    EXPECT_EQ(emitted.count(QStringLiteral("<- %1 (code to emit)").arg(repeat)), 2) << emitted.toStdString();

    // The pause gives any late or duplicate message time to arrive. Four results stand for the
    // learn and the three sends, and the single learned message shows that nothing sent was read
    // back as learned.
    QTest::qWait(300);
    EXPECT_EQ(watch->Count(QStringLiteral("/result ")), 4);
    // Sent codes never come back as learned ones.
    EXPECT_EQ(watch->Count(QStringLiteral("/learned ")), 1);
}

// Each bad request must get a failing result with the expected error name and a message, and the
// module must never be asked to emit anything.
TEST_F(BridgeProcess, BadInputIsAnsweredByNameAndNothingReachesTheModule)
{
    auto bridge = startBridge(QStringLiteral("hall"));
    auto watch = broker_.Watch(QStringLiteral("irtool/hall/#"));
    auto module = dialIn(*bridge);
    ASSERT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/availability online$")));
    struct TCase {
        QString Module;
        QByteArray Payload;
        QString Error;
    };
    // Spaces are valid JSON whitespace, so the padded request is well formed and its only fault is
    // its size of over 70 KiB.
    const QByteArray tooBig = R"({"id":1,"timings":[)" + QByteArray(70 * 1024, ' ') + "500]}";
    // The ghost cases show an order of checks: timings [0] on an unknown module is still
    // bad-request, so the request is judged before the module is looked up. NEC1 with F 300 is
    // not-found on ghost but bad-code on a real module, so the code is built only after the
    // lookup.
    const TCase cases[] = {
        {QStringLiteral("127-0-0-1"), tooBig, QStringLiteral("bad-request")},
        {QStringLiteral("127-0-0-1"), "{not json", QStringLiteral("bad-request")},
        {QStringLiteral("127-0-0-1"), R"({"id":2,"timings":[9000,4500]})", QStringLiteral("bad-request")},
        {QStringLiteral("127-0-0-1"), R"({"id":3,"timings":[9000,-4500,1.5]})", QStringLiteral("bad-request")},
        {QStringLiteral("ghost"), R"({"id":4,"timings":[9000]})", QStringLiteral("not-found")},
        {QStringLiteral("ghost"), R"({"id":5,"timings":[0]})", QStringLiteral("bad-request")},
        {QStringLiteral("127-0-0-1"), R"({"id":6,"code":"nothing"})", QStringLiteral("not-found")},
        {QStringLiteral("127-0-0-1"), R"({"id":7,"timings":[60000,-500,500]})", QStringLiteral("bad-code")},
        {QStringLiteral("127-0-0-1"), R"({"id":8,"protocol":"NEC1","parameters":{"D":4,"F":300}})", QStringLiteral("bad-code")},
        {QStringLiteral("ghost"), R"({"id":10,"protocol":"NEC1","parameters":{"D":4,"F":300}})", QStringLiteral("not-found")},
    };
    for (const TCase &c : cases) {
        // A fresh mark for each case ties each result to its own request, even though every case
        // answers on a result topic this watch has already printed.
        const qsizetype mark = watch->Mark();
        broker_.Publish(QStringLiteral("irtool/hall/%1/send").arg(c.Module), c.Payload);
        const QJsonObject result = payloadOn(*watch, QStringLiteral("irtool/hall/%1/result").arg(c.Module), mark);
        // The fallback of toBool(true) means a missing "ok" field reads as true and fails the
        // check, so the field must be present and false.
        EXPECT_FALSE(result.value(QStringLiteral("ok")).toBool(true)) << c.Payload.left(60).toStdString();
        EXPECT_EQ(result.value(QStringLiteral("error")).toString(), c.Error) << c.Payload.left(60).toStdString();
        EXPECT_FALSE(result.value(QStringLiteral("message")).toString().isEmpty());
    }
    // Checked after all cases: not one of the bad requests may have led to a frame reaching the
    // module.
    EXPECT_EQ(module->Count(QStringLiteral("code to emit")), 0) << module->Output().toStdString();

    // The bridge goes on: a good request after the bad ones is carried out.
    const qsizetype mark = watch->Mark();
    // The good request after the failures shows that bad input leaves the bridge able to serve.
    broker_.Publish(QStringLiteral("irtool/hall/127-0-0-1/send"), R"({"id":9,"protocol":"NEC","address":4,"command":8})");
    EXPECT_TRUE(payloadOn(*watch, QStringLiteral("irtool/hall/127-0-0-1/result"), mark).value(QStringLiteral("ok")).toBool());
}

// The simulator in --silent mode never answers, so request 0 stays under way until it times out
// while the others pile up behind it.
TEST_F(BridgeProcess, SilentModuleTimesOutAndAFullQueueIsBusy)
{
    auto bridge = startBridge(QStringLiteral("hall"));
    auto watch = broker_.Watch(QStringLiteral("irtool/hall/#"));
    auto module = simulator({QStringLiteral("--connect"), QStringLiteral("--port"), listeningPort(*bridge), QStringLiteral("--silent")});
    ASSERT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/availability online$")));
    // One under way, sixteen waiting, the rest answered busy.
    for (int i = 0; i < 19; ++i)
        broker_.Publish(QStringLiteral("irtool/hall/127-0-0-1/send"), QStringLiteral(R"({"id":%1,"timings":[500]})").arg(i).toUtf8());
    // Of ids 0 to 18, 0 is under way and 1 to 16 wait, so exactly 17 and 18 are answered busy. The
    // patterns rely on "error" coming before "id" in the published text.
    EXPECT_TRUE(watch->Saw(QStringLiteral(R"(/result \{"error":"busy","id":17,)"))) << watch->Output().toStdString();
    EXPECT_TRUE(watch->Saw(QStringLiteral(R"(/result \{"error":"busy","id":18,)")));
    // The timeout of id 0 comes only after the busy answers, which were given at once, so the
    // check is made in that order.
    EXPECT_TRUE(watch->Saw(QStringLiteral(R"(/result \{"error":"timeout","id":0,)"))) << watch->Output().toStdString();
    // Exactly two busy answers show the waiting queue holds sixteen, no more and no fewer.
    EXPECT_EQ(watch->Count(QStringLiteral("\"busy\"")), 2);
}

TEST_F(BridgeProcess, AvailabilityFollowsTheModuleAndTheWillFollowsAKilledBridge)
{
    auto bridge = startBridge(QStringLiteral("hall"));
    auto watch = broker_.Watch(QStringLiteral("irtool/hall/#"));
    // The bridge's own status topic is online before any module has dialled in.
    ASSERT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/status online$")));
    auto module = dialIn(*bridge);
    ASSERT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/availability online$")));
    qsizetype mark = watch->Mark();
    // Kill stops the simulator abruptly, so the bridge learns the module is gone only from the
    // lost link, and must then publish it offline.
    module->Kill();
    EXPECT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/availability offline$"), mark));

    // A module seen but gone is offline, not unknown.
    mark = watch->Mark();
    // A request to a module that was seen but is now gone is answered offline, which tells it
    // apart from an id never seen (not-found).
    broker_.Publish(QStringLiteral("irtool/hall/127-0-0-1/learn"), R"({"id":"x"})");
    EXPECT_EQ(payloadOn(*watch, QStringLiteral("irtool/hall/127-0-0-1/result"), mark).value(QStringLiteral("error")).toString(),
              QStringLiteral("offline"));

    mark = watch->Mark();
    // QProcess::kill sends SIGKILL, so the bridge cannot publish offline itself; the status that
    // follows must come from the broker publishing its will.
    bridge->Kill();
    EXPECT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/status offline$"), mark)) << watch->Output().toStdString();
}

// Broker restart: the broker kept nothing, so the status and availability a new watch sees must
// have been published again by the reconnected bridge.
TEST_F(BridgeProcess, BrokerRestartIsFollowedByReconnectAndRepublish)
{
    auto bridge = startBridge(QStringLiteral("hall"));
    auto module = dialIn(*bridge);
    ASSERT_TRUE(bridge->Saw(QStringLiteral("module 127-0-0-1 online")));
    const qsizetype mark = bridge->Mark();
    // Stop kills the broker outright, which the bridge sees as a lost link; it logs "connecting
    // again" and keeps retrying until the broker is back.
    broker_.Stop();
    EXPECT_TRUE(bridge->Saw(QStringLiteral("connecting again"), mark));
    broker_.Start();
    // The broker kept nothing; what a new subscriber sees was published again by the bridge.
    EXPECT_TRUE(bridge->Saw(QStringLiteral("connected to the broker"), mark));
    // The watch is started only after the reconnect, so whatever it prints was kept by the
    // restarted broker, meaning the bridge published it anew.
    auto watch = broker_.Watch(QStringLiteral("irtool/hall/#"));
    EXPECT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/status online$"))) << watch->Output().toStdString();
    EXPECT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/availability online$")));
    // A send after the restart still gets a result, which shows the subscriptions were made again
    // on the new connection.
    broker_.Publish(QStringLiteral("irtool/hall/127-0-0-1/send"), R"({"id":1,"timings":[500]})");
    EXPECT_TRUE(watch->Saw(QStringLiteral(R"(^irtool/hall/127-0-0-1/result \{"id":1,"ok":true\}$)"))) << watch->Output().toStdString();
}

TEST_F(BridgeProcess, TwoBridgesOnOneBrokerEachServeTheirOwnModules)
{
    // One takes modules dialling in, the other dials its module.
    auto hall = startBridge(QStringLiteral("hall"));
    auto hallModule = dialIn(*hall);
    // The room module listens on an ephemeral port; the bridge dials it through --module, unlike
    // the hall module, which dials in to its bridge.
    auto roomModule = simulator({QStringLiteral("--listen"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("--port"), QStringLiteral("0")});
    // Port 0 lets the system choose, so the real port is read back from the simulator's own log
    // line.
    const QString roomPort = roomModule->WaitFor(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)")).captured(1);
    ASSERT_FALSE(roomPort.isEmpty()) << roomModule->Output().toStdString();
    auto room = startBridge(QStringLiteral("room"), {QStringLiteral("--module"), QStringLiteral("127.0.0.1:") + roomPort});
    auto watch = broker_.Watch(QStringLiteral("irtool/#"));
    // A module reached at an address and port is known by both with dashes, whereas the dialled-in
    // hall module is known by its address only.
    const QString roomId = QStringLiteral("127-0-0-1-") + roomPort;
    ASSERT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/availability online$")));
    ASSERT_TRUE(watch->Saw(QStringLiteral("^irtool/room/%1/availability online$").arg(roomId))) << watch->Output().toStdString();

    broker_.Publish(QStringLiteral("irtool/room/%1/send").arg(roomId), R"({"id":"r","timings":[9000,-4500,560]})");
    EXPECT_TRUE(watch->Saw(QStringLiteral(R"(^irtool/room/%1/result \{"id":"r","ok":true\}$)").arg(roomId)));
    broker_.Publish(QStringLiteral("irtool/hall/127-0-0-1/send"), R"({"id":"h","timings":[700]})");
    EXPECT_TRUE(watch->Saw(QStringLiteral(R"(^irtool/hall/127-0-0-1/result \{"id":"h","ok":true\}$)")));
    // One emit per module shows that each send reached only the module it was addressed to.
    EXPECT_EQ(roomModule->Count(QStringLiteral("code to emit")), 1);
    EXPECT_EQ(hallModule->Count(QStringLiteral("code to emit")), 1);
    // Neither answers for the other's modules.
    broker_.Publish(QStringLiteral("irtool/room/127-0-0-1/send"), R"({"id":"x","timings":[700]})");
    EXPECT_TRUE(watch->Saw(QStringLiteral(R"(^irtool/room/127-0-0-1/result \{"error":"not-found")")));
}

} // namespace

namespace {

// Gives each test a bridge configuration whose library holds a single "power" code, followed by
// whatever module sections the test passes in.
class BridgeDiscovery : public BridgeProcess {
protected:
    QString writeFile(const QString &name, const QByteArray &text) { return testsupport::WriteTestFile(dir_, name, text); }
    QString writeConfig(const QByteArray &modules)
    {
        // The library's only record is "power" for "tv", with timings 9000, 4500, 560 at 38000; a
        // button for it appears once a module lists the code.
        const QString library = writeFile(QStringLiteral("codes.txt"), FormatCodeLibrary({TCodeRecord{
            QStringLiteral("power"), QStringLiteral("tv"), {}, {}, TIrCode{{9000, 4500, 560}, 38000, {}}}}));
        return writeFile(QStringLiteral("bridge.conf"), "library = " + library.toUtf8() + "\n" + modules);
    }
};

TEST_F(BridgeDiscovery, DocumentsArePublishedResentAndRemoved)
{
    const QString config = writeConfig("[module tv]\naddress = 127.0.0.1\ncodes = power\n");
    auto bridge = startBridge(QStringLiteral("hall"), {QStringLiteral("--config"), config});
    auto watch = broker_.Watch(QStringLiteral("homeassistant/#"));
    const QString tvTopic = QStringLiteral("homeassistant/device/irtool_hall_tv/config");
    // The tv document is read from the start of the output; since it is retained, it is there even
    // if it was published before the watch began.
    const QJsonObject tv = payloadOn(*watch, tvTopic);
    EXPECT_EQ(tv.value(QStringLiteral("dev")).toObject().value(QStringLiteral("via_device")).toString(), QStringLiteral("irtool_hall"));
    EXPECT_EQ(tv.value(QStringLiteral("availability_mode")).toString(), QStringLiteral("all"));
    EXPECT_EQ(tv.value(QStringLiteral("availability")).toArray().size(), 2);
    QStringList platforms;
    QString press;
    // Each component contributes "platform/schema" (the button has an empty schema), so after
    // sorting the list can be compared as a whole.
    for (const QJsonValue &c : tv.value(QStringLiteral("cmps")).toObject()) {
        const QJsonObject component = c.toObject();
        platforms.append(component.value(QStringLiteral("p")).toString() + QLatin1Char('/')
                         + component.value(QStringLiteral("schema")).toString());
        if (component.value(QStringLiteral("p")).toString() == QLatin1String("button")) {
            press = component.value(QStringLiteral("payload_press")).toString();
            EXPECT_EQ(component.value(QStringLiteral("command_topic")).toString(), QStringLiteral("irtool/hall/tv/send"));
        }
    }
    platforms.sort();
    EXPECT_EQ(platforms, (QStringList{QStringLiteral("button/"), QStringLiteral("infrared/emitter"), QStringLiteral("infrared/receiver")}));
    EXPECT_EQ(press, QStringLiteral(R"({"code":"power"})"));
    // The bridge publishes a device document of its own, which the tv document points to through
    // via_device.
    EXPECT_TRUE(payloadOn(*watch, QStringLiteral("homeassistant/device/irtool_hall/config")).contains(QStringLiteral("cmps")));

    // The module named in the configuration takes the button's request as its own.
    auto module = dialIn(*bridge);
    auto results = broker_.Watch(QStringLiteral("irtool/hall/#"));
    ASSERT_TRUE(results->Saw(QStringLiteral("^irtool/hall/tv/availability online$"))) << results->Output().toStdString();
    broker_.Publish(QStringLiteral("irtool/hall/tv/send"), press.toUtf8());
    // The library code's timings give the same frame the raw request [9000,-4500,560] gave in the
    // first test.
    EXPECT_TRUE(module->Saw(QStringLiteral("<- FF 05 00 FD 03 87 01 C3 38 16 \\(code to emit\\)")));

    // Sent again when the home system says it is back.
    const qsizetype documents = watch->Count(QStringLiteral("^%1 ").arg(quoted(tvTopic)));
    broker_.Publish(QStringLiteral("homeassistant/status"), "online");
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch->Count(QStringLiteral("^%1 ").arg(quoted(tvTopic))) > documents; }, Patience));

    // Taken out of the configuration: removed with an empty retained document.
    bridge->Terminate();
    const qsizetype mark = watch->Mark();
    auto without = startBridge(QStringLiteral("hall"), {QStringLiteral("--config"), writeConfig("")});
    // The bridge empties the tv document's retained copy. mosquitto_sub with -v prints an empty
    // payload as the topic alone or with "(null)", and the pattern accepts both forms.
    EXPECT_TRUE(watch->Saw(QStringLiteral("^%1( \\(null\\))?\\s*$").arg(quoted(tvTopic)), mark)) << watch->Output().mid(mark).toStdString();
    // A watch started afterwards sees only retained documents; the bridge's own device document is
    // present and tv's is not, which shows the retained copy was cleared.
    auto later = broker_.Watch(QStringLiteral("homeassistant/#"));
    ASSERT_TRUE(later->Saw(QStringLiteral("^homeassistant/device/irtool_hall/config ")));
    QTest::qWait(300);
    EXPECT_EQ(later->Count(QStringLiteral("irtool_hall_tv")), 0) << later->Output().toStdString();
}

} // namespace

namespace {

// Runs the bridge to completion with its output streams merged, for options that make it exit on
// its own, such as --check.
int runBridge(const QStringList &arguments, QString &output)
{
    QProcess bridge;
    bridge.setProcessChannelMode(QProcess::MergedChannels);
    bridge.start(QStringLiteral(IRTOOL_BRIDGE_PATH), arguments);
    EXPECT_TRUE(bridge.waitForFinished(Patience));
    output = QString::fromUtf8(bridge.readAll());
    return bridge.exitCode();
}

TEST(BridgeCheck, ShippedConfigurationIsValidAndFaultsAreNamedByLine)
{
    QString output;
    // The configuration shipped with the program must pass the check, so a change to its format
    // that breaks it fails here.
    EXPECT_EQ(runBridge({QStringLiteral("--config"), QStringLiteral(IRTOOL_BRIDGE_CONF), QStringLiteral("--check")}, output), 0) << output.toStdString();

    QTemporaryDir dir;
    const QString path = testsupport::WriteTestFile(dir, QStringLiteral("bad.conf"), "id = hall\nlisten = many\n[module tv]\ncodes = power\n");
    EXPECT_EQ(runBridge({QStringLiteral("--config"), path, QStringLiteral("--check")}, output), 1);
    // Faults are named as path:line, so the expected text is built from this file's path.
    EXPECT_TRUE(output.contains(path + QStringLiteral(":2: listen"))) << output.toStdString();
    EXPECT_TRUE(output.contains(path + QStringLiteral(":3: module tv needs exactly one of address and dial"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("no library"))) << output.toStdString();
}

TEST(BridgeLogin, PasswordFromItsFileLetsTheBridgeInAndIsNeverShown)
{
    QTemporaryDir dir;
    const QString passwords = dir.filePath(QStringLiteral("passwords"));
    QProcess make;
    // mosquitto_passwd writes the broker's password file in hashed form, with one user for the
    // bridge.
    make.start(QStringLiteral("mosquitto_passwd"), {QStringLiteral("-c"), QStringLiteral("-b"), passwords,
                                                   QStringLiteral("bridge"), QStringLiteral("s3cret-Word")});
    ASSERT_TRUE(make.waitForFinished(Patience));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    TBroker broker("allow_anonymous false\npassword_file " + passwords.toUtf8() + "\n");

    const QString secret = testsupport::WriteTestFile(dir, QStringLiteral("secret"), "s3cret-Word\n");
    // The first run points password-file at the plain secret and must get in; the second points it
    // at the broker's hashed file, whose content is not the password, so it must be refused.
    for (const auto &[password, admitted] : {std::pair{secret, true}, std::pair{passwords, false}}) {
        const QString config = testsupport::WriteTestFile(
            dir, QStringLiteral("bridge.conf"), "id = hall\nlisten = off\nuser = bridge\npassword-file = " + password.toUtf8() + "\n");
        TWatchedProcess bridge(QStringLiteral(IRTOOL_BRIDGE_PATH),
                               {QStringLiteral("--broker"), broker.Url(), QStringLiteral("--config"), config});
        if (admitted)
            EXPECT_TRUE(bridge.Saw(QStringLiteral("connected to the broker"))) << bridge.Output().toStdString();
        else
            EXPECT_TRUE(bridge.Saw(QStringLiteral("refused"))) << bridge.Output().toStdString();
        // In neither case may any part of the password appear in the bridge's output.
        EXPECT_FALSE(bridge.Output().contains(QStringLiteral("s3cret")));
    }
}

} // namespace

namespace {

// openssl with the arguments given; true when it succeeded.
bool openssl(const QStringList &arguments, const QTemporaryDir &dir)
{
    // The working directory is the temporary one, so the relative key and certificate names given
    // to openssl land there.
    QProcess tool;
    tool.setWorkingDirectory(dir.path());
    tool.start(QStringLiteral("openssl"), arguments);
    return tool.waitForFinished(Patience) && tool.exitCode() == 0;
}

// An authority of its own: its certificate at <name>.pem, its key at <name>.key.
bool makeAuthority(const QString &name, const QTemporaryDir &dir)
{
    // A self-signed certificate with an unencrypted key (-nodes), valid for two days, is enough
    // for one test run.
    return openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=") + name, QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                    QStringLiteral("-out"), name + QStringLiteral(".pem")}, dir);
}

TEST(BridgeTls, BrokerIsTrustedOnlyThroughTheGivenAuthority)
{
    QTemporaryDir dir;
    ASSERT_TRUE(makeAuthority(QStringLiteral("ca"), dir));
    ASSERT_TRUE(makeAuthority(QStringLiteral("stranger"), dir));
    testsupport::WriteTestFile(dir, QStringLiteral("ext"), "subjectAltName=IP:127.0.0.1\n");
    ASSERT_TRUE(openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                         QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), QStringLiteral("server.key"),
                         QStringLiteral("-out"), QStringLiteral("server.csr")}, dir));
    // The server certificate is signed by "ca" only, so it is trusted through ca.pem and not
    // through stranger.pem.
    ASSERT_TRUE(openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                         QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                         QStringLiteral("-CAcreateserial"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                         QStringLiteral("ext"), QStringLiteral("-out"), QStringLiteral("server.pem")}, dir));
    TBroker broker("allow_anonymous true\ncertfile " + dir.filePath(QStringLiteral("server.pem")).toUtf8() + "\nkeyfile "
                   + dir.filePath(QStringLiteral("server.key")).toUtf8() + "\n");
    // The same broker is tried with each authority in turn, so the only difference between the
    // runs is the ca-file given.
    for (const auto &[authority, trusted] : {std::pair{QStringLiteral("ca.pem"), true}, std::pair{QStringLiteral("stranger.pem"), false}}) {
        const QString config = testsupport::WriteTestFile(
            dir, QStringLiteral("bridge.conf"),
            QStringLiteral("id = hall\nlisten = off\nbroker = mqtts://127.0.0.1:%1\nca-file = %2\n")
                .arg(broker.Port())
                .arg(dir.filePath(authority))
                .toUtf8());
        TWatchedProcess bridge(QStringLiteral(IRTOOL_BRIDGE_PATH), {QStringLiteral("--config"), config});
        if (trusted) {
            EXPECT_TRUE(bridge.Saw(QStringLiteral("connected to the broker"))) << bridge.Output().toStdString();
        } else {
            // With the wrong authority the handshake fails and the bridge keeps retrying; the
            // whole output is then checked to show it never connected.
            EXPECT_TRUE(bridge.Saw(QStringLiteral("connecting again"))) << bridge.Output().toStdString();
            EXPECT_FALSE(bridge.Output().contains(QStringLiteral("connected to the broker")));
        }
    }
}

} // namespace
