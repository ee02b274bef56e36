// The modules a bridge remembers across restarts, in its state folder.
#include "bridge/seenmodules.h"
#include "tests/bridge/bridgerig.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SeenModules, WrittenIdsAreReadBackAndAForeignLineIsIgnored)
{
    QTemporaryDir dir;
    // A folder with no modules file gives no ids and no error.
    EXPECT_TRUE(ReadSeenModules(dir.path()).Ids.isEmpty());
    EXPECT_TRUE(ReadSeenModules(dir.path()).Error.isEmpty());
    const QStringList ids{QStringLiteral("192-168-0-7"), QStringLiteral("living-room")};
    // An empty string means the write succeeded.
    ASSERT_EQ(WriteSeenModules(dir.path(), ids), QString());
    EXPECT_EQ(ReadSeenModules(dir.path()).Ids, ids);

    // Overwrites the "modules" file. Blank lines and lines that are not valid topic names are
    // skipped, surrounding spaces are trimmed, and a repeated id is kept only once, at its first
    // position.
    testsupport::WriteTestFile(dir, QStringLiteral("modules"), "tv\n\nnot/a topic\ntv\n  fan  \n");
    EXPECT_EQ(ReadSeenModules(dir.path()).Ids, (QStringList{QStringLiteral("tv"), QStringLiteral("fan")}));
}

TEST(SeenModules, AFolderThatCannotBeWrittenIsNamed)
{
    // The error message names the folder that could not be written.
    EXPECT_TRUE(WriteSeenModules(QStringLiteral("/nonexistent/state"), {QStringLiteral("tv")}).contains(QStringLiteral("/nonexistent/state")));
}

} // namespace
