// irtool-bridge's session as a broker that keeps sessions holds it: requests that wait for the
// bridge while the broker or the bridge restarts, the publisher's message expiry and response
// topic, refusals, and the clean session of MQTT 3.1.1.
#include "tests/bridge/bridgefixture.h"

#include <QJsonObject>

// The rig's names, as in the other process tests.
using namespace testsupport;

namespace {

// Send topic of module 127-0-0-1 on bridge "hall". Each test that publishes a request uses it, and
// resultFor matches the result topic beside it.
const QString SendTopic = QStringLiteral("irtool/hall/127-0-0-1/send");

// The id goes into the JSON text as it is. It must not hold a quote or a backslash, or the payload
// stops being valid JSON. The timings are the same for every request, so the module's "code to
// emit" lines can only be told apart by counting.
QByteArray sendPayload(const QString &id)
{
    return QStringLiteral(R"({"id":"%1","timings":[9000,-4500,560]})").arg(id).toUtf8();
}

// Builds a regular expression for one result line, with the id passed through quoted. With the
// default rest, the payload must be exactly the id followed by "ok":true and the closing brace.
// For example, resultFor("a") wants ^irtool/hall/127-0-0-1/result \{"id":"a","ok":true\}. An empty
// rest ends the pattern after "id":"a", so it matches any result for that id, ok or error, which
// is what the counting checks need.
QString resultFor(const QString &id, const QString &rest = QStringLiteral("\"ok\":true\\}"))
{
    return QStringLiteral(R"(^irtool/hall/127-0-0-1/result \{"id":"%1",%2)").arg(quoted(id), rest);
}

// The broker is started with TBroker::KeepsSessions, so sessions survive client restarts. port_
// and settled_ live for one test, and every bridge and module started in it shares them.
class BridgeSession : public BridgeProcess {
protected:
    BridgeSession() : BridgeProcess(TBroker::KeepsSessions) {}
    // The bridge "hall" on a fixed port for dial-in modules, so that its module finds it again
    // after a restart.
    std::unique_ptr<TWatchedProcess> startHall(const QStringList &extra = {})
    {
        // Each restart passes the same --listen port, so a redialing module reaches the new
        // bridge. The extra options come after it.
        return startBridge(QStringLiteral("hall"), QStringList{QStringLiteral("--listen"), QString::number(port_)} + extra);
    }
    std::unique_ptr<TWatchedProcess> redialingModule()
    {
        // The --retry option makes the simulator dial again after the bridge goes away, so one
        // module serves every bridge started in a test.
        return simulator({QStringLiteral("--connect"), QStringLiteral("--port"), QString::number(port_), QStringLiteral("--retry"),
                          QStringLiteral("100")});
    }
    // A watcher whose own session the broker keeps, so that it misses nothing across a restart.
    std::unique_ptr<TWatchedProcess> keptWatch(const QString &pattern)
    {
        // The fixed client id lets the broker match a restarted watcher to its kept session. The
        // options ask for MQTT 5 and a session expiry of 600.
        return broker_.Watch(pattern, {QStringLiteral("-V"), QStringLiteral("5"), QStringLiteral("-c"), QStringLiteral("-x"),
                                       QStringLiteral("600"), QStringLiteral("-i"), QStringLiteral("watcher")});
    }
    // Waits for the result of a request published after everything before it: whatever the
    // broker still held for the bridge has been delivered by then.
    void settle(TWatchedProcess &watch)
    {
        // ++settled_ gives every call its own id (settle-1, settle-2, …), so a result from an
        // earlier settle can never satisfy this one. The request also reaches the module, so a
        // count of "code to emit" taken after a settle is one higher than the requests under test.
        const QString id = QStringLiteral("settle-%1").arg(++settled_);
        broker_.Publish(SendTopic, sendPayload(id));
        EXPECT_TRUE(watch.Saw(resultFor(id))) << watch.Output().toStdString();
    }

