// Which deliveries of a request the bridge carries out: the first of each id per module, within
// the age limit.
#include "bridge/requestmemory.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

// Ids are kept for 60 s, far longer than any test here runs.
constexpr int KeepMs = 60'000;
const QString Tv = QStringLiteral("tv");

// Notes a delivery that has no reply-to. The out-parameter first, which receives an earlier result
// once one exists, is ignored here.
TRequestMemory::TSeen note(TRequestMemory &memory, const QString &module, const QJsonValue &id)
{
    QByteArray first;
    return memory.Note(module, id, {}, first);
}

TEST(RequestMemory, OnlyTheFirstDeliveryOfAnIdIsCarriedOut)
{
    struct TCase {
        const char *Name;
        QString SecondModule;
        QJsonValue FirstId;
        QJsonValue SecondId;
        TRequestMemory::TSeen Second;
    };
    // Ids are compared by JSON type and value, and separately for each module. Deliveries without
    // an id are never remembered, so each one counts as new.
    const TCase cases[] = {
        {"the same string id", Tv, QStringLiteral("a"), QStringLiteral("a"), TRequestMemory::UnderWay},
        {"the same number id", Tv, 7, 7, TRequestMemory::UnderWay},
        {"a number and its digits as a string are two ids", Tv, 7, QStringLiteral("7"), TRequestMemory::New},
        {"the same id for another module", QStringLiteral("fan"), QStringLiteral("a"), QStringLiteral("a"), TRequestMemory::New},
        {"no id: every delivery is carried out", Tv, QJsonValue(), QJsonValue(), TRequestMemory::New},
    };
    for (const TCase &c : cases) {
        TRequestMemory memory(KeepMs);
        EXPECT_EQ(note(memory, Tv, c.FirstId), TRequestMemory::New) << c.Name;
        EXPECT_EQ(note(memory, c.SecondModule, c.SecondId), c.Second) << c.Name;
    }
}

TEST(RequestMemory, TheFirstResultAnswersEveryLaterDelivery)
{
    TRequestMemory memory(KeepMs);
    QByteArray first;
    ASSERT_EQ(memory.Note(Tv, QStringLiteral("a"), {}, first), TRequestMemory::New);
    // A later delivery that has a reply-to waits on the first one. Answer hands back the waiting
    // reply-tos. From then on, Note returns Answered and fills first with the stored result.
    ASSERT_EQ(memory.Note(Tv, QStringLiteral("a"), {QStringLiteral("replies/x"), "c1"}, first), TRequestMemory::UnderWay);
    const std::vector<TReplyTo> waiting = memory.Answer(Tv, QStringLiteral("a"), "result-1", true);
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].Topic, QStringLiteral("replies/x"));
    EXPECT_EQ(waiting[0].CorrelationData, QByteArray("c1"));
    EXPECT_EQ(memory.Note(Tv, QStringLiteral("a"), {}, first), TRequestMemory::Answered);
    EXPECT_EQ(first, QByteArray("result-1"));
}

TEST(RequestMemory, ARequestRefusedBeforeItReachedTheModuleMayComeAgain)
{
    TRequestMemory memory(KeepMs);
    ASSERT_EQ(note(memory, Tv, QStringLiteral("a")), TRequestMemory::New);
    // Answering with false (the request was not carried out) forgets the id, so a redelivery
    // counts as new again.
    memory.Answer(Tv, QStringLiteral("a"), "busy", false);
    EXPECT_EQ(note(memory, Tv, QStringLiteral("a")), TRequestMemory::New);
}

TEST(RequestMemory, AnIdIsForgottenAfterTheAgeLimit)
{
    // Ids are kept for 1 ms, and the 5 ms sleep outlasts that. A memory created with 0 keeps
    // nothing, even for a request still under way.
    TRequestMemory memory(1);
    ASSERT_EQ(note(memory, Tv, QStringLiteral("a")), TRequestMemory::New);
    memory.Answer(Tv, QStringLiteral("a"), "ok", true);
    QThread::msleep(5);
    EXPECT_EQ(note(memory, Tv, QStringLiteral("a")), TRequestMemory::New);
    TRequestMemory none(0);
    ASSERT_EQ(note(none, Tv, QStringLiteral("b")), TRequestMemory::New);
    EXPECT_EQ(note(none, Tv, QStringLiteral("b")), TRequestMemory::New);
}

} // namespace
