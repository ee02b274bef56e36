// The commands that keep, name and convert codes, as a process: learn into a library and a file,
// send from the library, identify and convert through every format, learn a whole remote.
#include "cliprocess.h"

#include "core/protocols/protocols.h"
#include "tools/simulator/moduleframes.h"
#include "tools/simulator/remotecodes.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace clitest;

namespace {

// Writes text to path inside the test's folder. WriteOnly truncates, so a file written again
// (code.raw in the loop below) never keeps a tail from a longer earlier code. The file closes when
// f leaves scope, so the bytes are on disk before a tool process reads them.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Turns durations into the tool's raw text. Even positions are marks and stay positive; odd
// positions are spaces and get a minus sign. For example, {9000, 4500, 560} gives "9000 -4500
// 560\n".
QString rawText(const std::vector<int> &durationsUs)
{
    QStringList parts;
    for (size_t i = 0; i < durationsUs.size(); ++i)
        parts.append(QString::number(i % 2 ? -durationsUs[i] : durationsUs[i]));
    return parts.join(' ') + '\n';
}

// Each test gets a new temporary folder, removed when the test ends. path() places a file name
// inside it.
class CliCodes : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};

TEST_F(CliCodes, ALearnedCodeIsSavedNamedAndSentFromTheLibrary)
{
    // --port 0 lets the system pick the port, which ListeningPort then reads from the simulator's
    // output. --code nec goes with the NEC result the learn below expects.
    TSimulator sim({"--listen", "--bind", "127.0.0.1", "--port", "0", "--code", "nec"});
    const QString module = "127.0.0.1:" + ListeningPort(sim);
    TCliRun learn({"learn", "--module", module, "--save", "power", "--remote", "tv", "--library", path("codes.txt"),
                   "--out", path("power.ir"), "--format", "ir", "--json"});
    // The rest of the test reads the files this run writes, so it stops here if learn failed.
    ASSERT_EQ(learn.Finish(), 0) << qPrintable(learn.Both());
    EXPECT_EQ(learn.Json().value("protocol").toString(), "NEC");
    const QByteArray library = FileContents(path("codes.txt"));
    EXPECT_TRUE(library.contains("code: power")) << library.constData();
    // The space after NEC requires the protocol line to go on past the name, not end at it.
    EXPECT_TRUE(library.contains("protocol: NEC ")) << library.constData();
    EXPECT_TRUE(FileContents(path("power.ir")).startsWith("Filetype: IR signals file"));

    // Sends by name from the library file the learn above wrote, to the same simulator.
    TCliRun send({"send", "--module", module, "--library", path("codes.txt"), "--name", "power", "--json"});
    ASSERT_EQ(send.Finish(), 0) << qPrintable(send.Both());
    // A learned code goes back with the module's own bytes.
    EXPECT_TRUE(sim.Saw(QRegularExpression::escape("<- " + learn.Json().value("reply").toString() + " (code to emit)")));

    // "mute" was never saved, so the lookup must fail with exit code 1 and the "not-found" error.
    TCliRun missing({"send", "--module", module, "--library", path("codes.txt"), "--name", "mute", "--json"});
    EXPECT_EQ(missing.Finish(), 1);
    EXPECT_EQ(missing.Json().value("error").toString(), "not-found");
}

