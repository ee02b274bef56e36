// Definitions the parser must refuse, each with the place and what was expected there, and the
// forms of the notation it must read.
#include "core/irp/irpparser.h"

#include <gtest/gtest.h>

namespace {

struct BadDefinition {
    const char *why;
    const char *irp;
    // Positions count characters from 1; an unclosed stream of 30 characters fails at 31, one past
    // its end.
    int position;
    const char *message;
};

// The bitspec with three symbols is refused at 10, the '<' right after the nine-character general
// part.
const BadDefinition BadDefinitions[] = {
    {"no general part", "<1,-1|1,-3>(16,-8)", 1, "第 1 个字符处应为 “{”"},
    {"bitspec of three symbols", "{38k,564}<1,-1|1,-3|1,-5>(16,-8)", 10, "第 10 个字符处应为 2、4、8 或 16 个符号的位规格"},
    {"unclosed stream", "{38k,564}<1,-1|1,-3>(16,-8,D:8", 31, "第 31 个字符处应为 “)”"},
    {"field without width", "{38k,564}<1,-1|1,-3>(16,-8,D:)", 30, "第 30 个字符处应为 数字、名称或“(”"},
    {"range without ..", "{38k,564}<1,-1|1,-3>(16,-8,D:8)[D:0-255]", 36, "第 36 个字符处应为 “..”"},
    {"text after the parameters", "{38k,564}<1,-1|1,-3>(16,-8,D:8)[D:0..255] x", 43, "第 43 个字符处应为 定义的结尾"},
    {"stray character in a stream", "{38k,564}<1,-1|1,-3>(16,-8,$)", 28, "第 28 个字符处应为 时长、位字段、赋值、流或变体"},
    {"number beyond 64 bits", "{38k,564}<1,-1|1,-3>(16,-8,D:8)[D:0..99999999999999999999]", 38, "第 38 个字符处应为 不超过 64 位的数字"},
};

class ParseRefusal : public testing::TestWithParam<BadDefinition> {};

TEST_P(ParseRefusal, NamesThePlaceAndWhatWasExpected)
{
    // Every refusal must leave no tree, the exact position and the exact message, which repeats
    // the position in words.
    const auto r = irp::ParseIrp(GetParam().irp);
    EXPECT_EQ(r.Tree, nullptr);
    EXPECT_EQ(r.ErrorPosition, GetParam().position);
    EXPECT_EQ(r.Error.toStdString(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Irp, ParseRefusal, testing::ValuesIn(BadDefinitions));

TEST(Parse, DeepNestingIsRefusedNotOverflowed)
{
    std::string irp = "{38k}<1|-1>(";
    // 100000 opening parentheses; the parser has to stop before recursing that deep.
    for (int i = 0; i < 100000; ++i)
        irp += '(';
    const auto r = irp::ParseIrp(irp);
    EXPECT_EQ(r.Tree, nullptr);
    // Only the 64 in the message is checked, not its wording.
    EXPECT_TRUE(r.Error.contains(QStringLiteral("64")));
}

TEST(Parse, ReadsEveryFormOfTheNotation)
{
    const char *forms[] = {
        "{38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,1,^108m,(16,-4,1,^108m)*)[D:0..255,S:0..255=255-D,F:0..255]",
        "{36k,msb,889}<1,-1|-1,1>((1,~F:1:6,T:1,D:5,F:6,^114m)*,T=1-T)[D:0..31,F:0..127,T@:0..1=0]",
        "{38.7k,490}<1,-4.5|1,-9>(18,-9,F:8,D:4,C:4,1,-84,(18,-4.5,1,-178)*){C=-(D+F:4+F:4:4)}[D:0..15,F:0..255]",
        "{57.6k,400}<1,-7|1,-5|1,-3|1,-1>(1,-15,(F:-6),U:5,D:5,1,-15)+[F:0..63,U:0..31,D:0..31]",
        "{38k,136,msb}<210u,-760u|210u,-896u|210u,-1032u|210u,-1168u>([1][2],-12m)2+[D:0..1]",
        "{0k,100,33%,lsb}<1,-1|1,-2>(X=(D**2+#F)%7>>1<<1&3|1^2,(X?4:5):3,((D<3&&F>=2||!D)!=0):1,-1)3[D:0..9=D==1,F:0..3]",
        "{40k,10p}<1,-1|1,-2>(3u,-2p,(D::2):4)[D:0..1]",
    };
    for (const char *f : forms) {
        const auto r = irp::ParseIrp(f);
        EXPECT_NE(r.Tree, nullptr) << f << ": " << r.Error.toStdString();
    }
}

} // namespace
