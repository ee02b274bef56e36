/*
 * Shows the device database as three linked lists and a function tree, each kept in step with the
 * one above it: a change at one level refills every level below through the chain showBrands →
 * showTypes → showFiles → showDevice → showStatus. The brand list shows a search-filtered copy of
 * the keeper's index, held in shown, and brand() and type() map the current rows back into that
 * copy. The device file picked is read at once into device. The keeper's Ready signal runs the
 * chain again from showIndex, which also writes the folder into the settings file once its index
 * reads. The two take buttons only emit signals.
 */
#include "app/devicebrowser.h"

#include "app/codedialogs.h"
#include "app/deviceindexkeeper.h"
#include "core/formats/devicecodes.h"
#include "core/parameterfile.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// Each readable function row stores its record's index in device.Records under this role. Refused
// rows have no value here, which is how the take button and showStatus tell the two kinds of row
// apart.
constexpr int RecordRole = Qt::UserRole;

// Fills a list with names, keeping the row of the name picked before when it is still there.
template <typename T>
void fillNames(QListWidget *list, const std::vector<T> &items)
{
    const QString picked = list->currentItem() ? list->currentItem()->text() : QString();
    // With signals blocked, clear(), addItem and setCurrentItem never fire currentRowChanged.
    // Without this, the next level would be refilled on every single change; each show… method
    // instead refills the next level itself, once, after this.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const T &item : items)
        list->addItem(item.Name);
    // For example, if "Sony" was picked and the new search still lists it at row 3, row 3 becomes
    // current again. If the name is gone, no row is current and the levels below empty out.
    const QList<QListWidgetItem *> again = list->findItems(picked, Qt::MatchExactly);
    list->setCurrentItem(again.isEmpty() ? nullptr : again.front());
}

} // namespace

TDeviceBrowser::TDeviceBrowser(QWidget *parent, TDeviceIndexKeeper *keeper, std::function<std::string()> settingsPath)
    : QDialog(parent), keeper(keeper), settingsPath(std::move(settingsPath))
{
    FolderLabel = new QLabel(this);
    FolderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FolderButton = new QPushButton(this);
    FolderButton->setAutoDefault(false);
    SearchLabel = new QLabel(this);
    SearchEdit = new QLineEdit(this);
    SearchEdit->setClearButtonEnabled(true);
    SearchLabel->setBuddy(SearchEdit);
    BrandList = new QListWidget(this);
    TypeList = new QListWidget(this);
    FileList = new QListWidget(this);
    for (QListWidget *list : {BrandList, TypeList, FileList})
        list->setUniformItemSizes(true);
    FunctionList = new QTreeWidget(this);
    FunctionList->setRootIsDecorated(false);
    FunctionList->setUniformRowHeights(true);
    FunctionList->setColumnCount(2);
    FunctionList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    StatusLabel = new QLabel(this);
    StatusLabel->setWordWrap(true);
    const TTakeButtons buttons = MakeTakeButtons(this);
    ChannelButton = buttons.Channel;
    LibraryButton = buttons.Library;
    CloseButton = buttons.Close;

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(FolderLabel, 1);
    folderRow->addWidget(FolderButton);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(SearchLabel);
    searchRow->addWidget(SearchEdit, 1);
    auto *lists = new QHBoxLayout;
    // Brands and types each get stretch 2 and files get 1; the function tree gets 4. The headings
    // are pushed in the order brands, types, files, and retranslateUi relies on that order by
    // index.
    for (auto [list, stretch] : {std::pair<QListWidget *, int>{BrandList, 2}, {TypeList, 2}, {FileList, 1}}) {
        auto *column = new QVBoxLayout;
        auto *heading = new QLabel(this);
        heading->setBuddy(list);
        listHeadings.push_back(heading);
        column->addWidget(heading);
        column->addWidget(list);
        lists->addLayout(column, stretch);
    }
    lists->addWidget(FunctionList, 4);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(folderRow);
    layout->addLayout(searchRow);
    layout->addLayout(lists, 1);
    layout->addWidget(StatusLabel);
    layout->addLayout(buttons.Row);

    connect(FolderButton, &QPushButton::clicked, this, &TDeviceBrowser::chooseFolder);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TDeviceBrowser::showBrands);
    connect(BrandList, &QListWidget::currentRowChanged, this, &TDeviceBrowser::showTypes);
    connect(TypeList, &QListWidget::currentRowChanged, this, &TDeviceBrowser::showFiles);
    connect(FileList, &QListWidget::currentRowChanged, this, &TDeviceBrowser::showDevice);
    connect(FunctionList, &QTreeWidget::currentItemChanged, this, &TDeviceBrowser::showStatus);
    // A double-click acts as the channel button, so it goes through the same check that skips rows
    // without a record index.
    connect(FunctionList, &QTreeWidget::itemDoubleClicked, ChannelButton, &QPushButton::click);
    connect(ChannelButton, &QPushButton::clicked, this, [this] {
        if (const QTreeWidgetItem *item = FunctionList->currentItem(); item && item->data(0, RecordRole).isValid())
            emit IntoChannel(device.Records.at(item->data(0, RecordRole).toULongLong()));
    });
    connect(LibraryButton, &QPushButton::clicked, this, [this] {
        if (!device.Records.empty())
            emit IntoLibrary(device, deviceName);
    });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    // When an indexing finishes, this rebuilds every list from the new index.
    connect(keeper, &TDeviceIndexKeeper::Ready, this, &TDeviceBrowser::showIndex);
    retranslateUi();
    resize(900, 520);

    // The folder kept in the settings file is opened again at start. With no settings file or no
    // kept key, the lists stay empty until a folder is chosen.
    const std::string settings = this->settingsPath();
    const QString kept = settings.empty() ? QString() : QString::fromStdString(ReadDeviceDatabaseKey(settings));
    if (!kept.isEmpty())
        OpenFolder(kept);
}

