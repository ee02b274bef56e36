#pragma once
// "设备编码库…": the user's copy of the device database, browsed brand → device type → device
// file, with a search over brands and types. A device file's functions are listed with their
// protocol and parameters, rows that cannot be rendered with the reason. The picked function goes
// into the selected channel, or the device's codes into the library as one remote; the browser
// only says so (the signals), the window does the work.
//
// The folder is chosen once and kept in the settings file; its index comes from the keeper, which
// makes it on a worker thread and keeps it for the next opening. The browser is not modal, so that
// a function put into a channel can be sent while it stays open.
#include "core/codelibrary.h"
#include "core/devicedatabase.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class TDeviceIndexKeeper;

class TDeviceBrowser : public QDialog {
    Q_OBJECT
public:
    // settingsPath gives the settings file the folder is kept in; empty: not kept.
    TDeviceBrowser(QWidget *parent, TDeviceIndexKeeper *keeper, std::function<std::string()> settingsPath);

    QLabel *FolderLabel, *SearchLabel, *StatusLabel;
    QPushButton *FolderButton, *ChannelButton, *LibraryButton, *CloseButton;
    QLineEdit *SearchEdit;
    QListWidget *BrandList, *TypeList, *FileList;
    QTreeWidget *FunctionList;

    // Indexes the folder (or takes its kept index) and keeps it in the settings file once it reads.
    void OpenFolder(const QString &folder);
    // The device file shown; empty before one is picked.
    const TImport &Device() const { return device; }
    const QString &DeviceName() const { return deviceName; }

signals:
    void IntoChannel(const TCodeRecord &record);
    void IntoLibrary(const TImport &device, const QString &name);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void chooseFolder();
    void showIndex();
    void showBrands();
    void showTypes();
    void showFiles();
    void showDevice();
    void showStatus();
    const TDeviceBrand *brand() const;
    const TDeviceType *type() const;

    std::vector<QLabel *> listHeadings; // above the brands, the types and the files
    TDeviceIndexKeeper *keeper;
    std::function<std::string()> settingsPath;
    std::vector<TDeviceBrand> shown; // the brands the search leaves
    TImport device;
    QString deviceName; // "Sony TV 1,-1"
};
