/*
 * Builds a code from a protocol of the standard table and the parameters typed for it. The search
 * hides the list rows whose name or aliases do not match, and picking a row rebuilds the parameter
 * form from ProtocolParameters. Every edit then re-renders in order: parameter words,
 * RenderTypedCode, the module frame from ReplyForCode, the decoded durations, and the preview
 * trace. showResult then states the code or its error and enables the buttons. take renders once
 * more, keeps the chosen destination and accepts the dialog.
 */
#include "app/protocolcodedialog.h"

#include "app/channelchart.h"
#include "app/codedialogs.h"
#include "core/moduleframe.h"
#include "core/replydecoder.h"

#include <QChart>
#include <QChartView>
#include <QFormLayout>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

// Each row stores its index into the table's entries. Rows are only hidden, never removed or
// reordered, so a row always finds its own entry.
constexpr int EntryRole = Qt::UserRole;
const QColor PreviewBackground(192, 220, 192); // the main chart's

QString entryText(const irp::TProtocolEntry &e)
{
    // For example, name X with aliases Y and Z is shown as "X  (Y, Z)".
    return e.Aliases.isEmpty() ? e.Name : e.Name + QStringLiteral("  (") + e.Aliases.join(QStringLiteral(", ")) + u')';
}

bool matches(const irp::TProtocolEntry &e, const QString &text)
{
    // QString::contains is true for an empty string, so an empty search shows every row.
    if (e.Name.contains(text, Qt::CaseInsensitive))
        return true;
    for (const QString &alias : e.Aliases)
        if (alias.contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

TProtocolCodeDialog::TProtocolCodeDialog(QWidget *parent, int channel) : QDialog(parent), channel(channel)
{
    SearchLabel = new QLabel(this);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setClearButtonEnabled(true);
    ProtocolList = new QListWidget(this);
    ProtocolList->setUniformItemSizes(true);
    ProtocolList->setSelectionMode(QAbstractItemView::SingleSelection);
    const std::vector<irp::TProtocolEntry> &entries = irp::TProtocolTable::Standard().Entries();
    for (size_t k = 0; k < entries.size(); ++k) {
        auto *item = new QListWidgetItem(entryText(entries[k]), ProtocolList);
        item->setData(EntryRole, qulonglong(k));
    }

    ParametersLabel = new QLabel(this);
    auto *parameterBox = new QWidget(this);
    parameters = new QFormLayout(parameterBox);
    parameters->setContentsMargins(0, 0, 0, 0);

    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundBrush(PreviewBackground);
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    timeAxis = new QValueAxis(chart);
    timeAxis->setLabelFormat("%i");
    levelAxis = new QValueAxis(chart);
    // The level axis is hidden; its fixed range keeps the vertical scale the same from one render
    // to the next.
    levelAxis->setRange(0.5, 2.5);
    levelAxis->setVisible(false);
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(levelAxis, Qt::AlignLeft);
    trace = new QLineSeries(chart);
    trace->setPen(QPen(Qt::red, 1));
    chart->addSeries(trace);
    trace->attachAxis(timeAxis);
    trace->attachAxis(levelAxis);
    Preview = new QChartView(chart, this);
    Preview->setMinimumHeight(150);
    Preview->setFocusPolicy(Qt::NoFocus);

    ResultLabel = new QLabel(this);
    ResultLabel->setWordWrap(true);
    ResultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    const TTakeButtons buttons = MakeTakeButtons(this);
    ChannelButton = buttons.Channel;
    LibraryButton = buttons.Library;
    CloseButton = buttons.Close;

    auto *left = new QVBoxLayout;
    left->addWidget(SearchLabel);
    left->addWidget(SearchEdit);
    left->addWidget(ProtocolList);
    auto *right = new QVBoxLayout;
    right->addWidget(ParametersLabel);
    right->addWidget(parameterBox);
    right->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(Preview);
    layout->addWidget(ResultLabel);
    layout->addLayout(buttons.Row);

    connect(SearchEdit, &QLineEdit::textChanged, this, &TProtocolCodeDialog::filter);
    connect(ProtocolList, &QListWidget::currentRowChanged, this, &TProtocolCodeDialog::showProtocol);
    connect(ChannelButton, &QPushButton::clicked, this, [this] { take(IntoChannel); });
    connect(LibraryButton, &QPushButton::clicked, this, [this] { take(IntoLibrary); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    retranslateUi();
    // Makes the first row current, which runs showProtocol and builds its form and its first
    // render.
    ProtocolList->setCurrentRow(0);
    resize(640, 520);
}

void TProtocolCodeDialog::retranslateUi()
{
    setWindowTitle(tr("按协议生成编码"));
    SearchLabel->setText(tr("搜索协议（名称或别名）"));
    SearchEdit->setAccessibleName(tr("搜索协议"));
    ProtocolList->setAccessibleName(tr("协议"));
    ParametersLabel->setText(tr("参数（留空取默认值）"));
    Preview->setAccessibleName(tr("波形预览"));
    Preview->setAccessibleDescription(tr("横轴为时间，单位 10 微秒（0.01 毫秒）"));
    timeAxis->setTitleText(tr("时间（×10 微秒）"));
    ChannelButton->setText(tr("放入 %1 通道").arg(channel));
    LibraryButton->setText(tr("保存到编码库…"));
    CloseButton->setText(tr("关闭"));
    // fields, parameterLabels and ParameterEdits are parallel and built together in showProtocol.
    // For example, a field D with range 0..255 and no default gets the label "D（0..255）" and the
    // placeholder "必填".
    for (size_t k = 0; k < fields.size(); ++k) {
        const TParameterInfo &f = fields[k];
        const QString range = QStringLiteral("%1..%2").arg(f.Min).arg(f.Max);
        parameterLabels[k]->setText(f.Default.isEmpty() ? tr("%1（%2）").arg(f.Name, range)
                                                        : tr("%1（%2，默认 %3）").arg(f.Name, range, f.Default));
        ParameterEdits[k]->setAccessibleDescription(parameterLabels[k]->text());
        ParameterEdits[k]->setPlaceholderText(f.Default.isEmpty() ? tr("必填") : f.Default);
    }
    showResult();
}

void TProtocolCodeDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void TProtocolCodeDialog::filter(const QString &text)
{
    const std::vector<irp::TProtocolEntry> &entries = irp::TProtocolTable::Standard().Entries();
    int first = -1;
    for (int row = 0; row < ProtocolList->count(); ++row) {
        QListWidgetItem *item = ProtocolList->item(row);
        // The search text is trimmed before matching. The current row moves to the first match
        // only when it is hidden or missing; when nothing matches, it is left as it is.
        const bool shown = matches(entries.at(item->data(EntryRole).toULongLong()), text.trimmed());
        item->setHidden(!shown);
        if (shown && first < 0)
            first = row;
    }
    const QListWidgetItem *current = ProtocolList->currentItem();
    if (first >= 0 && (!current || current->isHidden()))
        ProtocolList->setCurrentRow(first);
}

void TProtocolCodeDialog::showProtocol(int row)
{
    // row is -1 when the list has no current row; the form and the result then stay as they were.
    if (row < 0)
        return;
    const std::vector<irp::TProtocolEntry> &entries = irp::TProtocolTable::Standard().Entries();
    protocol = &entries.at(ProtocolList->item(row)->data(EntryRole).toULongLong());
    // QFormLayout::removeRow deletes the row's label and edit, so the old pointers in the vectors
    // are dropped right after.
    while (parameters->rowCount() > 0)
        parameters->removeRow(0);
    ParameterEdits.clear();
    parameterLabels.clear();
    fields = ProtocolParameters(*protocol);
    for (const TParameterInfo &f : fields) {
        auto *edit = new QLineEdit(this);
        edit->setAccessibleName(f.Name);
        auto *label = new QLabel(this);
        label->setBuddy(edit);
        parameters->addRow(label, edit);
        connect(edit, &QLineEdit::textChanged, this, &TProtocolCodeDialog::render);
        ParameterEdits.push_back(edit);
        parameterLabels.push_back(label);
    }
    // Sets the new labels and placeholders. It also calls showResult, and render below then brings
    // the result up to date.
    retranslateUi();
    render();
}

void TProtocolCodeDialog::render()
{
    if (!protocol)
        return;
    QStringList words;
    // Only non-empty edits become "Name=value" words, so empty fields take their defaults. For
    // example, D="5" with F left empty gives ["D=5"].
    for (size_t k = 0; k < fields.size(); ++k)
        if (const QString text = ParameterEdits[k]->text().trimmed(); !text.isEmpty())
            words << fields[k].Name + u'=' + text;
    irp::TParameters given;
    // When the words cannot be read, typed holds only that error and no frame is built.
    if (const std::optional<QString> error = ReadParameterWords(words, given)) {
        typed = TTypedCode();
        typed.Error = *error;
    } else {
        typed = RenderTypedCode(*protocol, given);
    }
    frameError.clear();
    QList<QPointF> points;
    int total = 0;
    if (typed.Ok()) {
        // A code that renders but cannot be framed for the module keeps typed valid and sets
        // frameError instead. That disables only the channel button.
        const TFrameBuild build = ReplyForCode(typed.Code);
        if (build.Ok()) {
            const TDecodedDurations drawn = DecodeDurations(build.Reply);
            points = StepWaveform(drawn.Durations, 1);
            total = drawn.Total;
        } else {
            frameError = build.Error;
        }
    }
    trace->replace(points);
    // The time axis, in 10 µs units, spans at least 100 units plus 2%. A total of 0 gives 0..102;
    // a total of 6750 gives 0..6885.
    timeAxis->setRange(0, std::max(total, 100) * 1.02);
    showResult();
}

void TProtocolCodeDialog::showResult()
{
    QString text;
    if (!protocol) {
        text.clear();
    } else if (!typed.Ok()) {
        text = typed.Error;
    } else {
        const TIrCode &code = typed.Code;
        long long totalUs = 0;
        // The durations are summed in microseconds. For example, 9000 and 4500 give "13.5 毫秒", and
        // a carrier of 38000 Hz reads "38.0 kHz".
        for (int d : code.DurationsUs)
            totalUs += d;
        const QString carrier = code.CarrierHz > 0 ? tr("载波 %1 kHz").arg(code.CarrierHz / 1000.0, 0, 'f', 1)
                                                   : tr("不调制");
        text = tr("%1：%2，%3 个时长，共 %4 毫秒")
                   .arg(typed.Protocol, carrier)
                   .arg(code.DurationsUs.size())
                   .arg(totalUs / 1000.0, 0, 'f', 1);
        if (!frameError.isEmpty())
            text += u'\n' + tr("模块无法发射：") + frameError;
    }
    ResultLabel->setText(text);
    QPalette pal = ResultLabel->palette();
    pal.setColor(QPalette::WindowText, typed.Ok() && frameError.isEmpty() ? palette().color(QPalette::WindowText)
                                                                          : QColor(Qt::red));
    ResultLabel->setPalette(pal);
    // The library still accepts a code the module cannot emit; the channel does not.
    ChannelButton->setEnabled(protocol && typed.Ok() && frameError.isEmpty());
    LibraryButton->setEnabled(protocol && typed.Ok());
}

void TProtocolCodeDialog::take(TDestination where)
{
    // Renders again so the destination gets the code for the current edits. An invalid code leaves
    // the dialog open.
    render();
    if (!typed.Ok())
        return;
    destination = where;
    accept();
}
