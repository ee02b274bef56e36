// The menu "分析" as a user drives it: compare learned codes, export the chart, copy timings; and
// the protocol a learned code is named by, in the log and on its channel row.
#include "windowfixture.h"

#include "app/analysermenu.h"
#include "core/hextext.h"
#include "core/irp/protocoltable.h"
#include "core/protocols/protocols.h"
#include "support/accessibletree.h"

#include <QAction>
#include <QChart>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFileDialog>

#include "support/filedialog.h"
#include <QGuiApplication>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QValueAxis>

#include <algorithm>
#include <cstdlib>

namespace {

// A decoded-data reply as a module sends it: durations in 10 µs units, one byte from 22 to 255,
// else a high digit below 22 and a low byte; then the end mark.
QString moduleReply(const std::vector<int> &durationsUs)
{
    QByteArray data;
    for (int us : durationsUs) {
        // Integer division drops the remainder below 10 µs: 564 µs becomes 56 units.
        const int units = us / 10;
        // Units from 22 to 255 fit one byte. Anything else is split into two bytes: 9000 µs is 900
        // units, sent as 900/255 = 3 and then 900%255 = 135.
        if (units >= 22 && units <= 255) {
            data.append(char(units));
        } else {
            data.append(char(units / 255));
            data.append(char(units % 255));
        }
    }
    QByteArray reply;
    // The header is 0xFF, then the data length as a low and a high digit in base 255, then 0xFD. A
    // 67-byte body gives 67 and 0.
    reply.append(char(0xFF)).append(char(data.size() % 255)).append(char(data.size() / 255)).append(char(0xFD));
    reply.append(data).append(char(0x16));
    // The reply is hex text with surrounding whitespace trimmed, the form that process() is given.
    return BytesToHexText(reply).trimmed();
}

// Encodes NEC with address 0x04 and the given command, then skews it: values at even indices grow
// by stretchUs and values at odd indices shrink by it, so each adjacent pair keeps its sum.
std::vector<int> nec(uint32_t command, int stretchUs = 0)
{
    TProtocolCode code;
    code.Protocol = "NEC";
    code.Address = 0x04;
    code.Command = command;
    std::vector<int> d = EncodeCode(code).value().DurationsUs;
    for (size_t i = 0; i < d.size(); ++i)
        d[i] += i % 2 == 0 ? stretchUs : -stretchUs;
    return d;
}

class AnalyserTest : public LearnWindowTest {
protected:
    AnalyserTest()
    {
        // Menu clicks and the chart export need the window's real geometry, so each test starts
        // with the form shown and exposed.
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    void learnInto(int channel, const std::vector<int> &durationsUs)
    {
        // Selecting the channel's radio button directs the reply into that channel. The assertion
        // then requires that the channel actually holds a code afterwards.
        form.Chart1->RadioButton(channel)->click();
        process(moduleReply(durationsUs));
        ASSERT_FALSE(form.Chart1->ChannelCode(channel).isEmpty());
    }

    // Opens "分析" on the menu bar and clicks the item, as a user does.
    void choose(QAction *item)
    {
        QMenu *menu = form.Analyser->AnalyseMenu;
        QMenuBar *bar = form.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        // The item's geometry is only usable once the popup is visible, so the second click waits
        // for it.
        ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    // Answers the save dialog with the path; a dialog still open when patience runs out is
    // rejected, so that the test fails instead of hanging.
    void answerSaveDialog(const QString &path)
    {
        // The timer is parented to the form and fires every 20 ms from the event loop. It
        // therefore keeps running while a modal dialog waits for input.
        auto *timer = new QTimer(&form);
        const QDeadlineTimer deadline(Patience);
        timer->setInterval(20);
        // The deadline is captured by value, so every tick measures against the same starting
        // moment.
        QObject::connect(timer, &QTimer::timeout, timer, [timer, path, deadline] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (dialog) {
                testsupport::TypeFileName(dialog, path);
            } else if (!deadline.hasExpired()) {
                // No modal widget has appeared yet and time remains, so the next tick tries again.
                return;
            } else if (QWidget *other = QApplication::activeModalWidget()) {
                // After the deadline, any other modal widget is closed so that the test does not
                // block.
                other->close();
            }
            // Reached only after a dialog was answered or the deadline passed; this ends the
            // polling.
            timer->deleteLater();
        });
        timer->start();
    }

    // Returns an empty string when nothing has been logged, so callers can compare without
    // checking the size first.
    QString lastLine() const { return logLines().isEmpty() ? QString() : logLines().last(); }
};

TEST_F(AnalyserTest, TheMenuAndItsItemsAreFoundByRoleAndName)
{
    const QList<testsupport::TAccessibleNode> tree = testsupport::AccessibleTree(&form);
    for (QAction *item : {form.Analyser->AnalyseMenu->menuAction(), form.Analyser->CompareItem,
                          form.Analyser->ExportPngItem, form.Analyser->ExportSvgItem, form.Analyser->CopyTimingsItem}) {
        // The ampersand that marks a keyboard shortcut is not part of the accessible name, so it
        // is removed before matching.
        const QString name = QString(item->text()).remove(u'&');
        EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [&](const testsupport::TAccessibleNode &n) {
            return n.Role == QAccessible::MenuItem && n.Name == name;
        })) << name.toStdString();
    }
}

