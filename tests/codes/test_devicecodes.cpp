// The device database's files and a copy's index: a small copy of our own (tests/codes/irdb) with
// good rows, rows the engine refuses and a malformed line.
#include "core/devicedatabase.h"
#include "core/formats/codeformats.h"
#include "core/formats/devicecodes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// QStringLiteral needs a literal, so IRDB_FIXTURE must expand to a string literal; Fixture is the
// copy's codes folder, one level below what IRDB_FIXTURE names.
const QString Fixture = QStringLiteral(IRDB_FIXTURE) + QStringLiteral("/codes");
// Brand folder, type folder, then a file whose stem the remote name keeps, so every record read
// from it is expected to belong to "Acme TV 1,-1".
const QString AcmeTv = Fixture + QStringLiteral("/Acme/TV/1,-1.csv");

// NEC1's frame written out by hand: 16 and 8 units of header, the bytes lowest bit first, a stop mark.
std::vector<int> necFrame(std::initializer_list<int> bytes)
{
    // The header with a unit of 564 µs is 9024 then 4512; all durations are positive, with marks
    // and spaces simply alternating.
    std::vector<int> us{16 * 564, 8 * 564};
    // Each byte adds eight mark/space pairs, lowest bit first: byte 8 gives bits 0,0,0,1,0,0,0,0,
    // so only its fourth space is 1692 and the rest are 564.
    for (int byte : bytes)
        for (int bit = 0; bit < 8; ++bit)
            us.insert(us.end(), {564, (byte >> bit & 1) ? 3 * 564 : 564});
    // No gap follows the stop mark, so the comparison at the end of the first test requires the
    // stored press to end on a mark.
    us.push_back(564);
    return us;
}

const TCodeRecord *named(const TImport &in, const QString &name)
{
    // Finds the first record with exactly that name; the returned pointer points into in.Records
    // and is null when no record matches.
    const auto it = std::find_if(in.Records.begin(), in.Records.end(), [&](const TCodeRecord &r) { return r.Name == name; });
    return it == in.Records.end() ? nullptr : &*it;
}

TEST(DeviceCodes, GoodRowsKeepTheirProtocolAndAreRenderedToOnePress)
{
    // Ok() reflects only a file-level error: the same file also yields refused rows, as the next
    // test shows, without failing the import.
    const TImport in = ImportCodeFile(AcmeTv);
    ASSERT_TRUE(in.Ok()) << in.Error.toStdString();
    struct TCase {
        const char *Name, *Protocol;
        int CarrierHz;
    };
    // Every good row of the file, in no required order since each is found by name; the count
    // check below makes any further accepted row fail. A nameless row is expected under a
    // generated name, and the carrier differs per protocol.
    const TCase cases[] = {
        {"POWER", "NEC1 D=1 F=8", 38400},
        {"VOLUME UP", "NEC1 D=1 F=16", 38400},      // the protocol's name in another case
        {"INPUT, HDMI", "NEC1 D=1 F=20", 38400},    // a quoted name holding a comma
        {"编码 4", "NEC1 D=1 F=21", 38400},          // a row without a name
        {"MUTE", "RC5 D=1 F=13", 36000},
        {"GUIDE", "Tivo F=12 U=5", 38400},          // "unit=5" is U; D and S are Tivo's defaults
        {"FAVOURITE", "Dish_Network F=17 U=2 D=4", 57600}, // subdevice is Dish_Network's unit
        {"YAMAHA", "NEC1-y1 D=122 F=29", 38400},
        {"LAST", "Sony12 D=1 F=21", 40000},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TCodeRecord *r = named(in, QString::fromUtf8(c.Name));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Remote, QStringLiteral("Acme TV 1,-1"));
        EXPECT_EQ(r->Protocol, QString::fromUtf8(c.Protocol));
        EXPECT_EQ(r->Code.CarrierHz, c.CarrierHz);
        // A non-empty duration list shows the row was rendered, not merely parsed.
        EXPECT_FALSE(r->Code.DurationsUs.empty());
    }
    EXPECT_EQ(in.Records.size(), std::size(cases));
    // One press of NEC1 is its frame alone: the repeat frames of a held button are not stored.
    EXPECT_EQ(named(in, "POWER")->Code.DurationsUs, necFrame({1, 254, 8, 255 - 8}));
}

TEST(DeviceCodes, RefusesRowsByNameWithTheEnginesReasonAndMalformedLinesByNumber)
{
    const TImport in = ImportCodeFile(AcmeTv);
    ASSERT_TRUE(in.Ok()) << in.Error.toStdString();
    struct TCase {
        const char *Name, *Line, *Reason;
    };
    const TCase cases[] = {
        {"SLEEP", "第 9 行", "Frobnicate"},
        {"TOO HIGH", "第 10 行", "300"},
        {"NO FUNCTION", "第 11 行", "F"},
        {"第 12 行", "", "4"}, // four fields
    };
    // The count is asserted before indexing, so the loop below cannot read past Refused; on a
    // mismatch RefusalsText prints every refusal.
    ASSERT_EQ(in.Refused.size(), std::size(cases)) << RefusalsText(in.Refused).toStdString();
    // Refusals are compared by index, so they must come in the order their lines appear in the
    // file.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(in.Refused[i].Name, QString::fromUtf8(cases[i].Name));
        // A malformed line carries its line label as Name and has an empty Line here, so
        // startsWith passes trivially and only the field count in the reason is checked.
        EXPECT_TRUE(in.Refused[i].Reason.startsWith(QString::fromUtf8(cases[i].Line))) << in.Refused[i].Reason.toStdString();
        EXPECT_TRUE(in.Refused[i].Reason.contains(QString::fromUtf8(cases[i].Reason))) << in.Refused[i].Reason.toStdString();
    }
}