    // Picked once per fixture and never changed, so every bridge in the test listens on the same
    // port.
    quint16 port_ = testsupport::FreeLoopbackPort();
    int settled_ = 0;
};

TEST_F(BridgeSession, RequestsPublishedAsTheBrokerComesBackAreCarriedOutOnce)
{
    auto bridge = startHall();
    auto module = redialingModule();
    ASSERT_TRUE(bridge->Saw(QStringLiteral("module 127-0-0-1 online")));
    auto watch = keptWatch(QStringLiteral("irtool/hall/#"));
    ASSERT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/status online$")));
    // Marking before the broker stops makes the next check accept only a "connecting again"
    // written after the stop.
    const qsizetype mark = bridge->Mark();
    broker_.Terminate();
    ASSERT_TRUE(bridge->Saw(QStringLiteral("connecting again"), mark));
    // The four requests go out right after the broker starts, possibly before the bridge has
    // reconnected. Only the kept session can carry them to the bridge.
    broker_.Start();
    const QStringList ids{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
    for (const QString &id : ids)
        broker_.Publish(SendTopic, sendPayload(id));
    for (const QString &id : ids)
        EXPECT_TRUE(watch->Saw(resultFor(id))) << watch->Output().toStdString();
    settle(*watch);
    // Four requests plus the settle request: ids.size() + 1 = 5 frames. A duplicate delivery would
    // raise the count.
    EXPECT_EQ(module->Count(QStringLiteral("code to emit")), ids.size() + 1) << module->Output().toStdString();
    // An empty rest counts every result for the id, ok or error, so exactly 1 also rules out a
    // second, failed answer.
    for (const QString &id : ids)
        EXPECT_EQ(watch->Count(resultFor(id, QString())), 1) << id.toStdString();
}

TEST_F(BridgeSession, WhatIsPublishedWhileTheBrokerIsDownArrivesAfterItIsBack)
{
    auto bridge = startHall();
    // Slow to learn, so that the learned code comes while the broker is down.
    auto module = std::make_unique<TWatchedProcess>(
        QStringLiteral(IRMODULE_SIM_PATH), QStringList{QStringLiteral("--connect"), QStringLiteral("--port"), QString::number(port_),
                                                       QStringLiteral("--learn-delay"), QStringLiteral("1500")});
    // The module has no --retry, so it does not dial again once it is killed below.
    ASSERT_TRUE(bridge->Saw(QStringLiteral("module 127-0-0-1 online")));
    auto watch = keptWatch(QStringLiteral("irtool/hall/#"));
    ASSERT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/availability online$")));
    broker_.Publish(QStringLiteral("irtool/hall/127-0-0-1/learn"), R"({"id":"during"})");
    // Waits behind the learn: when it reaches the module, the learn's result has been published.
    broker_.Publish(SendTopic, sendPayload(QStringLiteral("behind")));
    // Waits until the module logs this line, so the learn has reached it before the broker goes
    // away.
    ASSERT_TRUE(module->Saw(QStringLiteral("<- FF 00 00 FE")));
    const qsizetype mark = bridge->Mark();
    // Messages the watcher saw before this point do not count for the checks after the broker
    // comes back.
    const qsizetype watched = watch->Mark();
    broker_.Terminate();
    ASSERT_TRUE(bridge->Saw(QStringLiteral("connecting again"), mark));
    // The "behind" request reaching the module shows the learn finished while the broker was down,
    // so its learned message and result were produced with no broker.
    ASSERT_TRUE(module->Saw(QStringLiteral("code to emit"))) << module->Output().toStdString();
    // Killing the module while the broker is down makes the bridge's offline availability a third
    // message that must wait for the broker.
    module->Kill();
    ASSERT_TRUE(bridge->Saw(QStringLiteral("module 127-0-0-1 offline"), mark));
    broker_.Start();
    EXPECT_TRUE(bridge->Saw(QStringLiteral("messages published while the broker was away are delivered now"), mark)) << bridge->Output().toStdString();
    EXPECT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/learned \\{"), watched)) << watch->Output().toStdString();
    EXPECT_TRUE(watch->Saw(resultFor(QStringLiteral("during")), watched)) << watch->Output().toStdString();
    EXPECT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/availability offline$"), watched)) << watch->Output().toStdString();
}

TEST_F(BridgeSession, RequestsSentWhileTheBridgeIsAwayAreCarriedOutOnceWithinTheAgeLimitAndNeverAfter)
{
    struct TCase {
        const char *Name;
        QString AgeLimitS;
        int AwayMs; // beyond the restart itself
        bool CarriedOut;
    };
    // Case one: a 10 s limit and no extra wait, so all three requests run. Case two: a 1 s limit
    // and 3000 ms away on top of the restart, so none run.
    const TCase cases[] = {
        {"back within the limit", QStringLiteral("10"), 0, true},
        {"away longer than the limit", QStringLiteral("1"), 3000, false},
    };
    // round keeps growing across both cases, so their ids never clash: away-1-0, away-2-1,
    // away-3-2, then away-4-0, away-5-1, away-6-2.
    int round = 0;
    for (const TCase &c : cases) {
        // The same state directory is passed to both starts of the bridge in a case.
        const QStringList options{QStringLiteral("--state-dir"), dir_.path(), QStringLiteral("--max-request-age"), c.AgeLimitS};
        auto bridge = startHall(options);
        auto module = redialingModule();
        ASSERT_TRUE(bridge->Saw(QStringLiteral("module 127-0-0-1 online"))) << c.Name;
        auto watch = keptWatch(QStringLiteral("irtool/hall/#"));
        ASSERT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/status online$"))) << c.Name;
        // The bridge is killed rather than terminated, so it gets no chance to stop in an orderly
        // way before the requests are published.
        bridge->Kill();
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            ids.append(QStringLiteral("away-%1-%2").arg(++round).arg(i));
            broker_.Publish(SendTopic, sendPayload(ids.back()));
        }
        // Being away is the condition under test: the broker drops the session after the limit.
        QTest::qWait(c.AwayMs);
        bridge = startHall(options);
        settle(*watch);
        for (const QString &id : ids)
            EXPECT_EQ(watch->Count(resultFor(id, QString())), c.CarriedOut ? 1 : 0) << c.Name << watch->Output().toStdString();
        // Carried out: three requests plus the settle, 4 frames. Otherwise only the settle's 1.
        // The module is new in each round, so the counts start from zero.
        EXPECT_EQ(module->Count(QStringLiteral("code to emit")), c.CarriedOut ? ids.size() + 1 : 1) << c.Name << module->Output().toStdString();
    }
}

TEST_F(BridgeSession, AfterARestartAModuleServedBeforeIsOfflineNotUnknown)
{
    const QStringList state{QStringLiteral("--state-dir"), dir_.path()};
    auto bridge = startHall(state);
    auto module = redialingModule();
    ASSERT_TRUE(bridge->Saw(QStringLiteral("module 127-0-0-1 online")));
    // The module goes first, so the bridge still has it recorded as served when it is killed.
    module->Kill();
    bridge->Kill();
    bridge = startHall(state);
    auto watch = broker_.Watch(QStringLiteral("irtool/hall/#"));
    EXPECT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/availability offline$"))) << watch->Output().toStdString();
    broker_.Publish(SendTopic, sendPayload(QStringLiteral("nobody")));
    // A request for a module the restarted bridge knows but cannot reach is answered with the
    // offline error instead of being dropped.
    EXPECT_TRUE(watch->Saw(QStringLiteral(R"(/result \{"error":"offline","id":"nobody",)"))) << watch->Output().toStdString();
}

TEST_F(BridgeSession, TerminatedTheBridgeFinishesItsExchangesGoesOfflineAndLeavesItsSession)
{
    const QStringList state{QStringLiteral("--state-dir"), dir_.path()};
    auto bridge = startHall(state);
    // The 500 learn delay keeps the learn under way when the bridge is told to stop.
    auto module = std::make_unique<TWatchedProcess>(
        QStringLiteral(IRMODULE_SIM_PATH), QStringList{QStringLiteral("--connect"), QStringLiteral("--port"), QString::number(port_),
                                                       QStringLiteral("--retry"), QStringLiteral("100"), QStringLiteral("--learn-delay"),
                                                       QStringLiteral("500")});
    ASSERT_TRUE(bridge->Saw(QStringLiteral("module 127-0-0-1 online")));
    auto watch = keptWatch(QStringLiteral("irtool/hall/#"));
    ASSERT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/status online$")));
    const qsizetype mark = watch->Mark();
    broker_.Publish(QStringLiteral("irtool/hall/127-0-0-1/learn"), R"({"id":"under-way"})");
    ASSERT_TRUE(module->Saw(QStringLiteral("<- FF 00 00 FE")));
    bridge->Terminate();
    EXPECT_TRUE(bridge->Output().contains(QStringLiteral("stopped"))) << bridge->Output().toStdString();
    EXPECT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/learned \\{"), mark)) << watch->Output().toStdString();
    // capturedStart gives each match's position in the watcher's output, or -1 if nothing matched.
    // The check below uses these positions to require the learn's result first and the bridge's
    // offline status after it.
    const qsizetype result = watch->WaitFor(resultFor(QStringLiteral("under-way")), mark).capturedStart();
    const qsizetype offline = watch->WaitFor(QStringLiteral("^irtool/hall/status offline$"), mark).capturedStart();
    EXPECT_TRUE(result >= 0 && offline > result) << watch->Output().toStdString();

    // The session stays with the broker: a request sent while the bridge is away waits for it.
    broker_.Publish(SendTopic, sendPayload(QStringLiteral("next-start")));
    bridge = startHall(state);
    EXPECT_TRUE(watch->Saw(resultFor(QStringLiteral("next-start")), mark)) << watch->Output().toStdString();
}

TEST_F(BridgeSession, ARequestThatExpiresWhileTheModuleIsBusyIsAnsweredExpiredAndNeverSent)
{
    // The module is started silent, so it never answers the learn.
    auto [bridge, watch, module] = linkedHall({QStringLiteral("--silent")});
    // The silent module holds the learn for its whole time-out, far beyond the second the next may wait.
    broker_.Publish(QStringLiteral("irtool/hall/127-0-0-1/learn"), R"({"id":"slow","timeout":5})");
    // MQTT 5 publish options that set the message expiry interval. The number of seconds is
    // appended for each request.
    const QStringList expiry{QStringLiteral("-V"), QStringLiteral("5"), QStringLiteral("-D"), QStringLiteral("publish"),
                             QStringLiteral("message-expiry-interval")};
    broker_.Publish(SendTopic, sendPayload(QStringLiteral("late")), expiry + QStringList{QStringLiteral("1")});
    broker_.Publish(SendTopic, sendPayload(QStringLiteral("patient")), expiry + QStringList{QStringLiteral("600")});
    // "late" may wait 1 second, but the learn holds the module for 5, so the bridge answers
    // expired. "patient" may wait 600, so it is sent once the learn ends and then times out on the
    // silent module.
    EXPECT_TRUE(watch->Saw(QStringLiteral(R"(/result \{"error":"expired","id":"late",)"))) << watch->Output().toStdString();
    EXPECT_TRUE(watch->Saw(QStringLiteral(R"(/result \{"error":"timeout","id":"patient",)"))) << watch->Output().toStdString();
    // The one frame is the patient request. The expired one never reached the module.
    EXPECT_EQ(module->Count(QStringLiteral("code to emit")), 1) << module->Output().toStdString();
}

TEST_F(BridgeSession, AResultAlsoGoesToTheResponseTopicWithTheCorrelationData)
{
    auto bridge = startBridge(QStringLiteral("hall"));
    auto module = dialIn(*bridge);
    ASSERT_TRUE(bridge->Saw(QStringLiteral("module 127-0-0-1 online")));
    // With -F %j each message is printed as one JSON line, which the loop parses for its topic,
    // properties and payload.
    auto replies = broker_.Watch(QStringLiteral("replies/#"), {QStringLiteral("-V"), QStringLiteral("5"), QStringLiteral("-F"), QStringLiteral("%j")});
    struct TCase {
        QString Module;
        QString Correlation;
        QString Error; // empty: ok
    };
    // The correlation text doubles as the request id. A known module answers ok, and the unknown
    // "ghost" answers not-found.
    const TCase cases[] = {
        {QStringLiteral("127-0-0-1"), QStringLiteral("kitchen-17"), QString()},
        {QStringLiteral("ghost"), QStringLiteral("hall-3"), QStringLiteral("not-found")},
    };
    for (const TCase &c : cases) {
        const qsizetype mark = replies->Mark();
        broker_.Publish(QStringLiteral("irtool/hall/%1/send").arg(c.Module), sendPayload(c.Correlation),
                        {QStringLiteral("-V"), QStringLiteral("5"), QStringLiteral("-D"), QStringLiteral("publish"), QStringLiteral("response-topic"),
                         QStringLiteral("replies/") + c.Module, QStringLiteral("-D"), QStringLiteral("publish"),
                         QStringLiteral("correlation-data"), c.Correlation});
        // Takes the first line after mark whose topic is this case's response topic.
        const QString line = replies->WaitFor(QStringLiteral("^\\{.*\"topic\":\"replies/%1\".*$").arg(quoted(c.Module)), mark).captured(0);
        const QJsonObject message = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_EQ(message.value(QStringLiteral("properties")).toObject().value(QStringLiteral("correlation-data")).toString(), c.Correlation)
            << line.toStdString();
        // The payload is a JSON string holding the result, so it is parsed a second time.
        const QJsonObject result = QJsonDocument::fromJson(message.value(QStringLiteral("payload")).toString().toUtf8()).object();
        EXPECT_EQ(result.value(QStringLiteral("id")).toString(), c.Correlation) << line.toStdString();
        // toString() on a missing key gives an empty string, so the ok case passes only when the
        // result has no error field.
        EXPECT_EQ(result.value(QStringLiteral("error")).toString(), c.Error) << line.toStdString();
    }
}

TEST_F(BridgeSession, ARequestDeliveredAgainWithItsIdIsSentOnceAndAnsweredFromTheFirstResult)
{
    auto [bridge, watch, module] = linkedHall();
    struct TCase {
        const char *Name;
        QByteArray Payload;
        // Frames is how many times the request may reach the module. The settle request is counted
        // on top of it.
        bool AfterTheResult; // else at once, while the first is under way
        int Frames;
    };
    // Case one repeats a string id at once, while the first request is still under way. Case two
    // uses a numeric id and repeats after the first result. Case three has no id, so both copies
    // are sent.
    const TCase cases[] = {
        {"again while under way", R"({"id":"twice","timings":[9000,-4500,560]})", false, 1},
        {"again after its result", R"({"id":41,"timings":[9000,-4500,560]})", true, 1},
        {"no id: at least once", R"({"timings":[9000,-4500,560]})", true, 2},
    };
    for (const TCase &c : cases) {
        // The module and watcher are shared by all cases, so frames and results are measured from
        // a baseline taken per case.
        const qsizetype frames = module->Count(QStringLiteral("code to emit"));
        const qsizetype mark = watch->Mark();
        broker_.Publish(SendTopic, c.Payload);
        if (c.AfterTheResult) {
            ASSERT_TRUE(watch->Saw(QStringLiteral("/result "), mark)) << c.Name;
        }
        broker_.Publish(SendTopic, c.Payload);
        // Waits for exactly two result lines after mark: one for each publish, including the
        // repeat.
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch->Output().mid(mark).count(QStringLiteral("/result ")) == 2; }, Patience))
            << c.Name << watch->Output().toStdString();
        const QStringList results = watch->Output().mid(mark).split(QLatin1Char('\n')).filter(QStringLiteral("/result "));
        // Both answers must be the same text, so a repeat with an id is answered with the first
        // result itself.
        EXPECT_EQ(results.value(0).toStdString(), results.value(1).toStdString()) << c.Name;
        settle(*watch);
        EXPECT_EQ(module->Count(QStringLiteral("code to emit")) - frames, c.Frames + 1) << c.Name << module->Output().toStdString();
    }
}

