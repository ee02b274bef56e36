// "编码" → "按协议生成…" as a user drives it: the menu clicked, the protocol searched and picked,
// the parameters typed, every control found by its role and name.
#include "codeswindowfixture.h"

#include "app/language.h"
#include "app/protocolcodedialog.h"
#include "support/accessibletree.h"

#include <QChartView>
#include <QLabel>
#include <QLineSeries>

#include <functional>

namespace {

class ProtocolDialogTest : public CodesWindowTest {
protected:
    ProtocolDialogTest()
    {
        form->show();
        // Fatal assertions are not allowed in a constructor, so the exposure wait uses EXPECT; the
        // menu clicks below need the form on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Opens "编码" on the menu bar and clicks "按协议生成…"; the dialog is answered with the steps.
    void generate(std::function<void(TProtocolCodeDialog *)> steps)
    {
        // The responder is set up before the click, since the dialog opens in response to it and
        // must be answered by the steps; Answered reports that they ran.
        testsupport::TModalResponder<TProtocolCodeDialog> responder(std::move(steps));
        clickMenuItem(form->Codes->Menu, form->Codes->GenerateAction);
        ASSERT_TRUE(waitAnswered(responder.Answered));
        // The dialog counts as gone only when no modal widget remains, so checks after generate
        // see the form as the dialog left it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, Patience));
    }

    // Searches for the protocol by part of its name and clicks its row.
    static void pick(TProtocolCodeDialog *d, const char *search, const char *row)
    {
        // Typing filters the list; the row must then appear in the accessibility tree as a list
        // item of exactly that name before it is clicked.
        QTest::keyClicks(testsupport::FindControl<QLineEdit>(d, QAccessible::EditableText, u8("搜索协议")), search);
        const QList<testsupport::TAccessibleNode> tree = testsupport::AccessibleTree(d);
        EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [&](const testsupport::TAccessibleNode &n) {
            return n.Role == QAccessible::ListItem && n.Name == u8(row);
        })) << row;
        auto *list = testsupport::FindControl<QListWidget>(d, QAccessible::List, u8("协议"));
        // Exact matching keeps a search like "nec1" from also selecting longer names containing
        // the row's text; exactly one item must match.
        const QList<QListWidgetItem *> items = list->findItems(u8(row), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << row;
        // The item is clicked at the centre of its visual rect through the viewport, as a mouse
        // would, so the selection goes through the list's own handling.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items[0]).center());
        EXPECT_EQ(list->currentItem(), items[0]);
    }

    static void type(TProtocolCodeDialog *d, const char *parameter, const char *text)
    {
        // Each parameter's edit is found by its accessible name, the parameter's letter such as
        // "D".
        QTest::keyClicks(testsupport::FindControl<QLineEdit>(d, QAccessible::EditableText, u8(parameter)), text);
    }

    static void press(TProtocolCodeDialog *d, const char *button)
    {
        // Buttons are found by their visible wording, e.g. "放入 3 通道", which follows the selected
        // channel.
        QTest::mouseClick(testsupport::FindControl<QPushButton>(d, QAccessible::Button, u8(button)), Qt::LeftButton);
    }

    static void close(TProtocolCodeDialog *d) { QTest::mouseClick(d->CloseButton, Qt::LeftButton); }
};

TEST_F(ProtocolDialogTest, TypedCodeGoesIntoTheSelectedChannelAsALoadedCode)
{
    // Choosing the third radio button selects channel 3, which the dialog's channel button then
    // names.
    form->Chart1->RadioButton3->click();
    QString shown;
    QList<QPointF> preview;
    generate([&](TProtocolCodeDialog *d) {
        pick(d, "nec1", "NEC1");
        type(d, "D", "4");
        // F is typed as hex; the result and the hint below show it as decimal 8 and as 0x08.
        type(d, "F", "0x08");
        shown = d->ResultLabel->text();
        // The preview's first series is read as a QLineSeries so its points can be compared with
        // the form's chart afterwards.
        preview = qobject_cast<QLineSeries *>(d->Preview->chart()->series().at(0))->points();
        press(d, "放入 3 通道");
    });
    EXPECT_TRUE(shown.startsWith(u8("NEC1 D=4 F=8：载波 38.4 kHz"))) << shown.toStdString();
    ASSERT_FALSE(form->Chart1->ChannelCode(3).isEmpty());
    EXPECT_EQ(form->Chart1->ChannelHint(3), "NEC 0x04/0x08");
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(u8("载入："))) << log.join('\n').toStdString();
    EXPECT_EQ(log.last(), u8("协议：NEC  地址 0x04  命令 0x08"));
    // The preview drew the code as the chart draws it, on its own levels.
    QList<QPointF> drawn = form->Chart1->Series(3)->points();
    // Channel 3's series on the form sits 4 units higher than the preview's; shifting each point
    // down by 4 must give identical points.
    for (QPointF &p : drawn)
        p.ry() -= 4;
    EXPECT_FALSE(preview.isEmpty());
    EXPECT_EQ(preview, drawn);
}

// One refused input: the D and F texts typed, and the exact message the dialog must show.
struct RefusedCase {
    const char *name;
    const char *d, *f;
    const char *message;
};

// Lets gtest print a case by its name instead of the struct's raw bytes.
void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}