// Codes made by the protocol encoders, written as raw timings, come back named the same through
// identify and through a chain of conversions, blaster formats among them.
TEST_F(CliCodes, EncodedCodesAreIdentifiedAfterEveryConversion)
{
    // Each entry gives the protocol, address and command that the identify checks below compare
    // against.
    const std::vector<TProtocolCode> codes{{"NEC", 0x04, 0x08, 32, {}}, {"SIRC", 0x01, 0x15, 12, {}},
                                           {"RC5", 0x05, 0x20, 13, {}}, {"Samsung32", 0x07, 0x02, 32, {}}};
    for (const TProtocolCode &code : codes) {
        // An empty optional means the encoder could not make timings for the code. The assert
        // stops the test rather than converting nothing.
        const std::optional<TIrCode> encoded = EncodeCode(code);
        ASSERT_TRUE(encoded) << qPrintable(code.Protocol);
        writeFile(path("code.raw"), rawText(encoded->DurationsUs).toUtf8());
        QString input = path("code.raw");
        // The conversions form a chain: each one reads the previous output. A detail lost by any
        // format therefore shows up at every later step, and the chain ends back in raw.
        for (const char *format : {"pronto", "ir", "lirc", "csv", "library", "sendir", "broadlink", "broadlink-hex", "raw"}) {
            const QString output = dir.filePath(QStringLiteral("code.%1").arg(format));
            TCliRun convert({"convert", "--to", format, input, "--out", output, "--json"});
            ASSERT_EQ(convert.Finish(), 0) << format << qPrintable(convert.Both());
            input = output;

            // Identify runs after every step, so a failure is tagged with the format that broke
            // the reading.
            TCliRun identify({"identify", input, "--json"});
            ASSERT_EQ(identify.Finish(), 0) << format << qPrintable(identify.Both());
            const QJsonObject named = identify.Json().value("codes").toArray().first().toObject();
            EXPECT_EQ(named.value("protocol").toString(), code.Protocol) << format << qPrintable(identify.Both());
            EXPECT_EQ(named.value("address").toInteger(), code.Address) << format;
            EXPECT_EQ(named.value("command").toInteger(), code.Command) << format;
        }
    }
}

TEST_F(CliCodes, IdentifyReadsALearnedReplyFromStandardInput)
{
    // The simulator's helpers build the module's learn reply for its NEC code. toHex('
    // ').toUpper() writes it as spaced uppercase hex, for example bytes FF 0C become "FF 0C".
    const QByteArray reply = irsim::DecodedDataReply(irsim::FindRemoteCode("nec")->Durations).toHex(' ').toUpper();
    // A plain QProcess is used here because the tool's standard input has to be written, which
    // TCliRun does not do.
    QProcess identify;
    identify.start(QStringLiteral(IRTOOL_CLI_PATH), {"identify"});
    ASSERT_TRUE(identify.waitForStarted(Patience));
    identify.write(reply + "\n");
    // Closing the write channel gives the tool end of input, so it can finish instead of waiting
    // for more lines.
    identify.closeWriteChannel();
    ASSERT_TRUE(identify.waitForFinished(Patience));
    EXPECT_EQ(identify.exitCode(), 0);
    // Without --json the result is text; note the two spaces between the protocol and "address".
    EXPECT_TRUE(identify.readAllStandardOutput().startsWith("learned: NEC  address 0x"));
}

TEST_F(CliCodes, UnreadableCodeFilesAreBadFiles)
{
    // A Pronto-like file whose second line holds a word that is not hex.
    writeFile(path("bad.txt"), "0000 006D 0002 0000\n0156 00AB ZZZZ 0015\n");
    // A missing file is reported the same way as an unreadable one: exit 1 with "bad-file".
    const QList<QStringList> commands{{"identify", path("bad.txt")},
                                      {"identify", path("missing.txt")},
                                      {"convert", "--to", "raw", path("bad.txt"), "--out", path("x.raw")}};
    for (const QStringList &command : commands) {
        TCliRun run(command + QStringList{"--json"});
        EXPECT_EQ(run.Finish(), 1) << qPrintable(command.join(' ')) << qPrintable(run.Both());
        EXPECT_EQ(run.Json().value("error").toString(), "bad-file") << qPrintable(run.Both());
    }
    // The failed convert must not leave a partial output file behind.
    EXPECT_FALSE(QFile::exists(path("x.raw")));
}

