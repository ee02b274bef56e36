// Renders of known frames, the toggle a press leaves for the next, and parameters refused with
// their names and ranges.
#include "core/irp/irpparser.h"
#include "core/irp/irprender.h"
#include "core/irp/protocoltable.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// S defaults to 255-D, each frame is filled out to 108 ms by ^108m, and the starred group renders
// as the repeat.
const char *Nec1 = "{38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,1,^108m,(16,-4,1,^108m)*)[D:0..255,S:0..255=255-D,F:0..255]";
// Most significant bit first, with bi-phase symbols; T@ marks T as carried to the next press, and
// T=1-T flips it after the frame.
const char *Rc5 = "{36k,msb,889}<1,-1|-1,1>((1,~F:1:6,T:1,D:5,F:6,^114m)*,T=1-T)[D:0..31,F:0..127,T@:0..1=0]";

irp::TRenderResult render(const char *irp, const irp::TParameters &p)
{
    const auto parsed = irp::ParseIrp(irp);
    // EXPECT is used, not ASSERT, since a fatal assertion cannot leave a function that returns a
    // value.
    EXPECT_NE(parsed.Tree, nullptr) << parsed.Error.toStdString();
    return irp::Render(*parsed.Tree, p);
}

TEST(Render, Nec1FrameAndItsRepeat)
{
    // S is left to its default, 255-4 = 251.
    const auto r = render(Nec1, {{"D", 4}, {"F", 8}});
    ASSERT_TRUE(r.Render) << r.Error.toStdString();
    // D=4 has one 1-bit, S=251 and ~F=247 have seven each, and F=8 has one, giving 16 long and 16
    // short bits; 13536 + 54144 + 564 = 68244 µs, and 108000 - 68244 leaves the final gap of
    // 39756.
    const std::vector<int> intro = {9024, -4512, 564, -564, 564, -564, 564, -1692, 564, -564, 564, -564, 564, -564, 564, -564, 564,
                                    -564, 564, -1692, 564, -1692, 564, -564, 564, -1692, 564, -1692, 564, -1692, 564, -1692, 564,
                                    -1692, 564, -564, 564, -564, 564, -564, 564, -1692, 564, -564, 564, -564, 564, -564, 564, -564,
                                    564, -1692, 564, -1692, 564, -1692, 564, -564, 564, -1692, 564, -1692, 564, -1692, 564, -1692,
                                    564, -39756};
    EXPECT_EQ(r.Render->Intro, intro);
    // The repeat frame is 9024 + 2256 + 564 = 11844 µs, so its gap fills out the 108 ms with
    // 96156.
    EXPECT_EQ(r.Render->Repeat, (std::vector<int>{9024, -2256, 564, -96156}));
    EXPECT_TRUE(r.Render->Ending.empty());
    EXPECT_EQ(r.Render->CarrierHz, 38400);
    // One press is the intro alone, without the repeat a held button would add.
    EXPECT_EQ(r.Render->OnePress(), intro);
}

TEST(Render, Rc5ToggleIsSentAndHandedToTheNextPress)
{
    const auto first = render(Rc5, {{"D", 0}, {"F", 1}});
    ASSERT_TRUE(first.Render) << first.Error.toStdString();
    // The whole frame sits inside the starred group, so there is no intro.
    EXPECT_TRUE(first.Render->Intro.empty());
    EXPECT_EQ(first.Render->Repeat, (std::vector<int>{889, -889, 1778, -889, 889, -889, 889, -889, 889, -889, 889, -889, 889, -889,
                                                      889, -889, 889, -889, 889, -889, 889, -889, 889, -1778, 889, -89997}));
    // Only the persistent T is handed on: the first press sent T=0 by default and leaves 1 for the
    // next.
    EXPECT_EQ(first.Next, (irp::TParameters{{"T", 1}}));
    const auto second = render(Rc5, {{"D", 5}, {"F", 65}, {"T", 1}});
    ASSERT_TRUE(second.Render);
    EXPECT_EQ(second.Render->Repeat, (std::vector<int>{1778, -1778, 1778, -889, 889, -1778, 1778, -1778, 1778, -889, 889, -889, 889,
                                                       -889, 889, -889, 889, -1778, 889, -89997}));
    EXPECT_EQ(second.Next, (irp::TParameters{{"T", 0}}));
}

