// Every protocol of the table, rendered with random parameters and learned as a module learns it,
// is decoded to parameters that render the same signal.
#include "core/irp/irpdecode.h"
#include "core/irp/protocoltable.h"

#include "signal.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr unsigned Seed = 20261211;
constexpr int Rounds = 40;

irp::TParameters randomParameters(const irp::TDefinitionTree &tree, std::mt19937 &random)
{
    irp::TParameters p;
    for (const irp::TParameterSpec &s : tree.Parameters) {
        if (s.Default && !s.Persistent)
            continue; // its default keeps the frame what the protocol's devices send
        std::uniform_int_distribution<int64_t> value(s.Min, s.Max);
        p[s.Name] = value(random);
    }
    return p;
}

// A module's receiver cannot resolve the few protocols of pulses shorter than its own distortions
// (Barco's 10 µs flashes): those are given to the decoder as rendered.
std::vector<int> asLearned(const std::vector<int> &signal, std::mt19937 &random)
{
    int shortest = 1 << 30;
    for (int d : signal)
        shortest = std::min(shortest, std::abs(d));
    return shortest < 200 ? irptest::Magnitudes(signal) : irptest::AsLearned(signal, random);
}

std::vector<int> intoOneSignal(const irp::TRender &r, int repeats)
{
    std::vector<int> out = r.Intro;
    if (out.empty())
        out = r.Repeat;
    for (int i = 0; i < repeats; ++i)
        irp::AppendSigned(out, r.Repeat);
    irp::AppendSigned(out, r.Ending);
    return out;
}

TEST(Decode, EveryProtocolGivesBackWhatItRendered)
{
    std::mt19937 random(Seed);
    SCOPED_TRACE(testing::Message() << "seed " << Seed);
    for (const irp::TProtocolEntry &e : irp::TProtocolTable::Standard().Entries()) {
        for (int round = 0; round < Rounds; ++round) {
            const irp::TParameters p = randomParameters(*e.Tree, random);
            const auto r = irp::Render(*e.Tree, p);
            ASSERT_TRUE(r.Render) << e.Name.toStdString() << ": " << r.Error.toStdString();
            for (int repeats : {0, 2}) {
                const std::vector<int> learned = asLearned(intoOneSignal(*r.Render, repeats), random);
                const auto decoded = irp::Decode(*e.Tree, learned);
                ASSERT_TRUE(decoded) << e.Name.toStdString() << " " << irp::CallRecordText({&e, p}).toStdString()
                                     << " with " << repeats << " repeats";
                const auto again = irp::Render(*e.Tree, *decoded);
                ASSERT_TRUE(again.Render);
                EXPECT_EQ(again.Render->Intro, r.Render->Intro) << e.Name.toStdString();
                EXPECT_EQ(again.Render->Repeat, r.Render->Repeat) << e.Name.toStdString();
            }
        }
    }
}

// A module's capture ends with the last mark: the final gap is the silence it waits out, so it is
// tried both with and without it.
TEST(Decode, IdentificationNamesAProtocolThatRendersTheSignal)
{
    std::mt19937 random(Seed + 1);
    SCOPED_TRACE(testing::Message() << "seed " << Seed + 1);
    const irp::TProtocolTable &table = irp::TProtocolTable::Standard();
    for (const irp::TProtocolEntry &e : table.Entries()) {
        const irp::TParameters p = randomParameters(*e.Tree, random);
        const auto r = irp::Render(*e.Tree, p);
        ASSERT_TRUE(r.Render);
        const std::vector<int> press = r.Render->OnePress();
        for (bool finalGap : {true, false}) {
            std::vector<int> learned = asLearned(press, random);
            if (!finalGap)
                learned.pop_back();
            const auto call = table.Identify(learned);
            EXPECT_TRUE(call) << e.Name.toStdString() << " " << irp::CallRecordText({&e, p}).toStdString()
                              << (finalGap ? "" : " without its final gap");
            if (!call)
                continue;
            const auto named = irp::Render(*call->Protocol->Tree, call->Parameters);
            ASSERT_TRUE(named.Render);
            EXPECT_TRUE(irp::MatchesRender(*named.Render, irptest::Magnitudes(press)))
                << e.Name.toStdString() << " named " << irp::CallRecordText(*call).toStdString();
        }
    }
}

struct Capture {
    const char *why;
    std::vector<int> durations;
    bool named;
};

// NEC1 D=4 F=8 as learned: header, 32 bits, stop mark, then a repeat frame.
std::vector<int> nec1Learned(int stretch, bool withRepeat)
{
    std::vector<int> d = {9024 + stretch, 4512 - stretch};
    for (int bit : {0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1}) {
        d.push_back(564 + stretch);
        d.push_back((bit ? 1692 : 564) - stretch);
    }
    d.push_back(564 + stretch);
    if (withRepeat) {
        d.insert(d.end(), {39756, 9024 + stretch, 2256 - stretch, 564 + stretch});
    }
    return d;
}

TEST(Decode, TolerancesOfALearnedCode)
{
    const auto tree = irp::TProtocolTable::Standard().Find(QStringLiteral("NEC1"));
    ASSERT_NE(tree, nullptr);
    auto cutShort = nec1Learned(0, true);
    cutShort.resize(cutShort.size() - 2);
    auto garbageAfter = nec1Learned(0, false);
    garbageAfter.insert(garbageAfter.end(), {40000, 300, 300, 300});
    auto wrongInverse = nec1Learned(0, false);
    wrongInverse[2 + 2 * 24 + 1] = 564; // the inverted command's first bit no longer inverts it
    const Capture cases[] = {
        {"exact, final gap missing", nec1Learned(0, false), true},
        {"marks lengthened by 200 µs", nec1Learned(200, false), true},
        {"with its repeat frame", nec1Learned(0, true), true},
        {"repeat frame cut short", cutShort, true},
        {"something else after the frame", garbageAfter, false},
        {"command and its inverse disagree", wrongInverse, false},
    };
    for (const Capture &c : cases) {
        const auto p = irp::Decode(*tree->Tree, c.durations);
        EXPECT_EQ(p.has_value(), c.named) << c.why;
        if (p && c.named) {
            EXPECT_EQ(p->at("D"), 4) << c.why;
            EXPECT_EQ(p->at("F"), 8) << c.why;
        }
    }
}

} // namespace
