/*
 * Adds the code menu to the main form and carries out its actions on a chart channel. Each action
 * runs under ReportErrors; reading or writing a library file runs on a worker thread through
 * inBackground, which disables every menu action while busy and hands the result back to the GUI
 * thread, where the pick dialogs run and results are logged through the form. LibraryPath names
 * the library every action uses; it changes only after opening or saving as has succeeded. Threads
 * still running are joined on destruction.
 */
#include "app/codesui.h"

#include "app/Unit1.h"
#include "app/application.h"
#include "app/channelchart.h"
#include "app/codedialogs.h"
#include "app/devicebrowser.h"
#include "app/deviceindexkeeper.h"
#include "app/messagebox.h"
#include "app/protocolcodedialog.h"
#include "core/formats/codeformats.h"
#include "core/hextext.h"
#include "core/protocols/protocols.h"

#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace {

QString entryText(const TCodeRecord &r)
{
    // Name, then " — remote" and " (protocol)" only when present: Name "Power", Remote "TV" and no
    // protocol give "Power  —  TV".
    QString text = r.Name;
    if (!r.Remote.isEmpty())
        text += QStringLiteral("  —  ") + r.Remote;
    if (!r.Protocol.isEmpty())
        text += QStringLiteral("  (") + r.Protocol + u')';
    return text;
}

QStringList entries(const std::vector<TCodeRecord> &records)
{
    QStringList list;
    // One text per record in the same order, so a row index in a pick dialog is an index into the
    // records.
    list.reserve(static_cast<qsizetype>(records.size()));
    for (const TCodeRecord &r : records)
        list << entryText(r);
    return list;
}

QString pickFile(QWidget *parent, bool save, const QString &title, const QStringList &filters, QString *filter)
{
    QFileDialog dialog(parent, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    // Cancelling, or accepting with no file, gives an empty string, which every caller treats as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // The chosen filter is written only when a file was picked.
    if (filter)
        *filter = dialog.selectedNameFilter();
    return dialog.selectedFiles().front();
}

QStringList formatFilters()
{
    QStringList filters;
    for (const TFormatInfo &f : CodeFormats())
        if (f.Exports)
            filters << FormatFilter(f.Format);
    return filters;
}

// The list texts are made on the worker thread too: for a large library they take a while.
struct TListedLibrary {
    TLibraryRead Library;
    QStringList Entries;
};

TListedLibrary listLibrary(const QString &path)
{
    TListedLibrary listed{LoadCodeLibrary(path), {}};
    listed.Entries = entries(listed.Library.Records);
    return listed;
}

// What an export offers: the library, and the record the channel's code was loaded from or saved
// as, whose name the exported code then keeps.
struct TExportChoice {
    TListedLibrary Listed;
    std::optional<TCodeRecord> ChannelRecord;
};

TExportChoice exportChoice(const QString &path, const QString &channelHex)
{
    TExportChoice choice{listLibrary(path), std::nullopt};
    // The library record whose code matches the channel's bytes, parsed leniently; it is copied,
    // since the pointer points into records that move with the choice.
    if (const TCodeRecord *r = RecordOfReply(choice.Listed.Library.Records, HexTextToBytes(channelHex, THexParse::Lenient)))
        choice.ChannelRecord = *r;
    return choice;
}

struct TListedImport {
    TImport In;
    QStringList Entries;
};

struct TLibraryChange {
    QString Error;
    size_t Count = 0;
};

// Reads the library, adds the records and saves it; a library that cannot be read is left alone,
// so that a bad file is never replaced by one holding only the new records.
TLibraryChange addToLibrary(const QString &path, const std::vector<TCodeRecord> &records)
{
    TLibraryChange change;
    TLibraryRead library = LoadCodeLibrary(path);
    if (!library.Ok()) {
        // The read error is kept and the note appended; nothing is saved.
        change.Error = library.Error + TCodesUi::tr("\n编码库未改动。");
        return change;
    }
    for (const TCodeRecord &r : records)
        PutRecord(library.Records, r);
    change.Error = SaveCodeLibrary(path, library.Records);
    // Count is the library's size after the change, not the number of records added.
    change.Count = library.Records.size();
    return change;
}

} // namespace

