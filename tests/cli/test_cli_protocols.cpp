// Codes typed by protocol and parameters and device database files, through irtool-cli as a
// process: the table's listing, render in every writable format, --protocol for send and convert,
// and the engine's message for a bad parameter.
#include "cliprocess.h"

#include "core/irp/protocoltable.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

using namespace clitest;

namespace {

// Linear search by "name". When nothing matches it returns an empty object, so later value()
// checks fail instead of crashing.
QJsonObject protocolNamed(const QJsonArray &protocols, const QString &name)
{
    for (const QJsonValue &p : protocols)
        if (p.toObject().value("name").toString() == name)
            return p.toObject();
    return {};
}

class CliProtocols : public ::testing::Test {
protected:
    // A fresh temporary folder for each test, removed when the test ends.
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

TEST_F(CliProtocols, ListsTheTableWithAliasesRangesAndDefaults)
{
    TCliRun list({"protocols", "--json"});
    ASSERT_EQ(list.Finish(), 0) << qPrintable(list.Both());
    const QJsonArray protocols = list.Json().value("protocols").toArray();
    // The JSON lists every entry of the standard table, one object for each.
    EXPECT_EQ(protocols.size(), qsizetype(irp::TProtocolTable::Standard().Entries().size()));
    const QJsonObject nec = protocolNamed(protocols, "NEC1-f16");
    EXPECT_EQ(nec.value("aliases").toArray(), QJsonArray{"NECext"});
    const QJsonArray parameters = nec.value("parameters").toArray();
    ASSERT_EQ(parameters.size(), 3);
    EXPECT_EQ(parameters[0].toObject().value("name").toString(), "D");
    // D has no default, so its "default" is JSON null. S's default is the expression "255-D",
    // given as text.
    EXPECT_TRUE(parameters[0].toObject().value("default").isNull());
    EXPECT_EQ(parameters[1].toObject().value("default").toString(), "255-D");
    EXPECT_EQ(parameters[2].toObject().value("max").toInteger(), 65535);
    const QJsonArray rc5 = protocolNamed(protocols, "RC5").value("parameters").toArray();
    // The last parameter of RC5 is marked persistent.
    EXPECT_TRUE(rc5.last().toObject().value("persistent").toBool()); // the toggle

    // The alias is looked up in lowercase and still finds NEC1-f16. Each parameter is printed as
    // NAME:min..max, followed by =default when it has one.
    TCliRun text({"protocols", "necext"});
    ASSERT_EQ(text.Finish(), 0) << qPrintable(text.Both());
    EXPECT_EQ(text.Out, "NEC1-f16, NECext  D:0..255 S:0..255=255-D F:0..65535\n");

    // An unknown name fails with exit 1 and "not-found".
    TCliRun unknown({"protocols", "Frobnicate", "--json"});
    EXPECT_EQ(unknown.Finish(), 1);
    EXPECT_EQ(unknown.Json().value("error").toString(), "not-found");
}

// A code rendered into each writable format is read back by identify as the code it was typed as.
TEST_F(CliProtocols, RenderWritesEveryFormatThatIdentifyReadsBack)
{
    for (const char *format : {"raw", "pronto", "csv", "lirc", "ir", "sendir", "broadlink", "broadlink-hex"}) {
        SCOPED_TRACE(format);
        const QString out = path(QStringLiteral("code.%1").arg(format));
        // F is typed in hex; the echoed protocol on the next line shows it as decimal, F=8.
        TCliRun render({"render", "NEC1", "D=4", "F=0x08", "--to", format, "--out", out, "--json"});
        ASSERT_EQ(render.Finish(), 0) << qPrintable(render.Both());
        EXPECT_EQ(render.Json().value("protocol").toString(), "NEC1 D=4 F=8");
        TCliRun identify({"identify", out, "--json"});
        ASSERT_EQ(identify.Finish(), 0) << qPrintable(identify.Both());
        const QJsonObject named = identify.Json().value("codes").toArray().first().toObject();
        // Identify gives the program's own name, NEC, not the table's NEC1.
        EXPECT_EQ(named.value("protocol").toString(), "NEC") << qPrintable(identify.Both());
        EXPECT_EQ(named.value("address").toInteger(), 4);
        EXPECT_EQ(named.value("command").toInteger(), 8);
    }

    // Protocol and parameter names are accepted in lowercase. The text output begins with a
    // comment line naming the code, then the signed durations.
    TCliRun plain({"render", "sony12", "d=1", "f=21"});
    ASSERT_EQ(plain.Finish(), 0) << qPrintable(plain.Both());
    EXPECT_TRUE(plain.Out.startsWith("# Sony12 D=1 F=21\n2400 -600 ")) << plain.Out.constData();

    // Without --out, the JSON carries the carrier, the durations and the same text.
    TCliRun json({"render", "NEC1", "D=4", "F=8", "--json"});
    ASSERT_EQ(json.Finish(), 0) << qPrintable(json.Both());
    EXPECT_EQ(json.Json().value("carrier_hz").toInt(), 38400);
    EXPECT_EQ(json.Json().value("durations_us").toArray().first().toInt(), 9024);
    EXPECT_TRUE(json.Json().value("text").toString().contains("9024 -4512"));
}

// A code one of the program's own protocols names keeps that reading and gains the table's, the
// name the device database looks it up by; one only the table names has that reading alone.
TEST_F(CliProtocols, IdentifyGivesTheTablesReadingBesideTheProgramsOwn)
{
    struct Case {
        QStringList typed;
        QString protocol; // the program's own reading
        QString table;    // the table's, empty: none beside it
    };
    // The last case is one only the table names, so its own reading is Dish_Network and no table
    // reading sits beside it.
    const Case cases[] = {
        {{"Sony12", "D=1", "F=21"}, "SIRC", "Sony12 D=1 F=21"},
        {{"NEC1", "D=4", "F=8"}, "NEC", "NEC1 D=4 F=8"},
        {{"RC6", "D=0", "F=12"}, "RC6", "RC6 D=0 F=12"},
        {{"Dish_Network", "D=3", "F=39", "U=12"}, "Dish_Network", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.typed.join(' ')));
        // code.txt is overwritten for every case.
        TCliRun render(QStringList{"render"} + c.typed + QStringList{"--out", path("code.txt")});
        ASSERT_EQ(render.Finish(), 0) << qPrintable(render.Both());
        TCliRun identify({"identify", path("code.txt"), "--json"});
        ASSERT_EQ(identify.Finish(), 0) << qPrintable(identify.Both());
        const QJsonObject named = identify.Json().value("codes").toArray().first().toObject();
        EXPECT_EQ(named.value("protocol").toString(), c.protocol) << qPrintable(identify.Both());
        // When "table" is absent, toObject() gives an empty object and the text is empty. The
        // Dish_Network case relies on this.
        EXPECT_EQ(named.value("table").toObject().value("text").toString(), c.table) << qPrintable(identify.Both());
    }
}

TEST_F(CliProtocols, RenderKeepsTheCodeInTheLibraryWithItsProtocol)
{
    // The library keeps the code under the typed protocol text, not just the timings.
    TCliRun save({"render", "RC6", "D=0", "F=12", "--save", "power", "--remote", "tv", "--library", path("codes.txt")});
    ASSERT_EQ(save.Finish(), 0) << qPrintable(save.Both());
    const QByteArray library = FileContents(path("codes.txt"));
    EXPECT_TRUE(library.contains("code: power")) << library.constData();
    EXPECT_TRUE(library.contains("protocol: RC6 D=0 F=12")) << library.constData();
}

// A bad protocol or parameter stops every command that takes a typed code before anything is sent
// or written, with "bad-code" and the engine's own message.
TEST_F(CliProtocols, ABadParameterIsRefusedWithTheEnginesMessage)
{
    // Each expected message comes from the same table's Render. The test therefore follows the
    // engine's own wording instead of copying it.
    const irp::TProtocolTable &table = irp::TProtocolTable::Standard();
    // Nothing listens on this port. A send that got as far as connecting would fail with a
    // different error, not "bad-code".
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(ClosedPort());
    struct TCase {
        const char *Name;
        QStringList Arguments;
        QString Message;
    };
    const TCase cases[] = {
        {"value out of range", {"render", "NEC1", "D=400", "F=8"}, table.Render("NEC1", {{"D", 400}, {"F", 8}}).Error},
        {"missing parameter", {"send", "--module", closed, "--protocol", "NEC1", "D=4"}, table.Render("NEC1", {{"D", 4}}).Error},
        {"unknown parameter", {"convert", "--to", "raw", "--out", path("x.raw"), "--protocol", "RC5", "D=1", "F=2", "Q=3"},
         table.Render("RC5", {{"D", 1}, {"F", 2}, {"Q", 3}}).Error},
        {"unknown protocol", {"render", "Frobnicate", "F=1"}, table.Render("Frobnicate", {}).Error},
        {"not NAME=VALUE", {"render", "NEC1", "D4"}, "D4"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCliRun run(c.Arguments + QStringList{"--json"});
        EXPECT_EQ(run.Finish(), 1) << qPrintable(run.Both());
        EXPECT_EQ(run.Json().value("error").toString(), "bad-code") << qPrintable(run.Both());
        EXPECT_TRUE(run.Json().value("message").toString().contains(c.Message)) << qPrintable(run.Both());
    }
    // The refused convert must not have created its output file.
    EXPECT_FALSE(QFile::exists(path("x.raw")));
}

TEST_F(CliProtocols, SendEmitsACodeTypedByProtocol)
{
    TSimulator sim({"--listen", "--bind", "127.0.0.1", "--port", "0"});
    const QString module = "127.0.0.1:" + ListeningPort(sim);
    TCliRun send({"send", "--module", module, "--protocol", "NEC1", "D=4", "F=8", "--json"});
    ASSERT_EQ(send.Finish(), 0) << qPrintable(send.Both());
    // The reply names the code by its typed protocol and parameters.
    EXPECT_EQ(send.Json().value("name").toString(), "NEC1 D=4 F=8");
    EXPECT_TRUE(sim.Saw(QRegularExpression::escape("(code to emit)"))) << qPrintable(sim.Output());
}

// A device file of a copy of the database: its good rows converted under the remote its path
// names, every other row and the malformed line reported with its reason.
TEST_F(CliProtocols, ConvertReadsADeviceFileAndReportsWhatItRefused)
{
    // The database's codes/brand/type layout is rebuilt, because the remote name is taken from the
    // path: "Acme TV 1,-1".
    ASSERT_TRUE(QDir(dir.path()).mkpath("codes/Acme/TV"));
    const QString device = path("codes/Acme/TV/1,-1.csv");
    ASSERT_TRUE(QFile::copy(QStringLiteral(IRDB_FIXTURE) + "/codes/Acme/TV/1,-1.csv", device));
    TCliRun convert({"convert", "--to", "library", device, "--out", path("codes.txt"), "--json"});
    ASSERT_EQ(convert.Finish(), 0) << qPrintable(convert.Both());
    // The fixture gives 9 rows that convert and 4 refused entries.
    EXPECT_EQ(convert.Json().value("codes").toInt(), 9);
    const QJsonArray refused = convert.Json().value("refused").toArray();
    ASSERT_EQ(refused.size(), 4) << qPrintable(convert.Both());
    EXPECT_EQ(refused[0].toObject().value("name").toString(), "SLEEP");
    EXPECT_TRUE(refused[0].toObject().value("reason").toString().contains("Frobnicate"));
    // The malformed line is named by its line number, 12, since it has no function name to give.
    EXPECT_EQ(refused[3].toObject().value("name").toString(), QString::fromUtf8("第 12 行"));
    const QByteArray library = FileContents(path("codes.txt"));
    EXPECT_TRUE(library.contains("remote: Acme TV 1,-1")) << library.constData();
    // The row's parameters are written in the order F, U, D.
    EXPECT_TRUE(library.contains("protocol: Dish_Network F=17 U=2 D=4")) << library.constData();
}

} // namespace
