// "编码" → "设备编码库…" as a new user drives it: the folder chosen once, brand → type → device file
// picked with clicks and a search, a function put into the channel and a device into the library;
// every control found by its role and name. The database is a small copy of our own with good
// rows, refused rows and a malformed line.
#include "codeswindowfixture.h"

#include "app/devicebrowser.h"
#include "app/deviceindexkeeper.h"
#include "app/language.h"
#include "core/parameterfile.h"
#include "support/accessibletree.h"

#include <QDir>
#include <QLabel>
#include <QTreeWidget>

namespace {

class DeviceBrowserTest : public CodesWindowTest {
protected:
    DeviceBrowserTest()
    {
        writeDevice("Acme/TV/1,-1.csv", "functionname,protocol,device,subdevice,function\n"
                                        "POWER,NEC1,1,-1,8\n"
                                        "MUTE,RC5,1,-1,13\n"
                                        "SLEEP,Frobnicate,1,-1,2\n"
                                        "TOO HIGH,NEC1,300,-1,8\n"
                                        "BROKEN,NEC1,1,8\n");
        writeDevice("Acme/Receiver/16,-1.csv", "functionname,protocol,device,subdevice,function\nON,NEC1,16,-1,1\n");
        writeDevice("Bravo Sat/Satellite/2,-1.csv", "functionname,protocol,device,subdevice,function\nOK,RC5,2,-1,5\n");
        settings = dir.filePath("settings.ini");
        useSettings();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void writeDevice(const QString &relative, const QByteArray &text)
    {
        const QString path = database() + "/codes/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QString database() const { return dir.filePath("irdb"); }
    void useSettings()
    {
        const std::string path = settings.toStdString();
        form->Codes->SettingsPath = [path] { return path; };
    }

    // Opens "编码" on the menu bar and clicks "设备编码库…".
    TDeviceBrowser *openBrowser()
    {
        clickMenuItem(form->Codes->Menu, form->Codes->BrowseAction);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->Codes->Browser && form->Codes->Browser->isVisible(); }, Patience));
        return form->Codes->Browser;
    }

    void chooseDatabase(TDeviceBrowser *b, const QString &folder)
    {
        auto chooser = chooseFile(folder);
        QTest::mouseClick(testsupport::FindControl<QPushButton>(b, QAccessible::Button, u8("选择文件夹…")), Qt::LeftButton);
        ASSERT_TRUE(waitAnswered(chooser->Answered));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Codes->DeviceIndex->Indexing(); }, Patience));
    }

    static QStringList names(const QListWidget *list)
    {
        QStringList out;
        for (int k = 0; k < list->count(); ++k)
            out << list->item(k)->text();
        return out;
    }

    // Clicks the row of the list found by its accessible name.
    static void clickRow(TDeviceBrowser *b, const char *list, const char *row)
    {
        auto *l = testsupport::FindControl<QListWidget>(b, QAccessible::List, u8(list));
        const QList<QListWidgetItem *> items = l->findItems(u8(row), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << row;
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(items[0]).center());
    }

    QString settings;
};