TCodesUi::TCodesUi(TForm1 *owner)
    : QObject(owner), LibraryPath(DefaultCodeLibraryPath()), DeviceIndex(new TDeviceIndexKeeper(this)), form(owner)
{
    // Every action starts without text; Retranslate fills them in.
    Menu = form->menuBar()->addMenu(QString());
    SaveAction = Menu->addAction(QString());
    LoadAction = Menu->addAction(QString());
    ImportAction = Menu->addAction(QString());
    ExportAction = Menu->addAction(QString());
    Menu->addSeparator();
    OpenAction = Menu->addAction(QString());
    SaveAsAction = Menu->addAction(QString());
    Menu->addSeparator();
    GenerateAction = Menu->addAction(QString());
    BrowseAction = Menu->addAction(QString());
    // The selected channel is read when an action fires, not when the menu is built.
    auto selected = [this] { return form->Chart1->SelectedChannel(); };
    connect(SaveAction, &QAction::triggered, this, [=, this] { ReportErrors([&] { SaveToLibrary(selected()); }); });
    connect(LoadAction, &QAction::triggered, this, [=, this] { ReportErrors([&] { LoadFromLibrary(selected()); }); });
    connect(ImportAction, &QAction::triggered, this, [=, this] { ReportErrors([&] { Import(selected()); }); });
    connect(ExportAction, &QAction::triggered, this, [=, this] { ReportErrors([&] { Export(selected()); }); });
    connect(OpenAction, &QAction::triggered, this, [this] { ReportErrors([&] { OpenLibrary(); }); });
    connect(SaveAsAction, &QAction::triggered, this, [this] { ReportErrors([&] { SaveLibraryAs(); }); });
    connect(GenerateAction, &QAction::triggered, this, [=, this] { ReportErrors([&] { GenerateCode(selected()); }); });
    connect(BrowseAction, &QAction::triggered, this, [this] { ReportErrors([&] { BrowseDevices(); }); });

    // The channels' context menus hang in this menu too: a popup opened on a control is a window
    // of its own, which assistive technology finds from the main window only through a menu.
    Menu->addSeparator();
    for (int c = 1; c <= 4; ++c) {
        // Menus for channels 1 to 4 are kept at index channel - 1, which ChannelMenu and setBusy
        // rely on.
        channelMenus.at(c - 1) = makeChannelMenu(c);
        Menu->addMenu(channelMenus.at(c - 1));
        attachContextMenu(form->Chart1->RadioButton(c), c);
        attachContextMenu(form->Chart1->EmitButton(c), c);
    }
}

TCodesUi::~TCodesUi()
{
    // A worker still inside its work blocks destruction until it finishes.
    for (const std::shared_ptr<std::thread> &t : running)
        t->join();
}

QMenu *TCodesUi::makeChannelMenu(int channel)
{
    auto *menu = new QMenu(form);
    // The channel is captured by value, so each menu acts on its own channel whatever is selected.
    connect(menu->addAction(QString()), &QAction::triggered, this,
            [=, this] { ReportErrors([&] { SaveToLibrary(channel); }); });
    connect(menu->addAction(QString()), &QAction::triggered, this,
            [=, this] { ReportErrors([&] { LoadFromLibrary(channel); }); });
    connect(menu->addAction(QString()), &QAction::triggered, this, [=, this] { ReportErrors([&] { Import(channel); }); });
    connect(menu->addAction(QString()), &QAction::triggered, this, [=, this] { ReportErrors([&] { Export(channel); }); });
    return menu;
}

void TCodesUi::Retranslate()
{
    // Marked for translation here and translated below; the four texts label both the first four
    // main actions and each channel menu's four actions, in the order they were added.
    const char *const items[] = {QT_TR_NOOP("保存到编码库…"), QT_TR_NOOP("从编码库载入…"), QT_TR_NOOP("导入…"),
                                 QT_TR_NOOP("导出…")};
    Menu->setTitle(tr("编码"));
    const QList<QAction *> actions = {SaveAction, LoadAction, ImportAction, ExportAction};
    for (int k = 0; k < 4; ++k)
        actions[k]->setText(tr(items[k]));
    OpenAction->setText(tr("打开编码库…"));
    SaveAsAction->setText(tr("编码库另存为…"));
    GenerateAction->setText(tr("按协议生成…"));
    BrowseAction->setText(tr("设备编码库…"));
    for (int c = 1; c <= 4; ++c) {
        QMenu *menu = ChannelMenu(c);
        menu->setTitle(tr("%1 通道编码").arg(c));
        menu->setAccessibleName(menu->title());
        for (int k = 0; k < 4; ++k)
            menu->actions().at(k)->setText(tr(items[k]));
    }
}