TEST_F(AnalyserTest, ALearnedCodeIsNamedInTheLogAndOnItsRow)
{
    // Even with marks stretched by 60 µs, the code still decodes as NEC 0x04/0x08.
    learnInto(2, nec(0x08, 60));
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 2);
    // The protocol line comes right after the data-length line, so the two are the last two lines
    // of the log.
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(u8("数据总长度：")));
    EXPECT_EQ(lines.last(), u8("协议：NEC  地址 0x04  命令 0x08"));
    EXPECT_EQ(form.Chart1->RadioButton2->toolTip(), "NEC 0x04/0x08");
    EXPECT_EQ(form.Chart1->RadioButton2->accessibleDescription(), "NEC 0x04/0x08");
    // Button5 carries the same description as channel 2's radio button.
    EXPECT_EQ(form.Chart1->Button5->accessibleDescription(), "NEC 0x04/0x08");

    // An unnamed code leaves no hint behind; clearing the channel removes one.
    learnInto(3, {3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000});
    // Eleven durations contain six marks, at indices 0, 2 and so on up to 10, and the unrecognised
    // line reports that pulse count.
    EXPECT_EQ(lastLine(), u8("协议：未识别（6 个脉冲）"));
    EXPECT_TRUE(form.Chart1->RadioButton3->toolTip().isEmpty());
    // Image8 clears channel 2, and its hint goes with the code.
    QTest::mouseClick(form.Chart1->Image8, Qt::LeftButton);
    EXPECT_TRUE(form.Chart1->RadioButton2->toolTip().isEmpty());
    EXPECT_TRUE(form.Chart1->RadioButton2->accessibleDescription().isEmpty());
}

TEST_F(AnalyserTest, CompareNeedsTwoCodes)
{
    learnInto(1, nec(0x08));
    const int before = logLineCount();
    choose(form.Analyser->CompareItem);
    // With only one channel learned, the compare item logs a blank line and a message instead of
    // comparing.
    EXPECT_EQ(logSince(before), (QStringList{"", u8("比较需要至少两个通道的红外数据......")}));
}