TEST(DeviceCodes, AnotherHeaderIsRefusedByItsLineAndTheRowsAfterItAreStillRead)
{
    const TImport in = ImportDeviceCodes("name,proto,dev,sub,fn\nPOWER,NEC1,1,-1,8\n", "r");
    ASSERT_EQ(in.Refused.size(), 1u);
    EXPECT_EQ(in.Refused[0].Name, QString::fromUtf8("第 1 行"));
    ASSERT_EQ(in.Records.size(), 1u);
    EXPECT_EQ(in.Records[0].Protocol, QStringLiteral("NEC1 D=1 F=8"));
}

TEST(DeviceCodes, IsToldByItsHeaderAndNamedAfterItsFile)
{
    // A UTF-8 byte order mark and CRLF line endings must not hide the header from the format
    // guess.
    EXPECT_EQ(GuessFormat("\xEF\xBB\xBF" "functionname,protocol,device,subdevice,function\r\nA,NEC1,1,-1,2\r\n"),
              TCodeFormat::DeviceDatabase);
    // The two folders above the file are prepended here, while a file under a single folder keeps
    // only its stem, comma included.
    EXPECT_EQ(DeviceRemoteName("/copy/codes/Sony/TV/1,-1.csv"), QStringLiteral("Sony TV 1,-1"));
    EXPECT_EQ(DeviceRemoteName("/downloads/1,-1.csv"), QStringLiteral("1,-1"));
    // A header with no rows is not Ok: an import with nothing in it counts as failed.
    EXPECT_FALSE(ImportDeviceCodes("functionname,protocol,device,subdevice,function\n", "r").Ok());
}

TEST(DeviceDatabase, IndexesBrandsTypesAndFilesFromTheCopyOrItsCodesFolder)
{
    // The copy's root and its codes folder must give the same index.
    for (const QString &folder : {QStringLiteral(IRDB_FIXTURE), Fixture}) {
        const TDeviceIndex index = IndexDeviceDatabase(folder);
        ASSERT_TRUE(index.Ok()) << index.Error.toStdString();
        // Brands, types and files come out in name order here: Acme before Bravo Sat, Receiver
        // before TV, so Types[1] is the TV folder holding the file read in the first test.
        ASSERT_EQ(index.Brands.size(), 2u);
        EXPECT_EQ(index.Brands[0].Name, QStringLiteral("Acme"));
        ASSERT_EQ(index.Brands[0].Types.size(), 2u);
        EXPECT_EQ(index.Brands[0].Types[0].Name, QStringLiteral("Receiver"));
        EXPECT_EQ(index.Brands[0].Types[1].Files[0].Name, QStringLiteral("1,-1"));
        EXPECT_EQ(index.Brands[1].Name, QStringLiteral("Bravo Sat"));
        EXPECT_EQ(index.FileCount(), 3u);
        const TImport in = ReadDeviceFile(index.Brands[0].Types[1].Files[0].Path);
        // The indexed path reads back the same nine good rows as the direct import in the first
        // test.
        EXPECT_EQ(in.Records.size(), 9u);
    }
}

TEST(DeviceDatabase, LeavesOutFoldersWithoutDeviceFilesAndRefusesOtherFolders)
{
    QTemporaryDir dir;
    // Empty/TV holds no device file, so the Empty brand must be left out; Zed keeps one device
    // file and a notes.txt that is not counted.
    ASSERT_TRUE(QDir(dir.path()).mkpath("codes/Empty/TV"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("codes/Zed/Audio"));
    QFile notes(dir.filePath("codes/Zed/Audio/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    QFile device(dir.filePath("codes/Zed/Audio/5,-1.csv"));
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    device.write("functionname,protocol,device,subdevice,function\nON,NEC1,5,-1,1\n");
    // The file is closed so the write is flushed before the index reads the folder.
    device.close();
    const TDeviceIndex index = IndexDeviceDatabase(dir.path());
    ASSERT_TRUE(index.Ok()) << index.Error.toStdString();
    ASSERT_EQ(index.Brands.size(), 1u);
    EXPECT_EQ(index.Brands[0].Name, QStringLiteral("Zed"));
    EXPECT_EQ(index.FileCount(), 1u);

    // A brand folder is neither a copy nor its codes folder and is refused, as is a path that does
    // not exist.
    EXPECT_FALSE(IndexDeviceDatabase(dir.filePath("codes/Zed")).Ok());
    EXPECT_FALSE(IndexDeviceDatabase(dir.filePath("missing")).Ok());
}

// Matching ignores case; an empty text returns everything, a brand match keeps all its types, and
// a type match keeps only the matching types under their brand.
TEST(DeviceDatabase, SearchFindsBrandsWithAllTheirTypesAndTypesOfOtherBrands)
{
    const std::vector<TDeviceBrand> brands = IndexDeviceDatabase(Fixture).Brands;
    struct TCase {
        const char *Text;
        std::vector<std::pair<QString, size_t>> Found; // brand, number of its types shown
    };
    const TCase cases[] = {
        {"", {{"Acme", 2}, {"Bravo Sat", 1}}},
        {"acme", {{"Acme", 2}}},
        {"tv", {{"Acme", 1}}},
        {"sat", {{"Bravo Sat", 1}}},
        {"nothing", {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        std::vector<std::pair<QString, size_t>> found;
        for (const TDeviceBrand &b : SearchDevices(brands, QString::fromUtf8(c.Text)))
            found.emplace_back(b.Name, b.Types.size());
        EXPECT_EQ(found, c.Found);
    }
}

} // namespace