// Attached to the control itself, wherever its parent is.
void TCodesUi::attachContextMenu(QWidget *control, int channel)
{
    // Without the custom policy the request signal is never emitted; the position arrives in the
    // control's coordinates and is mapped to the screen.
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this,
            [=, this](const QPoint &at) { ChannelMenu(channel)->popup(control->mapToGlobal(at)); });
}

template <typename R>
void TCodesUi::inBackground(std::function<R()> work, std::function<void(R)> done)
{
    setBusy(true);
    // R must be default-constructible; the worker overwrites this value, and only the posted call
    // reads it.
    auto result = std::make_shared<R>();
    auto job = std::make_shared<std::thread>();
    // The job is listed before the thread starts, so the destructor can join it from the first
    // moment; the thread's own copy of the pointer keeps it alive until it is erased.
    running.push_back(job);
    // The result is taken only after the join, which orders the worker's writes before the reads.
    // A window closed mid-job joins it in its destructor, and the posted call is then dropped.
    *job = std::thread([this, work, result, job, done] {
        *result = work();
        QMetaObject::invokeMethod(
            this,
            [this, job, result, done] {
                // The worker has posted this call as its last step, so the join returns once the
                // thread ends.
                job->join();
                std::erase(running, job);
                setBusy(false);
                ReportErrors([&] { done(std::move(*result)); });
            },
            Qt::QueuedConnection);
    });
}

void TCodesUi::setBusy(bool on)
{
    // Every action of the main menu, including the channel submenus' entries and separators, and
    // every channel menu action is disabled while busy and re-enabled afterwards.
    busy = on;
    for (QAction *a : Menu->actions())
        a->setEnabled(!on);
    for (QMenu *m : channelMenus) {
        for (QAction *a : m->actions())
            a->setEnabled(!on);
    }
}

void TCodesUi::report(const QString &text)
{
    ShowStopMessage(form, text, tr("提示信息"));
}

void TCodesUi::SaveToLibrary(int channel)
{
    const QString hex = form->Chart1->ChannelCode(channel);
    if (hex.isEmpty()) {
        // An empty channel only logs a line; no dialog opens.
        form->AddLogLine(QString());
        form->AddLogLine(tr("没有红外数据......"));
        return;
    }
    TCodeRecord record;
    record.Code = CodeFromReply(HexTextToBytes(hex, THexParse::Lenient));
    // The hint may be empty, and the save dialog then leaves out its protocol row.
    record.Protocol = ProtocolHint(record.Code.DurationsUs);
    saveNamed(record);
}

void TCodesUi::saveNamed(TCodeRecord record)
{
    TCodeSaveDialog dialog(form, record.Protocol);
    if (dialog.exec() != QDialog::Accepted)
        return;
    record.Name = dialog.Name();
    record.Remote = dialog.Remote();
    record.Notes = dialog.Notes();
    // The path is copied before the job starts, so the job writes the library that was current
    // when it began.
    const QString path = LibraryPath;
    inBackground<TLibraryChange>([path, record] { return addToLibrary(path, {record}); },
                                 [this, record](TLibraryChange change) {
                                     if (!change.Error.isEmpty()) {
                                         report(change.Error);
                                         return;
                                     }
                                     form->AddLogLine(QString());
                                     form->AddLogLine(tr("已保存到编码库：%1......").arg(record.Name));
                                 });
}

void TCodesUi::GenerateCode(int channel)
{
    TProtocolCodeDialog dialog(form, channel);
    // Nothing happens if the dialog is cancelled or its typed code is not valid.
    if (dialog.exec() != QDialog::Accepted || !dialog.Typed().Ok())
        return;
    const TTypedCode &typed = dialog.Typed();
    // Into the channel loads the code at once; otherwise it is saved through the same naming
    // dialog as a channel's code.
    if (dialog.Destination() == TProtocolCodeDialog::IntoChannel) {
        form->LoadCode(channel, typed.Code);
        return;
    }
    TCodeRecord record;
    record.Code = typed.Code;
    record.Protocol = typed.Protocol;
    saveNamed(record);
}

void TCodesUi::LoadFromLibrary(int channel)
{
    const QString path = LibraryPath;
    inBackground<TListedLibrary>([path] { return listLibrary(path); }, [this, channel](TListedLibrary listed) {
        const TLibraryRead &library = listed.Library;
        if (!library.Ok()) {
            report(library.Error);
            return;
        }
        if (library.Records.empty()) {
            // An empty library is reported with its path rather than opening an empty pick list.
            report(tr("编码库 %1 中没有编码").arg(LibraryPath));
            return;
        }
        TCodePickDialog dialog(form, [channel] { return tr("从编码库载入 %1 通道").arg(channel); }, listed.Entries, false);
        if (dialog.exec() != QDialog::Accepted || dialog.Picked().empty())
            return;
        // Single selection, so only the first picked row counts; entries were built in record
        // order, so the row is the record index.
        form->LoadCode(channel, library.Records.at(static_cast<size_t>(dialog.Picked().front())).Code);
    });
}

