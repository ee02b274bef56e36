// Reading what automation systems publish: a table of payloads with the verdict each must get, and
// random payloads judged against an independent statement of the timing rules.
#include "core/bridgerequest.h"
#include "core/formats/pronto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <random>

namespace {

// Payload is the raw message body, exactly as it would arrive. Problem only has to be found
// somewhere in the reader's Error.
struct TSendCase {
    const char *Payload;
    const char *Problem; // part of the message for a bad request; nullptr when read
};

// Reading the table row by row: marks are positive and spaces negative, starting with a mark. A
// whole number written as 9000.0 is accepted. 10000001 is refused with the "not an integer"
// message, the same message a fractional value gets. Exactly one of timings, pronto, code or
// protocol must be given. Protocol parameters exclude address and command.
const TSendCase SendCases[] = {
    {R"({"timings":[9000,-4500,560],"modulation":38000,"repeat_count":0})", nullptr},
    {R"({"timings":[9000,-4500,560,-40000]})", nullptr},
    {R"({"timings":[9000.0,-4500,560]})", nullptr},
    {R"({"pronto":"0000 006D 0002 0000 0156 00AB 0015 0040"})", nullptr},
    {R"({"code":"tv-power"})", nullptr},
    {R"({"code":"tv-power","remote":"tv"})", nullptr},
    {R"({"protocol":"NEC","address":4,"command":8,"repeat_count":2})", nullptr},
    {R"({"timings":[500],"id":"a1"})", nullptr},
    {R"({garbage)", "malformed JSON"},
    {R"([9000,-4500])", "JSON object"},
    {R"("timings")", "JSON"},
    {R"({})", "give one of"},
    {R"({"timings":[500],"code":"x"})", "give only one of"},
    {R"({"timings":"9000 -4500"})", "array of integers"},
    {R"({"timings":[]})", "empty"},
    {R"({"timings":[9000,-4500.5,560]})", "timing 2 is not an integer"},
    {R"({"timings":[9000,"-4500"]})", "timing 2 is not an integer"},
    {R"({"timings":[9000,0,560]})", "timing 2 is zero"},
    {R"({"timings":[-9000,4500]})", "timing 1 must be a mark"},
    {R"({"timings":[9000,4500]})", "timing 2 must be a space"},
    {R"({"timings":[10000001]})", "timing 1 is not an integer"},
    {R"({"timings":[9000],"modulation":-1})", "modulation"},
    {R"({"timings":[9000],"repeat_count":-1})", "repeat_count"},
    {R"({"timings":[9000],"repeat_count":1.5})", "repeat_count"},
    {R"({"timings":[9000],"repeat_count":101})", "repeat_count"},
    {R"({"timings":[9000],"id":{"a":1}})", "\"id\""},
    {R"({"pronto":17})", "\"pronto\" must be a string"},
    {R"({"pronto":"0000 zz"})", "pronto"},
    {R"({"code":""})", "\"code\" must be"},
    {R"({"code":"x","remote":3})", "\"remote\""},
    {R"({"protocol":"NEC","address":4})", "\"address\" and \"command\""},
    {R"({"protocol":"NEC","address":4,"command":-8})", "\"address\" and \"command\""},
    {R"({"protocol":"NEC","address":4,"command":300})", "cannot encode"},
    {R"({"protocol":"Morse","address":4,"command":8})", "cannot encode"},
    {R"({"protocol":"NEC1","parameters":{"D":4,"F":8},"repeat_count":3})", nullptr},
    {R"({"protocol":"NEC1","parameters":[4,8]})", "\"parameters\" must be an object"},
    {R"({"protocol":"NEC1","parameters":{"D":"4","F":8}})", "parameter \"D\" must be a whole number"},
    {R"({"protocol":"NEC1","parameters":{"D":4,"F":8},"address":4,"command":8})", "not both"},
};

// Runs the Verdict test once for every entry in SendCases.
class SendRequestTable : public testing::TestWithParam<TSendCase> {};

TEST_P(SendRequestTable, Verdict)
{
    const TSendCase &c = GetParam();
    const TSendRequest request = ReadSendRequest(QByteArray(c.Payload));
    // For a payload that should be read, only Ok() is checked; the Error is printed so an
    // unexpected refusal shows why.
    if (!c.Problem) {
        EXPECT_TRUE(request.Ok()) << c.Payload << " -> " << request.Error.toStdString();
        return;
    }
    EXPECT_FALSE(request.Ok()) << c.Payload;
    EXPECT_TRUE(request.Error.contains(QString::fromUtf8(c.Problem))) << c.Payload << " -> " << request.Error.toStdString();
}

// Creates one test instance per SendCases entry under the prefix "Payloads".
INSTANTIATE_TEST_SUITE_P(Payloads, SendRequestTable, testing::ValuesIn(SendCases));

TEST(SendRequest, TimingsBecomeTheCodesDurations)
{
    const TSendRequest r = ReadSendRequest(R"({"timings":[9000,-4500,560],"modulation":38000,"repeat_count":3})");
    ASSERT_TRUE(r.Ok());
    // DurationsUs holds only the sizes: -4500 is stored as 4500. The sign only said whether a
    // value was a mark or a space.
    EXPECT_EQ(r.Code.DurationsUs, (std::vector<int>{9000, 4500, 560}));
    EXPECT_EQ(r.Code.CarrierHz, 38000);
    EXPECT_EQ(r.RepeatCount, 3);
}

TEST(SendRequest, ProtocolIsEncodedAndProntoRead)
{
    const TSendRequest nec = ReadSendRequest(R"({"protocol":"NEC","address":4,"command":8})");
    ASSERT_TRUE(nec.Ok());
    // 67 = 2 header durations + 32 bits × (mark + space) + 1 final mark.
    EXPECT_EQ(nec.Code.DurationsUs.size(), 67u); // header, 32 bits, final mark
    const TSendRequest pronto = ReadSendRequest(R"({"pronto":"0000 006D 0002 0000 0156 00AB 0015 0040"})");
    ASSERT_TRUE(pronto.Ok());
    // The pronto string gives four durations, one for each number after its four-word header.
    EXPECT_EQ(pronto.Code.DurationsUs.size(), 4u);
}

// A protocol of the table with its parameters: one press as the code, the protocol's repeat
// sequence for the repeats; what the engine refuses waits, with its message, to be answered
// bad-code once the module is known.
TEST(SendRequest, ProtocolParametersRenderThePressAndTheRepeat)
{
    // The protocol name is matched whatever its case ("nec1" here, "NEC1" in the table). Its
    // values come as the named parameters D and F.
    const TSendRequest nec1 = ReadSendRequest(R"({"protocol":"nec1","parameters":{"D":4,"F":8},"repeat_count":2})");
    ASSERT_TRUE(nec1.Ok()) << nec1.Error.toStdString();
    EXPECT_TRUE(nec1.CodeError.isEmpty());
    // 68 is the 67 durations of a NEC frame plus one closing lead-out space. The carrier and the
    // four repeat durations are the ones the protocol itself gives.
    EXPECT_EQ(nec1.Code.DurationsUs.size(), 68u); // header, 32 bits, final mark, its lead-out
    EXPECT_EQ(nec1.Code.CarrierHz, 38400);
    EXPECT_EQ(nec1.RepeatCode.DurationsUs, (std::vector<int>{9024, 2256, 564, 96156}));
    EXPECT_EQ(nec1.RepeatCount, 2);

    struct TRefused {
        const char *Payload;
        const char *Message;
    };
    // The protocol engine's refusals are compared word for word, so any change to the engine's
    // message text shows up here.
    const TRefused refused[] = {
        {R"({"protocol":"NEC1","parameters":{"D":256,"F":8}})", "参数 D = 256 超出范围 0..255"},
        {R"({"protocol":"NEC1","parameters":{"D":4}})", "缺少参数 F（0..255）"},
        {R"({"protocol":"Morse","parameters":{"D":4}})", "没有名为 Morse 的协议"},
    };
    for (const TRefused &r : refused) {
        const TSendRequest request = ReadSendRequest(QByteArray(r.Payload));
        // The request still counts as read (Ok); only CodeError holds the engine's message.
        EXPECT_TRUE(request.Ok()) << r.Payload;
        EXPECT_EQ(request.CodeError.toStdString(), r.Message) << r.Payload;
    }
}

TEST(SendRequest, IdIsEchoedWheneverItCanBeRead)
{
    // The id is kept even when the timings are refused ([0] is zero, [] is empty). Only JSON that
    // cannot be parsed leaves Id null.
    EXPECT_EQ(ReadSendRequest(R"({"id":"k7","timings":[0]})").Id, QJsonValue(QStringLiteral("k7")));
    EXPECT_EQ(ReadSendRequest(R"({"id":12,"timings":[]})").Id, QJsonValue(12));
    EXPECT_TRUE(ReadSendRequest(R"({"id":12,)").Id.isNull());
    // A null id still produces an object, with "id" set to null, "error" set to "busy" for
    // TRequestError::Busy, and "ok" false. The default true passed to toBool makes a missing "ok"
    // key fail the check.
    const QJsonObject result = QJsonDocument::fromJson(ResultPayload(QJsonValue::Null, TRequestError::Busy, QStringLiteral("m"))).object();
    EXPECT_TRUE(result.value(QStringLiteral("id")).isNull());
    EXPECT_EQ(result.value(QStringLiteral("error")).toString(), QStringLiteral("busy"));
    EXPECT_FALSE(result.value(QStringLiteral("ok")).toBool(true));
}

TEST(SendRequest, OversizedPayloadIsRefusedUnread)
{
    // The payload grows nine bytes at a time until it passes MaxRequestBytes, then the array is
    // closed so it stays valid JSON. Size alone must cause the refusal, before any parsing, so
    // even the id stays unread.
    QByteArray big = R"({"id":5,"timings":[)";
    while (big.size() <= MaxRequestBytes)
        big += "560,-560,";
    big += "560]}";
    const TSendRequest r = ReadSendRequest(big);
    EXPECT_FALSE(r.Ok());
    EXPECT_TRUE(r.Error.contains(QStringLiteral("over the limit")));
    EXPECT_TRUE(r.Id.isNull());
}

TEST(SendRequest, AtMostTwoThousandTimings)
{
    // Exactly MaxRequestTimings timings are accepted and one more is refused. The values alternate
    // between +500 and -500, so only the count can decide.
    for (int n : {MaxRequestTimings, MaxRequestTimings + 1}) {
        QJsonArray timings;
        for (int i = 0; i < n; ++i)
            timings.append(i % 2 == 0 ? 500 : -500);
        const TSendRequest r = ReadSendRequest(QJsonDocument(QJsonObject{{QStringLiteral("timings"), timings}}).toJson());
        EXPECT_EQ(r.Ok(), n == MaxRequestTimings) << n;
    }
}

TEST(LearnRequest, Verdicts)
{
    struct TCase {
        const char *Payload;
        bool Ok;
    };
    // An empty object is a valid learn request that uses the defaults. "save" must be a non-empty
    // string, and "remote" without "save" is refused. A timeout of 0 or 301 is refused, as is one
    // given as a string, and an empty body or JSON null is refused too.
    const TCase cases[] = {
        {"{}", true},
        {R"({"save":"tv-power","remote":"tv","id":"l1","timeout":20})", true},
        {R"({"save":""})", false},
        {R"({"save":5})", false},
        {R"({"remote":"tv"})", false},
        {R"({"timeout":0})", false},
        {R"({"timeout":301})", false},
        {R"({"timeout":"10"})", false},
        {"", false},
        {"null", false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ReadLearnRequest(QByteArray(c.Payload)).Ok(), c.Ok) << c.Payload;
    EXPECT_EQ(ReadLearnRequest(R"({"timeout":20})").TimeoutS, 20);
    // When no timeout is given, the request uses DefaultLearnTimeoutS.
    EXPECT_EQ(ReadLearnRequest("{}").TimeoutS, DefaultLearnTimeoutS);
}

TEST(LearnedPayload, SignedTimingsProtocolAndReply)
{
    const TSendRequest nec = ReadSendRequest(R"({"protocol":"NEC","address":4,"command":8})");
    // A NEC code built by the send reader, so LearnedPayload can recognise the protocol;
    // ModuleReply is set by hand.
    TIrCode code = nec.Code;
    code.ModuleReply = QByteArray("\xFF\x01\x00\xFD\x38\x16", 6);
    const QJsonObject learned = QJsonDocument::fromJson(LearnedPayload(code)).object();
    const QJsonArray timings = learned.value(QStringLiteral("timings")).toArray();
    ASSERT_EQ(timings.size(), 67);
    // The signs come back in the output: marks are positive and spaces negative, the reverse of
    // what reading a send request does.
    EXPECT_GT(timings[0].toInt(), 0);
    EXPECT_LT(timings[1].toInt(), 0);
    EXPECT_EQ(learned.value(QStringLiteral("protocol")).toString(), QStringLiteral("NEC"));
    EXPECT_EQ(learned.value(QStringLiteral("address")).toInt(), 4);
    EXPECT_EQ(learned.value(QStringLiteral("command")).toInt(), 8);
    // The module's reply is written as upper-case hex pairs separated by single spaces.
    EXPECT_EQ(learned.value(QStringLiteral("reply")).toString(), QStringLiteral("FF 01 00 FD 38 16"));
    const QJsonObject unknown = QJsonDocument::fromJson(LearnedPayload(TIrCode{{700, 300, 700}, 0, {}})).object();
    // An unrecognised code keeps the "protocol" key with a null value; it is not left out.
    EXPECT_TRUE(unknown.value(QStringLiteral("protocol")).isNull());
}

TEST(LearnedPayload, ModulationIsTheKnownCarrierOrLeftOut)
{
    struct TCase {
        const char *Name;
        QByteArray Request; // the code, as a send request gives it
        int CarrierHz;      // as the module reported it
        QJsonValue Modulation;
    };
    // The carrier stored in the code wins. Without one, a recognised protocol's own carrier is
    // used. Otherwise the "modulation" key is left out entirely (Undefined), unlike "protocol",
    // which is set to null.
    const TCase cases[] = {
        {"NEC learned without a carrier: NEC's own", R"({"protocol":"NEC","address":4,"command":8})", 0, 38000},
        {"RC5 learned without a carrier: RC5's own", R"({"protocol":"RC5","address":1,"command":12})", 0, 36000},
        {"a carrier the code carries wins", R"({"protocol":"NEC","address":4,"command":8})", 40000, 40000},
        {"unidentified and no carrier: left out", R"({"timings":[700,-300,700]})", 0, QJsonValue::Undefined},
    };
    for (const TCase &c : cases) {
        TIrCode code = ReadSendRequest(c.Request).Code;
        // Overwrites the carrier with the value the module is supposed to have reported.
        code.CarrierHz = c.CarrierHz;
        const QJsonObject learned = QJsonDocument::fromJson(LearnedPayload(code)).object();
        EXPECT_EQ(learned.value(QStringLiteral("modulation")), c.Modulation) << c.Name;
    }
}

// The timing rules, stated apart from the reader: integers, non-zero, at most 10 s, a mark first
// and alternating, at most 2000 of them.
bool timingsValid(const std::vector<double> &timings)
{
    // An empty list, or more than MaxRequestTimings entries, is invalid before any single value is
    // looked at.
    if (timings.empty() || timings.size() > static_cast<size_t>(MaxRequestTimings))
        return false;
    for (size_t i = 0; i < timings.size(); ++i) {
        const double t = timings[i];
        // A value is whole if casting it to long long and back leaves it unchanged, so 4500.25
        // fails. Zero fails, and so does anything beyond MaxRequestTimingUs in either direction.
        if (t != static_cast<double>(static_cast<long long>(t)) || t == 0 || t > MaxRequestTimingUs || t < -MaxRequestTimingUs)
            return false;
        // Even positions (0, 2, …) must hold marks (positive values) and odd positions spaces
        // (negative values).
        if ((t > 0) != (i % 2 == 0))
            return false;
    }
    return true;
}

TEST(SendRequestProperty, RandomTimingsAreJudgedByTheRules)
{
    // A fixed seed makes every run draw the same payloads, so a failure can be reproduced.
    std::mt19937 random(20261211);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> magnitude(1, 60000);
    std::uniform_int_distribution<int> fault(0, 30);
    for (int round = 0; round < 3000; ++round) {
        // When the first length draw is 40, the length becomes MaxRequestTimings, or one more when
        // the fault draw is odd. Otherwise a second, fresh draw gives a length from 0 to 40.
        std::vector<double> timings(length(random) == 40 ? MaxRequestTimings + fault(random) % 2 : length(random));
        for (size_t i = 0; i < timings.size(); ++i) {
            double t = magnitude(random) * (i % 2 == 0 ? 1.0 : -1.0);
            // Each of the four faults has a 1-in-31 chance per value: zero, the wrong sign, a
            // fraction, or a size at the limit.
            switch (fault(random)) {
            case 0: t = 0; break;
            case 1: t = -t; break;
            case 2: t += 0.25; break;
            // magnitude % 2 adds either 0 or 1, so the value is exactly MaxRequestTimingUs (still
            // valid) or one past it (invalid).
            case 3: t = (i % 2 == 0 ? 1.0 : -1.0) * (MaxRequestTimingUs + magnitude(random) % 2); break;
            default: break;
            }
            timings[i] = t;
        }
        QJsonArray array;
        for (double t : timings)
            array.append(t);
        const QByteArray payload =
            QJsonDocument(QJsonObject{{QStringLiteral("timings"), array}, {QStringLiteral("id"), round}}).toJson();
        const TSendRequest r = ReadSendRequest(payload);
        // ASSERT stops at the first disagreement. Only the first 400 bytes of the payload are
        // printed, to keep the output short.
        ASSERT_EQ(r.Ok(), timingsValid(timings)) << payload.left(400).toStdString() << " -> " << r.Error.toStdString();
        // The id is echoed back whatever the verdict on the timings.
        EXPECT_EQ(r.Id, QJsonValue(round));
        if (r.Ok()) {
            ASSERT_EQ(r.Code.DurationsUs.size(), timings.size());
            // The stored durations are the absolute values of the timings that were given.
            for (size_t i = 0; i < timings.size(); ++i)
                EXPECT_EQ(r.Code.DurationsUs[i], static_cast<int>(std::abs(timings[i])));
        }
    }
}

TEST(SendRequestProperty, RandomBytesGetAnAnswerWithAReason)
{
    std::mt19937 random(7);
    // The alphabet holds JSON punctuation, digits and the letters of the key words, so random
    // strings sometimes parse, and sometimes even as objects.
    const QByteArray alphabet = R"({}[]":,-0123456789.eE timingsprontocodeid truefalsenull)";
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> length(0, 80);
    for (int round = 0; round < 5000; ++round) {
        QByteArray payload;
        for (int n = length(random); n > 0; --n)
            payload.append(alphabet[pick(random)]);
        const TSendRequest send = ReadSendRequest(payload);
        const TLearnRequest learn = ReadLearnRequest(payload);
        // A refusal always says why; a result can always be published for it.
        EXPECT_TRUE(send.Ok() || !send.Error.isEmpty());
        EXPECT_TRUE(learn.Ok() || !learn.Error.isEmpty());
        // Even for nonsense input, the refusal can still be published as a JSON object using
        // whatever id was read.
        EXPECT_TRUE(QJsonDocument::fromJson(ResultPayload(send.Id, TRequestError::BadRequest, send.Error)).isObject());
    }
}

} // namespace
