#pragma once
// The main window's code library and file exchange: the menu "编码" (for the selected channel)
// and a context menu on each channel's radio button and emit button (for that channel), which is
// also a submenu of "编码". Reading
// and writing files runs on a worker thread, so that a large library or file never stalls the
// window; the dialogs and the channel are handled on the window's thread when the work is done.
// While one such job runs, the actions are disabled.
#include "core/codelibrary.h"
#include "core/formats/importresult.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QAction;
class QMenu;
class TDeviceBrowser;
class TDeviceIndexKeeper;
class TForm1;

class TCodesUi : public QObject {
    Q_OBJECT
public:
    explicit TCodesUi(TForm1 *form);
    ~TCodesUi() override;
    // The menus' texts in the current language; the window calls it on a change of language.
    void Retranslate();

    QMenu *Menu;
    QAction *SaveAction, *LoadAction, *ImportAction, *ExportAction, *OpenAction, *SaveAsAction;
    QAction *GenerateAction; // "按协议生成…", for the selected channel
    QAction *BrowseAction;   // "设备编码库…"
    // The channel's context menu, with the same first four actions for that channel.
    QMenu *ChannelMenu(int channel) const { return channelMenus.at(channel - 1); }

    QString LibraryPath;
    // The settings file the device database's folder is kept in; empty: not kept.
    std::function<std::string()> SettingsPath;
    TDeviceIndexKeeper *DeviceIndex;
    // Made at the first opening and kept, with the index, for the next; null before.
    TDeviceBrowser *Browser = nullptr;
    bool Busy() const { return busy; }

    void SaveToLibrary(int channel);
    void LoadFromLibrary(int channel);
    void Import(int channel);
    void Export(int channel);
    void OpenLibrary();
    void SaveLibraryAs();
    // A code typed by its protocol, into the channel or the library.
    void GenerateCode(int channel);
    // Shows the device browser, not modal; its picks go into the selected channel or the library.
    void BrowseDevices();

private:
    template <typename R>
    void inBackground(std::function<R()> work, std::function<void(R)> done);
    void setBusy(bool on);
    void report(const QString &text);
    QMenu *makeChannelMenu(int channel);
    void attachContextMenu(QWidget *control, int channel);
    // Asks for the record's name, remote and notes, then adds it to the library.
    void saveNamed(TCodeRecord record);
    void logRefusals(const QString &file, const std::vector<TRefusal> &refused);
    // Adds the records to the library in the background and loads the first into the channel
    // (from 1; 0: none) once they are kept.
    void addRecords(const std::vector<TCodeRecord> &records, int loadInto);
    void exportRecords(const std::vector<TCodeRecord> &records, const QString &remote);

    TForm1 *form;
    std::array<QMenu *, 4> channelMenus{};
    std::vector<std::shared_ptr<std::thread>> running;
    bool busy = false;
};
