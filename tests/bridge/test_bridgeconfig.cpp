// The bridge's command line and configuration file: every fault named by its line, module names.
#include "bridge/bridgeconfig.h"
#include "tests/bridge/bridgerig.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Fixture giving each test its own temporary folder, so the config and password files one test
// writes are never seen by another.
class BridgeConfigFile : public testing::Test {
protected:
    // Writes text to a file called name inside the fixture's folder and returns its full path,
    // which the tests then put into a config or pass after --config.
    QString write(const QString &name, const QByteArray &text) { return testsupport::WriteTestFile(dir_, name, text); }
    QTemporaryDir dir_;
};

TEST_F(BridgeConfigFile, GoodFileGivesModulesAndSettings)
{
    // The password is kept in a file of its own. The config refers to that file by the path write
    // returned, so it must be written first.
    const QString password = write(QStringLiteral("pw"), "secret\n");
    const QString config = write(QStringLiteral("bridge.conf"),
                                 "# comment\n"
                                 "broker = mqtts://broker.example:8883\n"
                                 "id = hall\n"
                                 "listen = off\n"
                                 "module = 10.0.0.9:5000\n"
                                 "user = bridge\n"
                                 "password-file = " + password.toUtf8() + "\n"
                                 "[module living-room]\n"
                                 "dial = 10.0.0.7:5000   # the TV corner\n"
                                 "codes = tv-power, tv-mute\n");
    // The first list entry takes the place of the program name, as argv[0] would; the options are
    // read only from the entries after it.
    const TBridgeSetup setup = ReadBridgeSetup({QStringLiteral("irtool-bridge"), QStringLiteral("--config"), config});
    ASSERT_TRUE(setup.Faults.isEmpty()) << setup.Faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(setup.Config.Id, QStringLiteral("hall"));
    // "listen = off" is read as -1, so the bridge does not listen at all.
    EXPECT_EQ(setup.Config.Listen, -1);
    // Two modules: the bare "module = HOST:PORT" line before any section is the first, and the
    // [module living-room] section is the second. The "# the TV corner" after the dial address
    // raises no fault, and "codes" is split at its commas with the spaces trimmed.
    ASSERT_EQ(setup.Config.Modules.size(), 2u);
    EXPECT_EQ(setup.Config.Modules[1].Name, QStringLiteral("living-room"));
    EXPECT_EQ(setup.Config.Modules[1].Codes, (QStringList{QStringLiteral("tv-power"), QStringLiteral("tv-mute")}));
}

TEST_F(BridgeConfigFile, EveryFaultIsNamedByItsLine)
{
    // The number after each line is its line in the file; faults are expected to carry it as
    // "path:line:".
    const QString config = write(QStringLiteral("bridge.conf"),
                                 "id = hall/2\n"                  // 1
                                 "broker = http://x\n"            // 2
                                 "listen = 70000\n"               // 3
                                 "password = hunter2\n"           // 4
                                 "colour = blue\n"                // 5
                                 "just words\n"                   // 6
                                 "[module kitchen]\n"             // 7
                                 "address = 10.0.0.300\n"         // 8
                                 "[module a/b]\n"                 // 9
                                 "[module bath]\n"                // 10
                                 "address = 10.0.0.4\n"           // 11
                                 "dial = 10.0.0.4:5000\n"         // 12
                                 "[module bath]\n"                // 13
                                 "dial = 10.0.0.5:5000\n");       // 14
    const TBridgeSetup setup = ReadBridgeSetup({QStringLiteral("irtool-bridge"), QStringLiteral("--config"), config});
    const QString all = setup.Faults.join(QLatin1Char('\n'));
    for (int line : {1, 2, 3, 4, 5, 6, 8, 9, 10, 13})
        EXPECT_TRUE(all.contains(QStringLiteral("%1:%2:").arg(config).arg(line))) << "line " << line << "\n" << all.toStdString();
    // A password written straight into the config must be refused without its value appearing in
    // any fault message.
    EXPECT_FALSE(all.contains(QStringLiteral("hunter2")));
}