TEST_F(DeviceBrowserTest, ANewUserPicksAFunctionIntoTheChannelAndADeviceIntoTheLibrary)
{
    TDeviceBrowser *b = openBrowser();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->FolderLabel->text().contains(u8("尚未选择设备编码库")));
    chooseDatabase(b, database());
    EXPECT_EQ(ReadDeviceDatabaseKey(settings.toStdString()), QDir::cleanPath(database()).toStdString());
    auto *brands = testsupport::FindControl<QListWidget>(b, QAccessible::List, u8("品牌"));
    EXPECT_EQ(names(brands), (QStringList{"Acme", "Bravo Sat"}));

    // The search covers types as well as brands.
    QTest::keyClicks(testsupport::FindControl<QLineEdit>(b, QAccessible::EditableText, u8("搜索品牌或类型")), "sat");
    EXPECT_EQ(names(brands), QStringList{"Bravo Sat"});
    b->SearchEdit->clear();
    QTest::keyClicks(b->SearchEdit, "tv");
    EXPECT_EQ(names(brands), QStringList{"Acme"});
    clickRow(b, "品牌", "Acme");
    EXPECT_EQ(names(testsupport::FindControl<QListWidget>(b, QAccessible::List, u8("设备类型"))), QStringList{"TV"});
    b->SearchEdit->clear();
    clickRow(b, "品牌", "Acme");
    clickRow(b, "设备类型", "TV");
    clickRow(b, "设备文件", "1,-1");

    // Good rows with their protocol, refused rows with their reason, the malformed line by number.
    auto *functions = testsupport::FindControl<QTreeWidget>(b, QAccessible::Tree, u8("功能"));
    ASSERT_NE(functions, nullptr);
    QStringList rows;
    for (int k = 0; k < functions->topLevelItemCount(); ++k)
        rows << functions->topLevelItem(k)->text(0) + " | " + functions->topLevelItem(k)->text(1);
    ASSERT_EQ(rows.size(), 5) << rows.join('\n').toStdString();
    EXPECT_EQ(rows[0], "POWER | NEC1 D=1 F=8");
    EXPECT_EQ(rows[1], "MUTE | RC5 D=1 F=13");
    EXPECT_TRUE(rows[2].startsWith(u8("SLEEP | 未能读取："))) << rows[2].toStdString();
    EXPECT_TRUE(rows[3].contains("300")) << rows[3].toStdString();
    EXPECT_TRUE(rows[4].contains("5")) << rows[4].toStdString();
    EXPECT_TRUE(b->StatusLabel->text().contains(u8("Acme TV 1,-1：2 个功能，3 行未能读取"))) << b->StatusLabel->text().toStdString();

    // The function picked goes into the selected channel as a loaded code, and "发" sends it.
    form->Chart1->RadioButton2->click();
    QTest::mouseClick(functions->viewport(), Qt::LeftButton, {}, functions->visualItemRect(functions->topLevelItem(1)).center());
    QTest::mouseClick(testsupport::FindControl<QPushButton>(b, QAccessible::Button, u8("放入所选通道")), Qt::LeftButton);
    ASSERT_FALSE(form->Chart1->ChannelCode(2).isEmpty());
    EXPECT_TRUE(logLines().contains(u8("载入：")));
    EXPECT_TRUE(form->Chart1->ChannelHint(2).startsWith("RC5")) << form->Chart1->ChannelHint(2).toStdString();

    // The device's codes go into the library as one remote; what was refused is logged.
    QTest::mouseClick(testsupport::FindControl<QPushButton>(b, QAccessible::Button, u8("整个设备导入编码库")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return logLines().contains(u8("导入 2 个编码到编码库......")); }, Patience));
    const TLibraryRead library = LoadCodeLibrary(libraryPath());
    ASSERT_TRUE(library.Ok()) << library.Error.toStdString();
    ASSERT_EQ(library.Records.size(), 2u);
    for (const TCodeRecord &r : library.Records)
        EXPECT_EQ(r.Remote, "Acme TV 1,-1");
    EXPECT_EQ(library.Records[0].Protocol, "NEC1 D=1 F=8");
    EXPECT_TRUE(logLines().contains(u8("Acme TV 1,-1 中有 3 条记录未导入......")));
    EXPECT_EQ(logLines().filter(u8("未导入：")).size(), 3);

    QTest::mouseClick(testsupport::FindControl<QPushButton>(b, QAccessible::Button, u8("关闭")), Qt::LeftButton);
    EXPECT_FALSE(b->isVisible());
}

// The folder is chosen once: the browser opened again has the kept index at once, and after a
// restart the settings file leads it back to the same folder.
TEST_F(DeviceBrowserTest, TheFolderIsChosenOnceAndTheIndexKept)
{
    TDeviceBrowser *b = openBrowser();
    chooseDatabase(b, database());
    const std::shared_ptr<const TDeviceIndex> index = form->Codes->DeviceIndex->Index();
    ASSERT_NE(index, nullptr);
    b->close();
    b = openBrowser();
    EXPECT_EQ(form->Codes->DeviceIndex->Index(), index) << "not indexed again";
    EXPECT_EQ(b->BrandList->count(), 2);

    newWindow();
    useSettings();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    b = openBrowser();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->BrandList->count() == 2; }, Patience));
    EXPECT_TRUE(b->FolderLabel->text().contains(QDir::toNativeSeparators(QDir::cleanPath(database()))));
}

TEST_F(DeviceBrowserTest, TheBrowserFollowsTheLanguage)
{
    TDeviceBrowser *b = openBrowser();
    chooseDatabase(b, database());
    language::Apply(TUiLanguage::English);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QString english = b->windowTitle() + '|' + b->ChannelButton->text() + '|' + b->TypeList->accessibleName() + '|'
        + b->StatusLabel->text();
    language::Apply(TUiLanguage::Chinese);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(english, "Device database|Put into the selected channel|Device type|2 brands, 3 device files");
    EXPECT_EQ(b->ChannelButton->text(), u8("放入所选通道"));
    EXPECT_EQ(b->TypeList->accessibleName(), u8("设备类型"));
}

TEST_F(DeviceBrowserTest, AFolderThatIsNoDatabaseIsSaidSoAndNotKept)
{
    QDir().mkpath(dir.filePath("empty"));
    TDeviceBrowser *b = openBrowser();
    chooseDatabase(b, dir.filePath("empty"));
    EXPECT_EQ(b->BrandList->count(), 0);
    EXPECT_FALSE(b->StatusLabel->text().isEmpty());
    const QList<testsupport::TAccessibleNode> tree = testsupport::AccessibleTree(b);
    EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [&](const testsupport::TAccessibleNode &n) {
        return n.Role == QAccessible::StaticText && n.Name == b->StatusLabel->text();
    }));
    EXPECT_EQ(ReadDeviceDatabaseKey(settings.toStdString()), "");
}

} // namespace