struct BadParameters {
    const char *why;
    irp::TParameters parameters;
    const char *message;
};

// Messages are compared whole; S=300 shows that a parameter with a default is still range-checked
// when given, and the unknown name lists the parameters in definition order.
const BadParameters BadParameterCases[] = {
    {"above its range", {{"D", 256}, {"F", 1}}, "参数 D = 256 超出范围 0..255"},
    {"below its range", {{"D", 1}, {"F", -1}}, "参数 F = -1 超出范围 0..255"},
    {"missing without a default", {{"D", 1}}, "缺少参数 F（0..255）"},
    {"not the protocol's", {{"D", 1}, {"F", 1}, {"X", 1}}, "没有参数 X（参数：D S F）"},
    {"default out of range", {{"D", 1}, {"F", 1}, {"S", 300}}, "参数 S = 300 超出范围 0..255"},
};

TEST(Render, BadParametersAreRefusedByNameAndRange)
{
    for (const BadParameters &c : BadParameterCases) {
        const auto r = render(Nec1, c.parameters);
        EXPECT_FALSE(r.Render) << c.why;
        EXPECT_EQ(r.Error.toStdString(), c.message) << c.why;
    }
}

TEST(Render, RunawayRepetitionIsRefused)
{
    // Four nested repeats of 1000 would make 10^12 pairs; the render must refuse, with 100000 in
    // its message, instead of expanding them.
    const auto r = render("{38k,1}<1,-1|1,-3>(((((1,-1)1000)1000)1000)1000)", {});
    EXPECT_FALSE(r.Render);
    EXPECT_TRUE(r.Error.contains(QStringLiteral("100000")));
}

// tests/irp/renders.txt: "NAME PARAMS | carrier HZ | intro ... | repeat ... | ending ...", worked out by
// hand from each protocol's published timing, against the table's definitions.
std::vector<int> numbers(const std::string &section, const char *word)
{
    // The section's first word must be its label; the numbers after it are read until the text
    // ends.
    std::istringstream in(section);
    std::string w;
    in >> w;
    EXPECT_EQ(w, word) << section;
    std::vector<int> out;
    for (int d; in >> d;)
        out.push_back(d);
    return out;
}

TEST(Render, KnownFramesOfTheTable)
{
    QFile file(QStringLiteral(IRP_TEST_DATA "/renders.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    int cases = 0;
    while (!file.atEnd()) {
        const std::string line = file.readLine().trimmed().toStdString();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> parts;
        std::istringstream in(line);
        for (std::string p; std::getline(in, p, '|');)
            parts.push_back(p);
        // Each case needs all five sections, even an empty ending.
        ASSERT_EQ(parts.size(), 5u) << line;
        std::istringstream head(parts[0]);
        std::string name;
        head >> name;
        irp::TParameters params;
        for (std::string kv; head >> kv;) {
            const auto eq = kv.find('=');
            // Base 0 lets values be written as 0x1E for 30, though a leading 0 makes a value
            // octal: 010 is 8.
            params[kv.substr(0, eq)] = std::stoll(kv.substr(eq + 1), nullptr, 0);
        }
        // The frame is rendered through the standard table by name, so the table's definitions are
        // what is checked.
        const auto r = irp::TProtocolTable::Standard().Render(QString::fromStdString(name), params);
        ASSERT_TRUE(r.Render) << line << ": " << r.Error.toStdString();
        EXPECT_EQ(r.Render->CarrierHz, numbers(parts[1], "carrier").at(0)) << line;
        EXPECT_EQ(r.Render->Intro, numbers(parts[2], "intro")) << line;
        EXPECT_EQ(r.Render->Repeat, numbers(parts[3], "repeat")) << line;
        EXPECT_EQ(r.Render->Ending, numbers(parts[4], "ending")) << line;
        ++cases;
    }
    // Fails if the file held no case, which would otherwise pass with nothing checked.
    EXPECT_GT(cases, 0);
}

} // namespace
