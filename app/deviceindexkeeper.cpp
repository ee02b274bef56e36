#include "app/deviceindexkeeper.h"

TDeviceIndexKeeper::~TDeviceIndexKeeper()
{
    if (worker)
        worker->join();
}

void TDeviceIndexKeeper::Request(const QString &wanted)
{
    if (wanted == folder && (index || worker))
        return;
    folder = wanted;
    index.reset();
    if (worker)
        return; // the running one's result is dropped in finish, which starts the folder now wanted
    worker = std::make_unique<std::thread>([this, wanted] {
        auto made = std::make_shared<const TDeviceIndex>(IndexDeviceDatabase(wanted));
        // Queued to the keeper's thread; a keeper destroyed meanwhile joins this thread first, so
        // the call is dropped with it.
        QMetaObject::invokeMethod(this, [this, made, wanted] { finish(made, wanted); }, Qt::QueuedConnection);
    });
}

void TDeviceIndexKeeper::finish(const std::shared_ptr<const TDeviceIndex> &made, const QString &madeFor)
{
    worker->join();
    worker.reset();
    if (madeFor != folder) {
        Request(folder);
        return;
    }
    index = made;
    emit Ready();
}