// A signal file with one record that can be taken and one that cannot: every command says what
// it left out, on standard error and in the JSON's "refused"; with nothing taken it fails with the
// reasons.
TEST_F(CliCodes, RecordsLeftOutAreNamedWithTheirReason)
{
    const QByteArray head = "Filetype: IR signals file\nVersion: 1\n";
    const QByteArray taken = "name: Power\ntype: parsed\nprotocol: Kaseikyo\naddress: 80 02 20 00\ncommand: D0 03 00 00\n";
    // An unknown protocol name makes this record one the tool cannot take.
    const QByteArray refused = "name: Vol_up\ntype: parsed\nprotocol: Unknown42\naddress: 07 00 00 00\ncommand: 02 00 00 00\n";
    writeFile(path("some.ir"), head + taken + refused);
    writeFile(path("none.ir"), head + refused);
    const QList<QStringList> partial{{"identify", path("some.ir")},
                                     {"convert", "--to", "raw", path("some.ir"), "--out", path("some.raw")}};
    // Each command runs twice, once as text and once with --json. Both forms must report the
    // refusal while still exiting 0, because one record was taken.
    for (const QStringList &command : partial) {
        TCliRun text(command);
        ASSERT_EQ(text.Finish(), 0) << qPrintable(text.Both());
        EXPECT_TRUE(text.Err.contains("not taken: Vol_up: ")) << qPrintable(text.Both());
        EXPECT_TRUE(text.Err.contains("Unknown42")) << qPrintable(text.Both());

        TCliRun json(command + QStringList{"--json"});
        ASSERT_EQ(json.Finish(), 0) << qPrintable(json.Both());
        // Exactly one entry, naming the refused record and carrying its reason.
        const QJsonArray list = json.Json().value("refused").toArray();
        ASSERT_EQ(list.size(), 1) << qPrintable(json.Both());
        EXPECT_EQ(list[0].toObject().value("name").toString(), "Vol_up");
        EXPECT_TRUE(list[0].toObject().value("reason").toString().contains("Unknown42"));
    }
    TCliRun identify({"identify", path("some.ir"), "--json"});
    ASSERT_EQ(identify.Finish(), 0);
    const QJsonObject power = identify.Json().value("codes").toArray().first().toObject();
    EXPECT_EQ(power.value("protocol").toString(), "Kaseikyo");
    // Read least significant byte first, the address bytes 80 02 20 00 give 0x00200280. The
    // command bytes D0 03 00 00 give 0x3D0 in the same way.
    EXPECT_EQ(power.value("address").toInteger(), 0x200280);
    EXPECT_EQ(power.value("command").toInteger(), 0x3D0);

    // With every record refused the command fails, still lists what it refused, and writes no
    // output file.
    TCliRun none({"convert", "--to", "raw", path("none.ir"), "--out", path("none.raw"), "--json"});
    EXPECT_EQ(none.Finish(), 1) << qPrintable(none.Both());
    EXPECT_EQ(none.Json().value("error").toString(), "bad-file");
    EXPECT_TRUE(none.Json().value("message").toString().contains("Unknown42")) << qPrintable(none.Both());
    EXPECT_EQ(none.Json().value("refused").toArray().size(), 1);
    EXPECT_FALSE(QFile::exists(path("none.raw")));
}

TEST_F(CliCodes, LearnRemoteLearnsEveryButtonIntoOneFile)
{
    TSimulator sim({"--listen", "--bind", "127.0.0.1", "--port", "0"});
    // One learn-remote run takes three button names. Every learned code goes into the one --out
    // file, under remote "tv".
    TCliRun run({"learn-remote", "--module", "127.0.0.1:" + ListeningPort(sim), "--out", path("tv.conf"), "--remote", "tv",
                 "power", "vol+", "mute", "--json"});
    ASSERT_EQ(run.Finish(), 0) << qPrintable(run.Both());
    EXPECT_EQ(run.Json().value("learned").toArray(), QJsonArray({"power", "vol+", "mute"}));
    const QByteArray conf = FileContents(path("tv.conf"));
    // The two spaces in "name  tv" are matched literally: the remote's line is spaced differently
    // from the buttons' lines.
    for (const char *name : {"name  tv", "name power", "name vol+", "name mute"})
        EXPECT_TRUE(conf.contains(name)) << name << conf.constData();
    // The prompt counts buttons as index/total, so the last of three reads [3/3].
    EXPECT_TRUE(run.Err.contains("[3/3] mute: press the button")) << run.Err.constData();
}