TEST_F(AnalyserTest, TwoCapturesOfOneButtonAreTheSameAndNothingIsMarked)
{
    // Stretches of +40 and -30 µs leave every position 70 µs apart, and the log names the first of
    // them. That is the 9000 µs lead mark, and 70 µs is about 0.8% of it. Since 70 µs stays under
    // the 100 µs floor, nothing is marked.
    learnInto(1, nec(0x08, 40));
    learnInto(4, nec(0x08, -30));
    const int before = logLineCount();
    choose(form.Analyser->CompareItem);
    const QStringList lines = logSince(before);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[1], u8("比较红外数据：1 通道、4 通道"));
    EXPECT_EQ(lines[2], u8("解码数据相同......"));
    EXPECT_EQ(lines[3], u8("最大时长偏差：70微秒（0.8%），第 1 个时长"));
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(form.Chart1->Marks(c)->count(), 0);
}

// A code the protocol table names is shown with its protocol and parameters, as the log names it
// when it is learned.
TEST_F(AnalyserTest, TheCompareNamesEachCodesProtocol)
{
    // OnePress gives signed durations. abs removes the sign, and the final value is dropped before
    // the train is learned.
    const irp::TRenderResult denon = irp::TProtocolTable::Standard().Render("Denon", {{"D", 2}, {"F", 30}});
    ASSERT_TRUE(denon.Render) << denon.Error.toStdString();
    std::vector<int> durations;
    for (int d : denon.Render->OnePress())
        durations.push_back(std::abs(d));
    durations.pop_back();
    learnInto(1, durations);
    learnInto(3, nec(0x08));
    learnInto(4, {3000, 3000, 3000, 3000, 3000});
    const int before = logLineCount();
    choose(form.Analyser->CompareItem);
    const QStringList lines = logSince(before);
    ASSERT_GE(lines.size(), 3);
    // The last three lines show the three forms a channel's protocol can take: a table protocol
    // with its parameters, a built-in decoder's address/command form, and an unnamed code.
    EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{u8("1 通道 协议：Denon D=2 F=30"), u8("3 通道 协议：NEC 0x04/0x08"),
                                                        u8("4 通道 协议：未识别")}));
}

TEST_F(AnalyserTest, DifferentButtonsAreDifferentAndTheirDifferingDurationsAreMarked)
{
    learnInto(1, nec(0x08));
    // A 20 µs stretch stays inside the tolerance, so channel 2 is marked at the same two positions
    // as channels 1 and 3.
    learnInto(2, nec(0x08, 20));
    learnInto(3, nec(0x0A));
    choose(form.Analyser->CompareItem);
    EXPECT_TRUE(logLines().contains(u8("解码数据不同......")));
    // 0x08 and 0x0A differ in one command bit and its inverse: two spaces.
    EXPECT_TRUE(logLines().contains(u8("超出容差（25%，至少100微秒）的时长：2 个")));
    for (int c = 1; c <= 3; ++c) {
        ASSERT_EQ(form.Chart1->Marks(c)->count(), 2) << c;
        // Each mark sits on the trace, between the two points of a space (the upper level).
        for (const QPointF &m : form.Chart1->Marks(c)->points())
            EXPECT_EQ(m.y(), 2.0 * c) << c;
    }
    // Channel 4 took no part in the comparison, so it has no marks.
    EXPECT_EQ(form.Chart1->Marks(4)->count(), 0);

    // Learning again into a marked channel takes its marks away.
    learnInto(3, nec(0x08));
    EXPECT_EQ(form.Chart1->Marks(3)->count(), 0);
}

// A comparison's marks say how its channels' codes differed; once one of those codes changes or
// goes, the marks on the others no longer describe anything on the chart.
struct MarksCase {
    const char *name;
    bool learn; // else the channel is cleared with its icon
    int channel;
    // Whether channels 1 and 2 still hold their two marks each after the change.
    bool marksStay;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const MarksCase &c, std::ostream *os)
{
    *os << c.name;
}


class CompareMarksTest : public AnalyserTest, public ::testing::WithParamInterface<MarksCase> {};

