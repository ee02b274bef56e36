// The table's file format: names and aliases, a user's file over the compiled-in table, and a
// faulty line reported by its number while the others still count.
#include "core/irp/protocoltable.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The built-in text gives NEC1 the alias NEC. The user's text holds a comment line, a nec1 line
// whose name differs only in case, a line without its closing parenthesis, and a new entry with an
// alias. One merge therefore covers replacement, addition and fault reporting together.
TEST(Table, UsersFileReplacesAddsAndReportsFaultsByLine)
{
    QStringList faults;
    irp::TProtocolTable table = irp::TProtocolTable::FromText(
        "NEC1, NEC: {38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,1,^108m)[D:0..255,S:0..255=255-D,F:0..255]\n"
        "Mine: {38k,500}<1,-1|1,-2>(8,-4,D:8,1,^50m)[D:0..255]\n",
        QStringLiteral("builtin"), &faults);
    ASSERT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    const irp::TProtocolTable user = irp::TProtocolTable::FromText(
        "# my own\n"
        "nec1: {38k,560}<1,-1|1,-3>(16,-8,D:8,F:8,1,^100m)[D:0..255,F:0..255]\n"
        "Broken: {38k,500}<1,-1|1,-2>(8,-4,D:8,1,^50m\n"
        "Extra, X2: {38k,500}<1,-1|1,-2>(4,-4,D:8,1,^50m)[D:0..255]\n",
        QStringLiteral("/home/u/.local/share/irtool/protocols.irp"), &faults);
    table.Merge(user);
    ASSERT_EQ(faults.size(), 1);
    // Only the third line fails; the fourth is still read. The expected fault carries the file's
    // path, the line number counted from the text's first line, the entry's name and the character
    // position.
    EXPECT_EQ(faults[0].toStdString(), "/home/u/.local/share/irtool/protocols.irp 第 3 行：Broken：第 37 个字符处应为 “)”");
    // Three entries: nec1 in NEC1's slot, then Mine, then Extra appended at the end.
    ASSERT_EQ(table.Entries().size(), 3u);
    EXPECT_EQ(table.Entries()[0].Name, QStringLiteral("nec1")); // replaced in place, keeping its preference
    // Lookup by alias ignores case, so x2 finds Extra, the last entry.
    EXPECT_EQ(table.Find(QStringLiteral("x2")), &table.Entries()[2]);
    EXPECT_EQ(table.Find(QStringLiteral("NEC")), nullptr); // the user's line took the old names' place
    // An unknown name gives a result whose Error text names the protocol that was asked for.
    EXPECT_EQ(table.Render(QStringLiteral("nope"), {}).Error.toStdString(), "没有名为 nope 的协议");
}

TEST(Table, UsersFileLivesInTheDataFolder)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    // The path is the XDG data folder followed by the application's folder and the file name.
    EXPECT_EQ(irp::TProtocolTable::UserFilePath(), home.path() + QStringLiteral("/irtool/protocols.irp"));
}

TEST(Table, CompiledInTableReadsWithoutFault)
{
    const irp::TProtocolTable &table = irp::TProtocolTable::Standard();
    EXPECT_TRUE(table.Faults().isEmpty()) << table.Faults().join('\n').toStdString();
    EXPECT_NE(table.Find(QStringLiteral("nec1")), nullptr);
}

TEST(Table, CallTextLeavesDefaultsOut)
{
    const irp::TProtocolEntry *nec1 = irp::TProtocolTable::Standard().Find(QStringLiteral("NEC1"));
    ASSERT_NE(nec1, nullptr);
    // For D=4, S=255-D makes the default 251, so CallText drops it and writes F in hex.
    // CallRecordText keeps every parameter in decimal, including S=7, which is not the default.
    EXPECT_EQ(irp::CallText({nec1, {{"D", 4}, {"S", 251}, {"F", 30}}}), QStringLiteral("NEC1 D=4 F=0x1E"));
    EXPECT_EQ(irp::CallRecordText({nec1, {{"D", 4}, {"S", 7}, {"F", 30}}}), QStringLiteral("NEC1 D=4 S=7 F=30"));
}

} // namespace
