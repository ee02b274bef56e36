/*
 * Builds the code library's two dialogs and the row of take buttons. Each dialog creates its
 * widgets with empty texts, then retranslateUi fills in every title, label and button text and
 * gives each edit its label's text as accessible name; a LanguageChange event runs it again. The
 * save dialog keeps OK off until the name has a non-blank character. The pick dialog reports the
 * selected rows by index, which callers map back to the list they passed in.
 */
#include "app/codedialogs.h"

#include "app/application.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The buttons' texts are set by the dialog's retranslation, with its own.
QDialogButtonBox *okCancel(QDialog *dialog, QPushButton *&ok)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // OK is handed back through the reference; the caller reaches Cancel through that button's
    // parent, the box made here.
    ok = buttons->button(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

TCodeSaveDialog::TCodeSaveDialog(QWidget *parent, const QString &protocolHint) : QDialog(parent)
{
    auto *form = new QFormLayout;
    NameEdit = new QLineEdit(this);
    RemoteEdit = new QLineEdit(this);
    NotesEdit = new QPlainTextEdit(this);
    NotesEdit->setFixedHeight(60);
    form->addRow(NameLabel = new QLabel(this), NameEdit);
    form->addRow(RemoteLabel = new QLabel(this), RemoteEdit);
    form->addRow(NotesLabel = new QLabel(this), NotesEdit);
    ProtocolLabel = new QLabel(this);
    // Without a hint the label is hidden and kept out of the form, but it still exists, so
    // retranslateUi can set its text unconditionally.
    if (protocolHint.isEmpty())
        ProtocolLabel->hide();
    else
        form->addRow(ProtocolLabel, new QLabel(protocolHint, this));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this, OkButton));
    // The box is the OK button's parent, so the cast finds it even after the layout has taken it
    // into the dialog.
    CancelButton = qobject_cast<QDialogButtonBox *>(OkButton->parent())->button(QDialogButtonBox::Cancel);
    retranslateUi();
    // The name starts empty, so OK starts off; the lambda below turns it on once the trimmed text
    // is non-empty, so a name of only spaces keeps it off.
    OkButton->setEnabled(false);
    connect(NameEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { OkButton->setEnabled(!text.trimmed().isEmpty()); });
}

void TCodeSaveDialog::retranslateUi()
{
    setWindowTitle(tr("保存到编码库"));
    NameLabel->setText(tr("编码名称"));
    NameEdit->setAccessibleName(NameLabel->text());
    RemoteLabel->setText(tr("遥控器"));
    RemoteEdit->setAccessibleName(RemoteLabel->text());
    NotesLabel->setText(tr("备注"));
    NotesEdit->setAccessibleName(NotesLabel->text());
    ProtocolLabel->setText(tr("协议"));
    OkButton->setText(tr("确定"));
    CancelButton->setText(tr("取消"));
}

void TCodeSaveDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

QString TCodeSaveDialog::Name() const
{
    // simplified trims both ends and folds inner runs of whitespace to one space, so "  TV   power
    // " is returned as "TV power".
    return NameEdit->text().simplified();
}

QString TCodeSaveDialog::Remote() const
{
    return RemoteEdit->text().simplified();
}

QString TCodeSaveDialog::Notes() const
{
    // Notes are returned as typed, line breaks included.
    return NotesEdit->toPlainText();
}

TCodePickDialog::TCodePickDialog(QWidget *parent, std::function<QString()> title, const QStringList &entries,
                                 bool several)
    : QDialog(parent), title(std::move(title))
{
    List = new QListWidget(this);
    List->setUniformItemSizes(true);
    List->addItems(entries);
    List->setSelectionMode(several ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // With several, every row starts selected; with one, the first row becomes current and
    // selected, so OK at once picks it. An empty list gets no current row and Picked returns
    // nothing.
    if (several)
        List->selectAll();
    else if (!entries.isEmpty())
        List->setCurrentRow(0);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(List);
    layout->addWidget(okCancel(this, OkButton));
    CancelButton = qobject_cast<QDialogButtonBox *>(OkButton->parent())->button(QDialogButtonBox::Cancel);
    retranslateUi();
    // The double-click has already selected the item, so accepting picks it.
    connect(List, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(420, 360);
}

void TCodePickDialog::retranslateUi()
{
    // The title function is called on every retranslation, so a title holding a channel number is
    // rebuilt in the new language.
    setWindowTitle(title());
    List->setAccessibleName(windowTitle());
    // The save dialog's translation context is reused, so both dialogs share one translation of OK
    // and Cancel.
    OkButton->setText(TCodeSaveDialog::tr("确定"));
    CancelButton->setText(TCodeSaveDialog::tr("取消"));
}

void TCodePickDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

std::vector<int> TCodePickDialog::Picked() const
{
    std::vector<int> rows;
    // Rows are checked in list order, so the result is ascending whatever order they were clicked
    // in.
    for (int i = 0; i < List->count(); ++i) {
        if (List->item(i)->isSelected())
            rows.push_back(i);
    }
    return rows;
}

TTakeButtons MakeTakeButtons(QWidget *dialog)
{
    TTakeButtons b{new QPushButton(dialog), new QPushButton(dialog), new QPushButton(dialog), new QHBoxLayout};
    b.Channel->setDefault(true);
    b.Row->addStretch();
    for (QPushButton *button : {b.Channel, b.Library, b.Close}) {
        // With auto-default off, Enter still reaches the Channel button while another of these
        // buttons has focus.
        if (button != b.Channel)
            button->setAutoDefault(false);
        b.Row->addWidget(button);
    }
    return b;
}