TEST_P(CompareMarksTest, MarksGoWhenAComparedCodeChanges)
{
    learnInto(1, nec(0x08));
    learnInto(2, nec(0x0A));
    // 0x08 and 0x0A differ in one command bit and its inverse, which gives two marks on each
    // channel.
    choose(form.Analyser->CompareItem);
    ASSERT_EQ(form.Chart1->Marks(1)->count(), 2);
    ASSERT_EQ(form.Chart1->Marks(2)->count(), 2);

    const MarksCase &c = GetParam();
    // The change is either a new code for 0x0B or a click on the channel's clear icon.
    if (c.learn)
        learnInto(c.channel, nec(0x0B));
    else
        QTest::mouseClick(form.Chart1->ClearIcon(c.channel), Qt::LeftButton);
    for (int compared = 1; compared <= 2; ++compared)
        EXPECT_EQ(form.Chart1->Marks(compared)->count(), c.marksStay ? 2 : 0) << compared;
}

// The last argument makes each case's name the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Changes, CompareMarksTest,
                         ::testing::Values(MarksCase{"LearnedAgainIntoAComparedChannel", true, 2, false},
                                           MarksCase{"ComparedChannelCleared", false, 1, false},
                                           MarksCase{"ChannelOutsideTheComparisonLearned", true, 4, true},
                                           MarksCase{"ChannelOutsideTheComparisonCleared", false, 3, true}),
                         [](const auto &info) { return info.param.name; });

TEST_F(AnalyserTest, CopyPutsTheSelectedChannelsMicrosecondsOnTheClipboard)
{
    // A NEC-like frame, then a 40 ms gap, then a repeat frame: 15 durations that must come back
    // exactly as given.
    const std::vector<int> second = {9000, 4500, 560, 1690, 560, 560, 560, 1690, 560, 560, 560, 40000, 9000, 2250, 560};
    learnInto(2, second);
    learnInto(1, nec(0x08));
    // Channel 1 was learned last and so is selected. Clicking channel 2 shows that the copy
    // follows the selected channel, not the most recent one.
    form.Chart1->RadioButton2->click();
    choose(form.Analyser->CopyTimingsItem);
    const QString copied = "9000 4500 560 1690 560 560 560 1690 560 560 560 40000 9000 2250 560";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);
    EXPECT_EQ(lastLine(), u8("已复制 2 通道的时长到剪贴板：15 个，单位微秒......"));

    // Channel 4 holds no code, so a message is logged and the clipboard keeps the earlier text.
    form.Chart1->RadioButton4->click();
    choose(form.Analyser->CopyTimingsItem);
    EXPECT_EQ(lastLine(), u8("没有红外数据......"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);
}

// Counts pixels exactly equal to the colour. QImage::pixel returns ARGB and qRgb sets full alpha,
// so partly transparent pixels do not count.
int countPixels(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

TEST_F(AnalyserTest, ThePngShowsTheChartWithItsTracesAndMarks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    learnInto(2, nec(0x08));
    learnInto(4, nec(0x0A));
    choose(form.Analyser->CompareItem);
    // The file name contains non-ASCII characters, so the path must survive both the dialog and
    // the writer.
    const QString path = dir.filePath(u8("波形图.png"));
    answerSaveDialog(path);
    choose(form.Analyser->ExportPngItem);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(path); }));
    EXPECT_EQ(lastLine(), u8("波形图已导出：%1......").arg(path));

    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    // The image is the chart widget in device pixels; for example, 800×600 at ratio 2 gives
    // 1600×1200.
    EXPECT_EQ(image.size(), form.Chart1->size() * form.Chart1->devicePixelRatioF());
    // Pure blue is the colour checked for channel 2's trace, and dark orange for the marks.
    // Channel 4's trace is not checked.
    EXPECT_GT(countPixels(image, qRgb(0, 0, 255)), 100) << "channel 2's trace";
    EXPECT_GT(countPixels(image, qRgb(255, 140, 0)), 20) << "the comparison's marks";
}