class RefusedParametersTest : public ProtocolDialogTest, public ::testing::WithParamInterface<RefusedCase> {};

// The engine's message is shown and neither button takes the code.
TEST_P(RefusedParametersTest, AreRefusedWithTheEnginesMessage)
{
    const RefusedCase &c = GetParam();
    QString shown;
    // Both start true so that, if the steps never ran, the checks that the buttons were disabled
    // fail.
    bool channelOffered = true, libraryOffered = true;
    generate([&](TProtocolCodeDialog *d) {
        pick(d, "NEC1", "NEC1");
        type(d, "D", c.d);
        type(d, "F", c.f);
        const QList<testsupport::TAccessibleNode> tree = testsupport::AccessibleTree(d);
        // The last static text containing the message is kept; the check below then demands that
        // it equal the whole message, with nothing added.
        for (const testsupport::TAccessibleNode &n : tree)
            if (n.Role == QAccessible::StaticText && n.Name.contains(u8(c.message)))
                shown = n.Name;
        channelOffered = d->ChannelButton->isEnabled();
        libraryOffered = d->LibraryButton->isEnabled();
        // Clicking the disabled buttons must change nothing, and since neither takes the code, the
        // dialog stays open until close ends it.
        press(d, "放入 1 通道");
        press(d, "保存到编码库…");
        close(d);
    });
    EXPECT_EQ(shown, u8(c.message));
    EXPECT_FALSE(channelOffered);
    EXPECT_FALSE(libraryOffered);
    EXPECT_TRUE(form->Chart1->ChannelCode(1).isEmpty());
    EXPECT_FALSE(QFile::exists(libraryPath()));
}

// The last argument names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Parameters, RefusedParametersTest,
    ::testing::Values(RefusedCase{"OutOfRange", "256", "8", "参数 D = 256 超出范围 0..255"},
                      RefusedCase{"MissingWithoutDefault", "4", "", "缺少参数 F（0..255）"},
                      RefusedCase{"NotANumber", "4", "x1", "参数应写作“名称=值”（如 D=4 或 F=0x1E），却是 F=x1"}),
    [](const auto &info) { return info.param.name; });

TEST_F(ProtocolDialogTest, TypedCodeGoesIntoTheLibraryWithItsProtocol)
{
    // Answers the save dialog that the library button opens, giving the name "power"; the
    // responder is created before that dialog can appear.
    testsupport::TModalResponder<TCodeSaveDialog> name([](TCodeSaveDialog *d) {
        QTest::keyClicks(d->NameEdit, "power");
        QTest::mouseClick(d->OkButton, Qt::LeftButton);
    });
    generate([&](TProtocolCodeDialog *d) {
        pick(d, "deno", "Denon");
        type(d, "D", "2");
        type(d, "F", "30");
        press(d, "保存到编码库…");
    });
    ASSERT_TRUE(waitAnswered(name.Answered));
    // Saving is confirmed only through the log, so the test waits for that line before reading the
    // library file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logLines().contains(u8("已保存到编码库：power......")); }, Patience));
    const TLibraryRead library = LoadCodeLibrary(libraryPath());
    ASSERT_TRUE(library.Ok()) << library.Error.toStdString();
    ASSERT_EQ(library.Records.size(), 1u);
    EXPECT_EQ(library.Records[0].Protocol, "Denon D=2 F=30");
    // Identifying the stored durations must give back the same protocol and parameters that were
    // typed.
    EXPECT_EQ(ProtocolHint(library.Records[0].Code.DurationsUs), "Denon D=2 F=30") << "the code reads back as typed";
    EXPECT_TRUE(form->Chart1->ChannelCode(1).isEmpty());

    // The library's list names it by protocol and parameters.
    QString listed;
    testsupport::TModalResponder<TCodePickDialog> pickList([&](TCodePickDialog *d) {
        listed = d->List->item(0)->text();
        QTest::mouseClick(d->CancelButton, Qt::LeftButton);
    });
    // Opens channel 1's load-from-library action; the pick dialog is read and cancelled, so
    // nothing is loaded.
    channelAction(1, "从编码库载入…");
    ASSERT_TRUE(waitAnswered(pickList.Answered));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(listed, "power  (Denon D=2 F=30)");
}

TEST_F(ProtocolDialogTest, TheDialogFollowsTheLanguage)
{
    QString english, chinese;
    generate([&](TProtocolCodeDialog *d) {
        pick(d, "samsung", "NECx2  (Samsung32)");
        language::Apply(TUiLanguage::English);
        // Posted LanguageChange events are delivered at once, so the dialog is retranslated before
        // its texts are read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        // ParameterEdits[1] is the S edit; its description gives the range and says that its
        // default comes from D.
        english = d->ChannelButton->text() + '|' + d->windowTitle() + '|' + d->ParameterEdits[1]->accessibleDescription();
        language::Apply(TUiLanguage::Chinese);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        chinese = d->ChannelButton->text() + '|' + d->windowTitle();
        close(d);
    });
    EXPECT_EQ(english, "Put into channel 1|Generate a code by protocol|S (0..255, default D)");
    EXPECT_EQ(chinese, u8("放入 1 通道|按协议生成编码"));
}

} // namespace
