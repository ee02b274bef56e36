#pragma once
// The index of the user's copy of the device database, made once on a worker thread and kept for
// the program's run, so that the browser opens at once the second time. Lives on the window's
// thread; Ready is emitted there when an index asked for is done. Destroying the keeper waits for
// a running indexing to end.
#include "core/devicedatabase.h"

#include <QObject>

#include <memory>
#include <thread>

class TDeviceIndexKeeper : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TDeviceIndexKeeper() override;

    // Starts indexing the folder unless its index is kept or being made.
    void Request(const QString &folder);
    // The folder last asked for, and its index once made (null before).
    QString Folder() const { return folder; }
    std::shared_ptr<const TDeviceIndex> Index() const { return index; }
    bool Indexing() const { return worker != nullptr; }

signals:
    void Ready();

private:
    void finish(const std::shared_ptr<const TDeviceIndex> &made, const QString &madeFor);

    QString folder;
    std::shared_ptr<const TDeviceIndex> index;
    std::unique_ptr<std::thread> worker;
};