TEST(BridgeRefusal, TheBrokersReasonForARefusedMessageIsLogged)
{
    QTemporaryDir dir;
    // The ACL lets clients only read under irtool/, so the bridge's own publishes there are
    // refused.
    const QString acl = testsupport::WriteTestFile(dir, QStringLiteral("acl"), "topic read irtool/#\ntopic readwrite homeassistant/#\n");
    TBroker broker("allow_anonymous true\nacl_file " + acl.toUtf8() + "\n");
    TWatchedProcess bridge(QStringLiteral(IRTOOL_BRIDGE_PATH),
                           {QStringLiteral("--broker"), broker.Url(), QStringLiteral("--id"), QStringLiteral("hall"), QStringLiteral("--listen"),
                            QStringLiteral("off")});
    // The log must carry the broker's reason code, not just the fact that the message was refused.
    EXPECT_TRUE(bridge.Saw(QStringLiteral("the broker refused a published message: .*0x87"))) << bridge.Output().toStdString();
}

TEST_F(BridgeSession, Mqtt311StartsAfreshAndMissesWhatWasSentWhileItWasAway)
{
    const QStringList old{QStringLiteral("--mqtt"), QStringLiteral("3.1.1")};
    auto bridge = startHall(old);
    auto module = redialingModule();
    ASSERT_TRUE(bridge->Saw(QStringLiteral("module 127-0-0-1 online")));
    // Under MQTT 3.1.1 the bridge starts with a clean session, so the broker keeps nothing for it
    // while it is down.
    bridge->Kill();
    broker_.Publish(SendTopic, sendPayload(QStringLiteral("while-away")));
    bridge = startHall(old);
    ASSERT_TRUE(bridge->Saw(QStringLiteral("module 127-0-0-1 online")));
    auto watch = broker_.Watch(QStringLiteral("irtool/hall/#"));
    ASSERT_TRUE(watch->Saw(QStringLiteral("^irtool/hall/status online$")));
    // The watcher starts after the restart, and the settle then proves the bridge is serving
    // again.
    settle(*watch);
    // Only the settle reaches the module. The request sent while the bridge was away was lost.
    EXPECT_EQ(module->Count(QStringLiteral("code to emit")), 1) << module->Output().toStdString();
    EXPECT_FALSE(watch->Output().contains(QStringLiteral("while-away")));
}

} // namespace