TEST_F(AnalyserTest, TheSvgIsADrawingOfTheChartWithItsRows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    learnInto(1, nec(0x08));
    // Zoomed in, most of the trace lies beyond the plot's right edge.
    form.Chart1->BottomAxis->setRange(0, 2000);
    // The points are saved before the export so they can be compared after it.
    const QList<QPointF> trace = form.Chart1->Series1->points();
    // The path has no suffix, so the export must add .svg itself.
    const QString path = dir.filePath("chart");
    answerSaveDialog(path);
    choose(form.Analyser->ExportSvgItem);
    const QString written = path + ".svg";
    ASSERT_TRUE(waitFor([&] { return QFile::exists(written); })) << "the suffix is added";

    QSvgRenderer svg(written);
    ASSERT_TRUE(svg.isValid());
    // The view box is the widget's size in logical pixels.
    EXPECT_EQ(svg.viewBox(), QRect(QPoint(0, 0), form.Chart1->size()));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(u8("万能学习型红外遥控器波形图"))) << "the title as text";

    // Drawn again, the rows stand where they stand on the screen, and the trace stays inside
    // the plot although the drawing cannot clip.
    QImage drawn(form.Chart1->size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    QPainter painter(&drawn);
    svg.render(&painter);
    painter.end();
    // This is the chart's background colour. More than 50 pixels of any other colour in a radio
    // button's rectangle means a row was drawn there.
    const QRgb background = qRgb(192, 220, 192);
    for (int c = 1; c <= 4; ++c) {
        QWidget *radio = form.Chart1->RadioButton(c);
        // mapTo gives the button's position in chart coordinates, which are also the drawing's
        // coordinates.
        const QImage at = drawn.copy(QRect(radio->mapTo(form.Chart1, QPoint(0, 0)), radio->size()));
        EXPECT_GT(at.width() * at.height() - countPixels(at, background), 50) << c;
    }
    const int plotRight = qRound(form.Chart1->chart()->plotArea().right());
    const int rowsLeft = form.Chart1->RadioButton1->mapTo(form.Chart1, QPoint(0, 0)).x();
    // At least one pixel must lie between the plot's right edge and the rows. The checked strip
    // leaves out two pixels at the plot's edge and one pixel before the rows.
    ASSERT_GT(rowsLeft - plotRight, 3);
    // Pure red is channel 1's trace colour, and none of it may appear in that strip.
    EXPECT_EQ(countPixels(drawn.copy(plotRight + 2, 0, rowsLeft - plotRight - 3, drawn.height()), qRgb(255, 0, 0)), 0)
        << "channel 1's trace stops at the plot's edge";
    EXPECT_EQ(form.Chart1->Series1->points(), trace) << "the trace is whole again after the export";
}

TEST_F(AnalyserTest, AFailedExportIsReportedAndLeavesNoFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both kinds are written into a folder that does not exist. ExportChart is called directly,
    // with no dialog, and the log line must start with the path followed by an opening
    // parenthesis.
    for (auto kind : {TAnalyserMenu::pkPng, TAnalyserMenu::pkSvg}) {
        const QString path = dir.filePath("missing/chart.png");
        form.Analyser->ExportChart(path, kind);
        EXPECT_TRUE(lastLine().startsWith(u8("波形图导出失败：%1（").arg(path))) << lastLine().toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(AnalyserTest, CancellingTheDialogExportsNothing)
{
    // Closes whatever modal widget appears, which cancels the save dialog. Unlike
    // answerSaveDialog, it has no deadline.
    auto *timer = new QTimer(&form);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            dialog->close();
            timer->deleteLater();
        }
    });
    timer->start();
    const int before = logLineCount();
    choose(form.Analyser->ExportPngItem);
    ASSERT_TRUE(waitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
    // A cancelled dialog adds no log line at all.
    EXPECT_EQ(logLineCount(), before);
}

} // namespace