TEST_F(BridgeConfigFile, CheckFindsMissingFilesAndCodes)
{
    // The library file exists and can be read but is empty, so the den module's "fan" code cannot
    // be found in it.
    const QString library = write(QStringLiteral("codes.txt"), "");
    const QString config = write(QStringLiteral("bridge.conf"),
                                 "id = hall\n"
                                 "library = " + library.toUtf8() + "\n"
                                 "user = u\n"
                                 "password-file = /nonexistent/pw\n"
                                 "state-dir = /nonexistent/state\n"
                                 "[module den]\n"
                                 "address = 10.0.0.4\n"
                                 "codes = fan\n");
    TBridgeSetup setup = ReadBridgeSetup({QStringLiteral("irtool-bridge"), QStringLiteral("--config"), config});
    // CheckBridgeFiles runs on the setup that ReadBridgeSetup returned and adds its findings to
    // the same Faults list, so it comes second.
    CheckBridgeFiles(setup);
    const QString all = setup.Faults.join(QLatin1Char('\n'));
    // A file that cannot be found is named only by its path, with no config line number before it.
    EXPECT_TRUE(all.contains(QStringLiteral("/nonexistent/pw: cannot be read"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("%1:6: code \"fan\"").arg(config))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("/nonexistent/state: the state folder"))) << all.toStdString();
}

TEST(BridgeCommandLine, Faults)
{
    // One command line per case. Fault is a piece of the expected message; a null Fault means the
    // arguments must raise no fault at all.
    struct TCase {
        QStringList Arguments;
        const char *Fault; // nullptr: accepted
    };
    // The accepted and refused values mark the limits. "3.1.1" is accepted for --mqtt but "3" is
    // not. --max-request-age accepts 3600 but refuses 3601 and -1, so its range is 0 to 3600
    // inclusive. A user or password inside the broker URL is refused just like --password.
    const TCase cases[] = {
        {{QStringLiteral("--id"), QStringLiteral("hall"), QStringLiteral("--module"), QStringLiteral("10.0.0.2:5000")}, nullptr},
        {{QStringLiteral("--listen"), QStringLiteral("6000")}, "needs an id"},
        {{QStringLiteral("--id"), QStringLiteral("hall"), QStringLiteral("--password"), QStringLiteral("x")}, "never given on the command line"},
        {{QStringLiteral("--id"), QStringLiteral("hall"), QStringLiteral("--module"), QStringLiteral("10.0.0.2")}, "HOST:PORT"},
        {{QStringLiteral("--id"), QStringLiteral("hall"), QStringLiteral("--broker"), QStringLiteral("mqtt://u:p@h")}, "no user or password"},
        {{QStringLiteral("--id"), QStringLiteral("hall"), QStringLiteral("--frobnicate"), QStringLiteral("1")}, "unknown option"},
        {{QStringLiteral("--id"), QStringLiteral("hall"), QStringLiteral("--module"), QStringLiteral("10.0.0.2:5000"),
          QStringLiteral("--module"), QStringLiteral("10.0.0.2:5000")}, "defined twice"},
        {{QStringLiteral("--id")}, "value is missing"},
        {{QStringLiteral("--id"), QStringLiteral("hall"), QStringLiteral("--mqtt"), QStringLiteral("3.1.1"), QStringLiteral("--max-request-age"),
          QStringLiteral("3600")}, nullptr},
        {{QStringLiteral("--id"), QStringLiteral("hall"), QStringLiteral("--mqtt"), QStringLiteral("3")}, "mqtt wants 5 or 3.1.1"},
        {{QStringLiteral("--id"), QStringLiteral("hall"), QStringLiteral("--max-request-age"), QStringLiteral("3601")}, "from 0 to 3600"},
        {{QStringLiteral("--id"), QStringLiteral("hall"), QStringLiteral("--max-request-age"), QStringLiteral("-1")}, "from 0 to 3600"},
    };
    for (const TCase &c : cases) {
        // The program name goes first here too, because ReadBridgeSetup reads options only from
        // the second entry onward.
        const TBridgeSetup setup = ReadBridgeSetup(QStringList{QStringLiteral("irtool-bridge")} + c.Arguments);
        const QString all = setup.Faults.join(QLatin1Char('\n'));
        // For a refused case the expected text only has to appear somewhere in the faults; other
        // faults may come with it.
        if (!c.Fault)
            EXPECT_TRUE(all.isEmpty()) << all.toStdString();
        else
            EXPECT_TRUE(all.contains(QString::fromUtf8(c.Fault))) << c.Arguments.join(' ').toStdString() << ": " << all.toStdString();
    }
}

TEST(ModuleIds, AddressesBecomeTopicSafeNames)
{
    EXPECT_EQ(ModuleIdForAddress(QStringLiteral("192.168.0.7")), QStringLiteral("192-168-0-7"));
    EXPECT_EQ(ModuleIdForAddress(QStringLiteral("::ffff:192.168.0.7")), QStringLiteral("192-168-0-7"));
    EXPECT_EQ(ModuleIdForDial(QStringLiteral("192.168.0.7"), 5000), QStringLiteral("192-168-0-7-5000"));
}

} // namespace