void TDeviceBrowser::retranslateUi()
{
    setWindowTitle(tr("设备编码库"));
    FolderButton->setText(tr("选择文件夹…"));
    SearchLabel->setText(tr("搜索品牌或类型"));
    SearchEdit->setAccessibleName(SearchLabel->text());
    const QStringList headings = {tr("品牌"), tr("设备类型"), tr("设备文件")};
    for (int k = 0; k < 3; ++k) {
        listHeadings[k]->setText(headings[k]);
        listHeadings[k]->buddy()->setAccessibleName(headings[k]);
    }
    FunctionList->setAccessibleName(tr("功能"));
    FunctionList->setHeaderLabels({tr("功能"), tr("协议与参数")});
    ChannelButton->setText(tr("放入所选通道"));
    LibraryButton->setText(tr("整个设备导入编码库"));
    CloseButton->setText(tr("关闭"));
    // Calls showDevice because the refusal texts and the counts are built with tr. Note that
    // showDevice reads the shown device file again from disk.
    showDevice();
}

void TDeviceBrowser::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void TDeviceBrowser::chooseFolder()
{
    QFileDialog dialog(this, tr("选择设备编码库的文件夹"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!keeper->Folder().isEmpty())
        dialog.setDirectory(keeper->Folder());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        OpenFolder(dialog.selectedFiles().front());
}

void TDeviceBrowser::OpenFolder(const QString &folder)
{
    // cleanPath makes "a/b/" and "a/b" the same string. The keeper compares folders as exact
    // strings, so without it the same folder written another way would be indexed again.
    keeper->Request(QDir::cleanPath(folder));
    // With a kept index, the lists fill now. While indexing, Index() is null, so the lists empty
    // out and the status says the index is being read; Ready later runs this again.
    showIndex();
}

void TDeviceBrowser::showIndex()
{
    const std::shared_ptr<const TDeviceIndex> index = keeper->Index();
    if (index && index->Ok()) {
        const std::string settings = settingsPath();
        // The folder is written only after its index reads without error, and only when it differs
        // from the kept key. So a folder that fails to read is never kept, and the file is not
        // rewritten on every opening.
        if (!settings.empty() && ReadDeviceDatabaseKey(settings) != keeper->Folder().toStdString())
            WriteDeviceDatabaseKey(settings, keeper->Folder().toStdString());
    }
    showBrands();
}

void TDeviceBrowser::showBrands()
{
    const std::shared_ptr<const TDeviceIndex> index = keeper->Index();
    // BrandList rows index into this filtered copy, not into index->Brands.
    shown = index ? SearchDevices(index->Brands, SearchEdit->text()) : std::vector<TDeviceBrand>();
    fillNames(BrandList, shown);
    showTypes();
}

const TDeviceBrand *TDeviceBrowser::brand() const
{
    const int row = BrandList->currentRow();
    // Returns null when no row is current or the row lies outside shown; the levels below treat
    // that as empty.
    return row >= 0 && size_t(row) < shown.size() ? &shown[size_t(row)] : nullptr;
}

const TDeviceType *TDeviceBrowser::type() const
{
    const TDeviceBrand *b = brand();
    const int row = TypeList->currentRow();
    return b && row >= 0 && size_t(row) < b->Types.size() ? &b->Types[size_t(row)] : nullptr;
}

void TDeviceBrowser::showTypes()
{
    const TDeviceBrand *b = brand();
    fillNames(TypeList, b ? b->Types : std::vector<TDeviceType>());
    showFiles();
}

void TDeviceBrowser::showFiles()
{
    const TDeviceType *t = type();
    fillNames(FileList, t ? t->Files : std::vector<TDeviceFile>());
    showDevice();
}

void TDeviceBrowser::showDevice()
{
    const TDeviceType *t = type();
    const int row = FileList->currentRow();
    const QString path = t && row >= 0 && size_t(row) < t->Files.size() ? t->Files[size_t(row)].Path : QString();
    // The file is read on this thread each time the file row changes. With no file picked, device
    // becomes an empty TImport and the function tree is cleared.
    device = path.isEmpty() ? TImport() : ReadDeviceFile(path);
    deviceName = path.isEmpty() ? QString() : DeviceRemoteName(path);
    FunctionList->clear();
    QList<QTreeWidgetItem *> rows;
    // Readable records come first, so row k holds record k; refused rows follow them.
    for (size_t k = 0; k < device.Records.size(); ++k) {
        auto *item = new QTreeWidgetItem({device.Records[k].Name, device.Records[k].Protocol});
        item->setData(0, RecordRole, qulonglong(k));
        rows << item;
    }
    // Rows that could not be read stay in sight with their reason, greyed and not pickable.
    for (const TRefusal &refused : device.Refused) {
        auto *item = new QTreeWidgetItem({refused.Name, tr("未能读取：%1").arg(refused.Reason)});
        item->setToolTip(1, item->text(1));
        item->setFlags(Qt::NoItemFlags);
        rows << item;
    }
    FunctionList->addTopLevelItems(rows);
    // The first function is made current so the channel button works at once. When only refused
    // rows exist, no row is current and the button stays off.
    if (!device.Records.empty())
        FunctionList->setCurrentItem(rows.front());
    showStatus();
}

void TDeviceBrowser::showStatus()
{
    const std::shared_ptr<const TDeviceIndex> index = keeper->Index();
    const QString folder = keeper->Folder();
    FolderLabel->setText(folder.isEmpty() ? tr("尚未选择设备编码库（克隆或解压的副本所在的文件夹）")
                                          : tr("设备编码库：%1").arg(QDir::toNativeSeparators(folder)));
    QString status;
    // A running indexing takes precedence over any earlier result; otherwise a failed index shows
    // its Error, and a good one shows its brand and file counts.
    if (keeper->Indexing())
        status = tr("正在读取设备编码库的目录……");
    else if (index && !index->Ok())
        status = index->Error;
    else if (index)
        status = tr("%1 个品牌，%2 个设备文件").arg(index->Brands.size()).arg(index->FileCount());
    // The device line is added below the index line, for example "Sony TV 1,-1：24 个功能，2 行未能读取".
    if (!device.Ok())
        status += u'\n' + device.Error;
    else if (!device.Records.empty() || !device.Refused.empty())
        status += u'\n' + tr("%1：%2 个功能，%3 行未能读取")
                              .arg(deviceName)
                              .arg(device.Records.size())
                              .arg(device.Refused.size());
    StatusLabel->setText(status);
    const QTreeWidgetItem *item = FunctionList->currentItem();
    ChannelButton->setEnabled(item && item->data(0, RecordRole).isValid());
    LibraryButton->setEnabled(!device.Records.empty());
}