TEST_F(CliCodes, LearnRemoteSkipsOnEnterAndStopsOnQ)
{
    // The simulator runs with --silent. The test plays the user, answering each prompt through the
    // tool's standard input.
    TSimulator sim({"--listen", "--bind", "127.0.0.1", "--port", "0", "--silent"});
    QProcess run;
    QByteArray err;
    // Prompts arrive on standard error and are gathered as they come. Each write below waits until
    // its prompt has appeared, so the input lands at the prompt it is meant for.
    QObject::connect(&run, &QProcess::readyReadStandardError, [&] { err += run.readAllStandardError(); });
    run.start(QStringLiteral(IRTOOL_CLI_PATH), {"learn-remote", "--module", "127.0.0.1:" + ListeningPort(sim), "--library",
                                                path("lib.txt"), "a", "b", "c", "--json"});
    ASSERT_TRUE(run.waitForStarted(Patience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return err.contains("[1/3] a:"); }, Patience)) << err.constData();
    // An empty line at the first prompt skips "a".
    run.write("\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return err.contains("[2/3] b:"); }, Patience)) << err.constData();
    // "q" at the second prompt stops the run. Exit code 0 and "stopped" are expected, with "b"
    // neither learned nor skipped.
    run.write("q\n");
    ASSERT_TRUE(run.waitForFinished(Patience)) << err.constData();
    EXPECT_EQ(run.exitCode(), 0) << err.constData();
    const QJsonObject json = QJsonDocument::fromJson(run.readAllStandardOutput()).object();
    EXPECT_EQ(json.value("skipped").toArray(), QJsonArray({"a"}));
    EXPECT_EQ(json.value("learned").toArray(), QJsonArray());
    EXPECT_EQ(json.value("stopped").toBool(), true);
    EXPECT_FALSE(err.contains("[3/3]"));
}

TEST_F(CliCodes, LearnRemoteInterruptedKeepsWhatWasLearned)
{
    // A module that answers the first learn command only.
    const QByteArray reply = irsim::DecodedDataReply(irsim::FindRemoteCode("rc5")->Durations);
    // reply and learns are declared before peer, so they are still alive while peer's answer
    // callback can run.
    int learns = 0;
    // The && only counts commands ending with the four bytes checked. Only the first such command
    // gets the reply; any later one gets nothing, so the tool is left waiting at "two".
    TPeerModule peer([&](const QByteArray &command) { return command.endsWith(QByteArray("\xFF\x00\x00\xFE", 4)) && ++learns == 1 ? reply : QByteArray(); });
    QProcess run;
    QByteArray err;
    QObject::connect(&run, &QProcess::readyReadStandardError, [&] { err += run.readAllStandardError(); });
    run.start(QStringLiteral(IRTOOL_CLI_PATH), {"learn-remote", "--module", peer.Address(), "--out", path("r.ir"),
                                                "--format", "ir", "one", "two", "--json"});
    ASSERT_TRUE(run.waitForStarted(Patience));
    // The prompt for the second button shows that "one" was already learned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return err.contains("[2/2] two:"); }, Patience)) << err.constData();
    run.terminate(); // the same request as Ctrl-C
    ASSERT_TRUE(run.waitForFinished(Patience)) << err.constData();
    const QJsonObject json = QJsonDocument::fromJson(run.readAllStandardOutput()).object();
    // An interrupted run exits 1 with "interrupted". The codes learned so far are still written:
    // "one" is in the file and "two" is not.
    EXPECT_EQ(run.exitCode(), 1) << err.constData();
    EXPECT_EQ(json.value("error").toString(), "interrupted");
    EXPECT_TRUE(json.value("message").toString().contains("the 1 learned code(s) are in")) << qPrintable(json.value("message").toString());
    const QByteArray file = FileContents(path("r.ir"));
    EXPECT_TRUE(file.contains("name: one")) << file.constData();
    EXPECT_FALSE(file.contains("name: two")) << file.constData();
}

} // namespace