void TCodesUi::Import(int channel)
{
    const QString file = pickFile(form, false, tr("导入编码"), QStringList{ImportFileFilter(), tr("所有文件 (*)")},
                                  nullptr);
    if (file.isEmpty())
        return;
    inBackground<TListedImport>([file] {
        // Reading the file and making its list texts both run on the worker thread.
        TListedImport listed{ImportCodeFile(file), {}};
        listed.Entries = entries(listed.In.Records);
        return listed;
    }, [this, channel, file](TListedImport listed) {
        const TImport &in = listed.In;
        if (!in.Ok()) {
            report(in.Error);
            return;
        }
        // Refused records are logged even when nothing could be imported.
        logRefusals(file, in.Refused);
        if (in.Records.empty()) {
            report(tr("文件中没有可导入的编码：\n") + RefusalsText(in.Refused));
            return;
        }
        TCodePickDialog dialog(form, [] { return tr("导入到编码库"); }, listed.Entries, true);
        if (dialog.exec() != QDialog::Accepted || dialog.Picked().empty())
            return;
        std::vector<TCodeRecord> picked;
        for (int row : dialog.Picked())
            picked.push_back(in.Records.at(static_cast<size_t>(row)));
        // One code picked is one the user means to send now.
        addRecords(picked, picked.size() == 1 ? channel : 0);
    });
}

void TCodesUi::BrowseDevices()
{
    if (!Browser) {
        // The browser is created on first use and reused; without a SettingsPath function it gets
        // an empty path.
        Browser = new TDeviceBrowser(form, DeviceIndex, [this] { return SettingsPath ? SettingsPath() : std::string(); });
        connect(Browser, &TDeviceBrowser::IntoChannel, this, [this](const TCodeRecord &record) {
            // Loads into the channel selected when the signal arrives.
            ReportErrors([&] { form->LoadCode(form->Chart1->SelectedChannel(), record.Code); });
        });
        connect(Browser, &TDeviceBrowser::IntoLibrary, this, [this](const TImport &device, const QString &name) {
            ReportErrors([&] {
                // Two jobs on one library at once would each write back what the other did not see.
                if (Busy()) {
                    report(tr("编码库正在读写，请稍后再导入"));
                    return;
                }
                logRefusals(name, device.Refused);
                addRecords(device.Records, 0);
            });
        });
    }
    Browser->show();
    Browser->raise();
    Browser->activateWindow();
}

void TCodesUi::logRefusals(const QString &file, const std::vector<TRefusal> &refused)
{
    if (!refused.empty()) {
        form->AddLogLine(QString());
        // Two refused records, for example, log a blank line, the count line, then one line for
        // each.
        form->AddLogLine(tr("%1 中有 %2 条记录未导入......").arg(file).arg(refused.size()));
    }
    for (const TRefusal &r : refused)
        form->AddLogLine(tr("未导入：") + r.Text());
}

void TCodesUi::addRecords(const std::vector<TCodeRecord> &records, int loadInto)
{
    const QString path = LibraryPath;
    inBackground<TLibraryChange>([path, records] { return addToLibrary(path, records); },
                                 [this, loadInto, records](TLibraryChange change) {
                                     if (!change.Error.isEmpty()) {
                                         report(change.Error);
                                         return;
                                     }
                                     form->AddLogLine(QString());
                                     form->AddLogLine(tr("导入 %1 个编码到编码库......").arg(records.size()));
                                     // Only the first record is loaded, and only for a channel
                                     // number above 0.
                                     if (loadInto > 0)
                                         form->LoadCode(loadInto, records.front().Code);
                                 });
}

