// The broker client's own rules: what it keeps while its broker is away (the order, the bounds,
// which goes first), how long it waits before connecting again, and, against a real broker, that
// what it kept arrives when the broker is back, before what its user restates then.
#include "platform/mqtt/mqttclient.h"
#include "platform/mqtt/mqttoutbox.h"
#include "tests/bridge/bridgerig.h"

#include <gtest/gtest.h>

namespace {

using platform::TMqttOutbox;
using platform::TMqttOutgoing;

// Builds a message whose payload is payloadBytes copies of 'x'. In these tests, retained messages
// stand for states (topics s…) and unretained ones for results (topics r…).
TMqttOutgoing message(const char *topic, bool retain, qsizetype payloadBytes = 1)
{
    return {QString::fromLatin1(topic), QByteArray(payloadBytes, 'x'), {}, retain, 1};
}

// The topics of the messages, in the order the outbox handed them out.
QStringList topics(std::vector<TMqttOutgoing> messages)
{
    QStringList all;
    for (const TMqttOutgoing &m : messages)
        all.append(m.Topic);
    return all;
}

TEST(MqttOutbox, KeepsTheOrderAndDropsTheOldestResultsFirst)
{
    struct TCase {
        const char *Name;
        int MaxMessages;
        qsizetype MaxBytes;
        std::vector<TMqttOutgoing> Put;
        QStringList Kept;
        int Dropped;
    };
    // Byte example: r1, r2 and s1 take 18 bytes. Adding r3 makes 38, over the 30-byte limit.
    // Dropping r1 leaves 32, still over; dropping r2 leaves 26, which fits. So two results go and
    // the older state s1 stays. States are dropped only once no results are left.
    const TCase cases[] = {
        {"within bounds: everything in order", 10, 1000,
         {message("r1", false), message("s1", true), message("r2", false)}, {"r1", "s1", "r2"}, 0},
        {"count full: the oldest result goes, not the older state", 3, 1000,
         {message("s1", true), message("r1", false), message("r2", false), message("r3", false)}, {"s1", "r2", "r3"}, 1},
        {"bytes full: as many results go as make room", 10, 30,
         {message("r1", false, 6), message("r2", false, 6), message("s1", true, 6), message("r3", false, 20)}, {"s1", "r3"}, 2},
        {"only states left: the oldest state goes", 2, 1000,
         {message("s1", true), message("s2", true), message("s3", true)}, {"s2", "s3"}, 1},
    };
    for (const TCase &c : cases) {
        TMqttOutbox outbox(c.MaxMessages, c.MaxBytes);
        int dropped = 0;
        for (const TMqttOutgoing &m : c.Put)
            dropped += outbox.Put(m);
        EXPECT_EQ(dropped, c.Dropped) << c.Name;
        EXPECT_EQ(outbox.Dropped(), c.Dropped) << c.Name;
        // TakeAll hands back everything in order and resets the outbox: it is empty, holds zero
        // bytes and counts zero drops.
        EXPECT_EQ(topics(outbox.TakeAll()), c.Kept) << c.Name;
        EXPECT_TRUE(outbox.IsEmpty()) << c.Name;
        EXPECT_EQ(outbox.Bytes(), 0) << c.Name;
        EXPECT_EQ(outbox.Dropped(), 0) << c.Name;
    }
}

TEST(MqttOutbox, TheDefaultBoundHoldsTenThousandResults)
{
    TMqttOutbox outbox;
    // 100-byte results, MaxMessages + 5 of them. Only the count limit may drop anything, so the
    // five oldest go and r5 comes out first.
    for (int i = 0; i < TMqttOutbox::MaxMessages + 5; ++i)
        outbox.Put({QStringLiteral("r%1").arg(i), QByteArray(100, 'x'), {}, false, 1});
    EXPECT_EQ(outbox.Size(), TMqttOutbox::MaxMessages);
    EXPECT_EQ(outbox.Dropped(), 5);
    EXPECT_EQ(outbox.TakeAll().front().Topic, QStringLiteral("r5"));
}

TEST(MqttClient, AFullOutboxIsDeliveredWhenTheBrokerIsBackBeforeWhatIsRestated)
{
    using testsupport::Patience;
    using testsupport::TBroker;
    // The watcher's session outlives the restart, so that it misses nothing however soon the client is back.
    TBroker broker("allow_anonymous true\nmax_queued_messages 20000\n", TBroker::KeepsSessions);
    platform::TMqttSettings settings;
    settings.Port = broker.Port();
    settings.ClientId = QStringLiteral("outbox-test");
    platform::TMqttClient client(settings);
    int connections = 0;
    bool lost = false;
    // Every connection publishes a retained state/now carrying the connection count: 1 the first
    // time, 2 after the broker restarts.
    QObject::connect(&client, &platform::TMqttClient::Connected, [&] {
        ++connections;
        client.Publish(QStringLiteral("state/now"), QByteArray::number(connections), true);
    });
    QObject::connect(&client, &platform::TMqttClient::Disconnected, [&] { lost = true; });
    client.Start();
    auto watch = broker.Watch(QStringLiteral("#"), {QStringLiteral("-V"), QStringLiteral("5"), QStringLiteral("-c"), QStringLiteral("-x"),
                                                    QStringLiteral("600"), QStringLiteral("-i"), QStringLiteral("outbox-watch")});
    // Waits for the first state, so the broker is stopped only after the client is connected and
    // its first state has reached the watcher.
    ASSERT_TRUE(watch->Saw(QStringLiteral("^state/now 1$")));
    broker.Terminate();
    // Waiting for Disconnected means the publishes below are made after the client has seen the
    // connection drop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lost; }, Patience));
    // As many as the outbox holds: a restated state pushing one out would show as a gap.
    for (int i = 0; i < TMqttOutbox::MaxMessages; ++i)
        client.Publish(QStringLiteral("results/%1").arg(i), QByteArray::number(i), false);
    broker.Start();
    // Two connections means the client came back and its Connected handler has published state/now
    // again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections == 2; }, Patience));
    EXPECT_TRUE(watch->Saw(QStringLiteral("^results/%1 ").arg(TMqttOutbox::MaxMessages - 1))) << watch->Output().right(300).toStdString();
    EXPECT_TRUE(watch->Saw(QStringLiteral("^state/now 2$")));
    const QString &seen = watch->Output();
    // Each result starts a line of the watcher's output. A count equal to MaxMessages means the
    // whole outbox arrived: nothing dropped and nothing delivered twice.
    EXPECT_EQ(seen.count(QStringLiteral("\nresults/")), TMqttOutbox::MaxMessages);
    // The last kept result must come before the new state, so the outbox is emptied ahead of what
    // the Connected handler publishes.
    EXPECT_LT(seen.indexOf(QStringLiteral("results/%1 ").arg(TMqttOutbox::MaxMessages - 1)), seen.indexOf(QStringLiteral("state/now 2")));
}

TEST(MqttRetry, AtOnceThenDoublingToTheCapWithinTheJitter)
{
    using platform::TMqttClient;
    struct TCase {
        int Attempt;
        int LowMs; // with jitter -1
        int HighMs; // with jitter +1
    };
    // The delay doubles from 80 ms and the jitter shifts it by up to ±20%. Attempt 1: 80 → 64..96.
    // Attempt 5: 1280 → 1024..1536. Attempt 8 would be 10240, so it is capped at 10000 →
    // 8000..12000. Attempt 40 stays at the cap.
    const TCase cases[] = {
        {0, 0, 0},          // at once after the loss
        {1, 64, 96},        // within 100 ms
        {2, 128, 192},
        {5, 1024, 1536},
        {8, 8000, 12000},   // capped at 10 s
        {40, 8000, 12000},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(TMqttClient::RetryDelayMs(c.Attempt, -1.0), c.LowMs) << c.Attempt;
        EXPECT_EQ(TMqttClient::RetryDelayMs(c.Attempt, 1.0), c.HighMs) << c.Attempt;
        // A jitter of 0 must give a delay between the two extremes.
        const int middle = TMqttClient::RetryDelayMs(c.Attempt, 0.0);
        EXPECT_TRUE(middle >= c.LowMs && middle <= c.HighMs) << c.Attempt;
    }
}

} // namespace
