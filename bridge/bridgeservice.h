#pragma once
// The bridge between the broker and the modules: takes the modules' links (dial-in and dialled),
// reads the requests published under irtool/<bridge-id>/<module>/, checks them in a fixed order
// (bad-request, not-found, offline, bad-code, busy), hands them to the module's session and
// publishes exactly one result for each, the learned codes, the availability of every module seen
// since start, the bridge's own status and, unless turned off, the discovery documents. After
// every (re)connection to the broker all of it is published again. With a state folder, the
// modules served are remembered across restarts: after one, they are offline rather than unknown,
// and their requests wait up to StartGraceMs for them to link again.
//
// Threads: everything runs on the thread of the Qt event loop that created it.
#include "bridge/bridgeconfig.h"
#include "bridge/modulesession.h"
#include "bridge/requestmemory.h"
#include "core/codelibrary.h"
#include "platform/mqtt/mqttclient.h"

#include <QMap>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>

class QTcpServer;

class TBridgeService : public QObject {
    Q_OBJECT
public:
    using TLog = std::function<void(const QString &)>;
    static constexpr int StartGraceMs = 5000;

    TBridgeService(TBridgeConfig config, std::vector<TCodeRecord> library, platform::TMqttClient *mqtt, TLog log,
                   QObject *parent = nullptr);
    // Starts listening (when configured) and dialling; empty on success, else why listening failed.
    QString Start();
    // Takes no new requests (they are answered offline), lets the exchanges under way and waiting
    // finish for at most StopGraceMs and publishes their results, marks the bridge offline and
    // leaves the broker so that it keeps the session for the next start; then Stopped.
    void Stop();
    static constexpr int StopGraceMs = 2000;

    QString Topic(const QString &leaf) const;

signals:
    void Stopped();

private:
    TModuleSession *sessionFor(const QString &id);
    // Once stopping and every module is idle, or the grace is over: goes.
    void stopWhenIdle();
    void leave();
    void rememberSeen();
    void accept();
    void brokerConnected();
    void message(const platform::TMqttMessage &message);
    void handleSend(const QString &module, const platform::TMqttMessage &message);
    void handleLearn(const QString &module, const platform::TMqttMessage &message);
    void finished(const QString &module, const TModuleJob &job, const TJobEnd &end);
    void publishAvailability(const QString &module, bool online);
    void publishDiscovery(const QString &module);
    void publishAllDiscovery();
    // Removes the documents of modules in the list published by an earlier run that are no longer
    // configured.
    void removeDropped(const QByteArray &previousList);
    // A request refused before it reached its module (reachedModule false) may be tried again
    // with the same id.
    void publishResult(const QString &module, const QJsonValue &id, const TReplyTo &replyTo, bool reachedModule,
                       TRequestError error = TRequestError::None, const QString &message = QString());
    // Publishes a request's result on <module>/result and, when asked, on its response topic; then
    // the same for each delivery of the request that came again while it was under way.
    void answer(const QString &module, const QJsonValue &id, const TReplyTo &replyTo, bool reachedModule, const QByteArray &result);
    void publishAnswer(const QString &module, const TReplyTo &replyTo, const QByteArray &result);
    // true when the request with id was seen before: it is answered from its first result, or will
    // be once that is known, and must not be carried out again.
    bool repeated(const QString &module, const QJsonValue &id, const TReplyTo &replyTo);
    // Looks a code up by name (and remote when given); nullptr when the library lacks it.
    const TCodeRecord *findCode(const QString &name, const QString &remote) const;
    // Empty when saved, else why not.
    QString save(const TModuleJob &job, const TIrCode &code);

    TBridgeConfig config_;
    std::vector<TCodeRecord> library_;
    platform::TMqttClient *mqtt_;
    TLog log_;
    QTcpServer *server_ = nullptr;
    std::map<QString, TModuleSession *> sessions_;
    QMap<QString, QString> addressNames_; // dial-in address -> configured name
    QStringList configured_;              // ids of the modules in the configuration
    QMap<QString, QStringList> codes_;    // configured module -> codes offered as buttons
    TRequestMemory requests_;
    bool starting_ = false; // sessions made now are not news for the state folder
    bool stopping_ = false;
    QTimer stopGrace_;
};