void TCodesUi::Export(int channel)
{
    const QString path = LibraryPath;
    // The channel's code is read on the GUI thread before the job starts.
    const QString hex = form->Chart1->ChannelCode(channel);
    inBackground<TExportChoice>([path, hex] { return exportChoice(path, hex); }, [this, channel, hex](TExportChoice choice) {
        const TListedLibrary &listed = choice.Listed;
        const TLibraryRead &library = listed.Library;
        if (!library.Ok()) {
            report(library.Error);
            return;
        }
        std::vector<TCodeRecord> records;
        QStringList texts;
        if (!hex.isEmpty()) {
            // Starts from the matching library record, keeping its name, remote and notes, or from
            // an empty record, and always takes the channel's own code.
            TCodeRecord current = choice.ChannelRecord.value_or(TCodeRecord());
            current.Code = CodeFromReply(HexTextToBytes(hex, THexParse::Lenient));
            const QString place = tr("%1 通道").arg(channel);
            if (current.Name.isEmpty())
                current.Name = place;
            records.push_back(current);
            texts << (choice.ChannelRecord ? place + tr("：") + entryText(current) : entryText(current));
        }
        // The channel's code, if any, is row 0 and the library follows in order, so texts and
        // records stay aligned row for row.
        records.insert(records.end(), library.Records.begin(), library.Records.end());
        texts += listed.Entries;
        if (records.empty()) {
            report(tr("没有可导出的编码：通道和编码库都是空的"));
            return;
        }
        TCodePickDialog dialog(form, [] { return tr("导出编码"); }, texts, true);
        // With a channel code, only that row starts selected; otherwise every library row stays
        // selected.
        if (!hex.isEmpty()) {
            dialog.List->clearSelection();
            dialog.List->item(0)->setSelected(true);
        }
        if (dialog.exec() != QDialog::Accepted || dialog.Picked().empty())
            return;
        std::vector<TCodeRecord> picked;
        for (int row : dialog.Picked())
            picked.push_back(records.at(static_cast<size_t>(row)));
        // The first picked record's remote names the export; an empty one falls back to "irtool"
        // in exportRecords.
        exportRecords(picked, picked.front().Remote);
    });
}

void TCodesUi::exportRecords(const std::vector<TCodeRecord> &records, const QString &remote)
{
    QString filter;
    const QString file = pickFile(form, true, tr("导出编码"), formatFilters(), &filter);
    if (file.isEmpty())
        return;
    // A filter that names no known format falls back to the IR file format; the file is written to
    // the target's path.
    const TExportTarget target = ExportTarget(file, FormatOfFilter(filter).value_or(TCodeFormat::IrFile));
    const TExport out = ExportCodes(target.Format, records, remote.isEmpty() ? QStringLiteral("irtool") : remote);
    if (!out.Error.isEmpty()) {
        report(out.Error);
        return;
    }
    if (const QString error = WriteCodeFile(target.Path, out.Text); !error.isEmpty()) {
        report(error);
        return;
    }
    form->AddLogLine(QString());
    form->AddLogLine(
        tr("已导出 %1 个编码（%2）到 %3......").arg(records.size()).arg(FormatName(target.Format), target.Path));
    // A note from the exporter is logged after the success line.
    if (!out.Note.isEmpty())
        form->AddLogLine(out.Note + QStringLiteral("......"));
}

void TCodesUi::OpenLibrary()
{
    const QString file = pickFile(form, false, tr("打开编码库"), QStringList{tr("编码库 (*.txt)"), tr("所有文件 (*)")}, nullptr);
    if (file.isEmpty())
        return;
    inBackground<TLibraryRead>([file] { return LoadCodeLibrary(file); }, [this, file](TLibraryRead library) {
        if (!library.Ok()) {
            report(library.Error);
            return;
        }
        // The library path changes only after the new file has been read successfully.
        LibraryPath = file;
        form->AddLogLine(QString());
        form->AddLogLine(tr("编码库：%1，%2 个编码......").arg(file).arg(library.Records.size()));
    });
}

void TCodesUi::SaveLibraryAs()
{
    const QString file = pickFile(form, true, tr("编码库另存为"), QStringList{tr("编码库 (*.txt)")}, nullptr);
    if (file.isEmpty())
        return;
    const QString from = LibraryPath;
    inBackground<TLibraryChange>(
        [from, file] {
            TLibraryChange change;
            const TLibraryRead library = LoadCodeLibrary(from);
            // An unreadable current library is reported and no file is written.
            change.Error = library.Ok() ? SaveCodeLibrary(file, library.Records) : library.Error;
            change.Count = library.Records.size();
            return change;
        },
        [this, file](TLibraryChange change) {
            if (!change.Error.isEmpty()) {
                report(change.Error);
                return;
            }
            // After a successful save the copy becomes the library that later actions use.
            LibraryPath = file;
            form->AddLogLine(QString());
            form->AddLogLine(tr("编码库：%1，%2 个编码......").arg(file).arg(change.Count));
        });
}
