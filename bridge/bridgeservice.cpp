/*
 * Connects the broker to the module sessions. Start makes a TModuleSession for each configured,
 * dialled or remembered module, then opens the port and starts the MQTT client; brokerConnected
 * subscribes to the send and learn topics and republishes status, availability and discovery. Each
 * request goes through message to handleSend or handleLearn, which either refuse it with a result
 * or queue a TModuleJob on its session. The session's Finished signal returns through finished,
 * and every result leaves through publishResult or answer, so requests_ can also answer deliveries
 * that repeated the same id. Stop and leave wait out the sessions within a grace, then close the
 * broker link.
 */
#include "bridge/bridgeservice.h"
#include "core/commandframes.h"

#include "bridge/discovery.h"
#include "bridge/seenmodules.h"

#include "core/moduleframe.h"
#include "core/modulelink.h"
#include "core/protocols/protocols.h"
#include "core/replydecoder.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Payloads of the retained status and availability topics; message also compares the discovery
// status payload with Online.
const QByteArray Online("online");
const QByteArray Offline("offline");
// Beyond the code's own duration, the time a module may take to report its emission finished.
constexpr int EmissionGraceMs = 2000;

} // namespace

// requests_ gets the request age in ms, so 10 s becomes 10000. The client's signals are connected
// here, before Start starts the client.
TBridgeService::TBridgeService(TBridgeConfig config, std::vector<TCodeRecord> library, platform::TMqttClient *mqtt,
                               TLog log, QObject *parent)
    : QObject(parent), config_(std::move(config)), library_(std::move(library)), mqtt_(mqtt), log_(std::move(log)),
      requests_(config_.MaxRequestAgeS * 1000)
{
    connect(mqtt_, &platform::TMqttClient::Connected, this, &TBridgeService::brokerConnected);
    connect(mqtt_, &platform::TMqttClient::Disconnected, this,
            [this](const QString &reason) { log_(reason + QStringLiteral("; connecting again")); });
    connect(mqtt_, &platform::TMqttClient::Message, this, &TBridgeService::message);
    connect(mqtt_, &platform::TMqttClient::Notice, this, [this](const QString &text) { log_(text); });
}

// Every topic of this bridge sits under irtool/<Id>/: with Id hall, Topic("status") gives
// irtool/hall/status, and Topic(QString()) gives the prefix irtool/hall/ that message strips.
QString TBridgeService::Topic(const QString &leaf) const
{
    return QStringLiteral("irtool/%1/%2").arg(config_.Id, leaf);
}

// Every session exists and has had ExpectBack before the broker client starts, so brokerConnected
// publishes availability for all of them.
QString TBridgeService::Start()
{
    // While set, sessionFor does not write the state folder; rememberSeen runs once after every
    // module has been made.
    starting_ = true;
    for (const TModuleEntry &m : config_.Modules) {
        const QString id = m.Name.isEmpty() ? ModuleIdForDial(m.DialHost, m.DialPort) : m.Name;
        configured_.append(id);
        codes_.insert(id, m.Codes);
        // A module with an address waits for its dial-in under its configured name; the others are
        // dialled at once under their id.
        if (!m.Address.isEmpty()) {
            addressNames_.insert(m.Address, m.Name);
            sessionFor(m.Name);
        } else {
            sessionFor(id)->Dial(m.DialHost, m.DialPort);
        }
    }
    // Modules remembered from an earlier run get sessions too, so they are published offline
    // rather than unknown and their requests are held for the grace.
    if (!config_.StateDir.isEmpty()) {
        const TSeenModulesRead seen = ReadSeenModules(config_.StateDir);
        if (!seen.Error.isEmpty())
            log_(seen.Error);
        for (const QString &id : seen.Ids)
            sessionFor(id);
    }
    // Each session not yet online holds its requests for up to StartGraceMs before they fail
    // offline.
    for (const auto &[id, session] : sessions_)
        session->ExpectBack(StartGraceMs);
    starting_ = false;
    rememberSeen();
    // -1 keeps the port closed. 0 asks the system for a free port, which is why the log reports
    // serverPort() rather than the configured number.
    if (config_.Listen >= 0) {
        server_ = new QTcpServer(this);
        // Modules of a whole building power up together; Qt's default queue of 50 would overflow.
        server_->setListenBacklogSize(1024);
        // On failure the broker client is never started and the caller gets the reason.
        if (!server_->listen(QHostAddress::Any, static_cast<quint16>(config_.Listen)))
            return QStringLiteral("cannot listen on port %1: %2").arg(config_.Listen).arg(server_->errorString());
        connect(server_, &QTcpServer::newConnection, this, &TBridgeService::accept);
        log_(QStringLiteral("listening on port %1").arg(server_->serverPort()));
    }
    mqtt_->Start();
    return QString();
}

// A second Stop is ignored. The grace timer ends the wait if sessions are still busy after
// StopGraceMs; if all are idle now, leave runs at once.
void TBridgeService::Stop()
{
    if (stopping_)
        return;
    stopping_ = true;
    stopGrace_.setSingleShot(true);
    connect(&stopGrace_, &QTimer::timeout, this, &TBridgeService::leave);
    stopGrace_.start(StopGraceMs);
    stopWhenIdle();
}

// This also runs after each finished job while stopping. Once leave has stopped the timer, it
// returns at once, so leave runs only once, even when jobs end during leave.
void TBridgeService::stopWhenIdle()
{
    if (!stopping_ || !stopGrace_.isActive())
        return;
    for (const auto &[id, session] : sessions_)
        if (!session->Idle())
            return;
    leave();
}

void TBridgeService::leave()
{
    stopGrace_.stop();
    // Jobs still unfinished when the grace runs out are abandoned with Offline, so each request
    // gets its one result before the status goes offline.
    for (const auto &[id, session] : sessions_)
        if (!session->Idle())
            session->Abandon(TRequestError::Offline, QStringLiteral("the bridge stopped before module %1 finished").arg(id));
    mqtt_->Publish(Topic(QStringLiteral("status")), Offline, true);
    // What is not on its way to the broker within this time would hold up a service manager.
    mqtt_->Close(StopGraceMs);
    emit Stopped();
}

// Each id gets one session, which lives as a child of the service. A new session is published
// offline with its discovery document and, outside Start, is written to the state folder at once.
TModuleSession *TBridgeService::sessionFor(const QString &id)
{
    if (const auto s = sessions_.find(id); s != sessions_.end())
        return s->second;
    auto *session = new TModuleSession(id, this);
    sessions_.emplace(id, session);
    // The id is captured by value, so each session's signals are published under its own module.
    connect(session, &TModuleSession::AvailabilityChanged, this, [this, id](bool online) {
        log_(QStringLiteral("module %1 %2").arg(id, online ? QStringLiteral("online") : QStringLiteral("offline")));
        publishAvailability(id, online);
    });
    // stopWhenIdle follows each result, so a stopping bridge leaves as soon as the last job ends.
    connect(session, &TModuleSession::Finished, this, [this, id](const TModuleJob &job, const TJobEnd &end) {
        finished(id, job, end);
        stopWhenIdle();
    });
    publishAvailability(id, false);
    publishDiscovery(id);
    if (!starting_)
        rememberSeen();
    return session;
}

// Writes the ids of all sessions in the map's sorted order; a write failure is only logged.
void TBridgeService::rememberSeen()
{
    if (config_.StateDir.isEmpty())
        return;
    QStringList ids;
    for (const auto &[id, session] : sessions_)
        ids.append(id);
    if (const QString problem = WriteSeenModules(config_.StateDir, ids); !problem.isEmpty())
        log_(problem);
}

// Takes every pending connection in one call. A dial-in from a configured address gets its
// configured name, and any other address gets the id made from it. A session that already has that
// id takes over the new socket.
void TBridgeService::accept()
{
    while (QTcpSocket *socket = server_->nextPendingConnection()) {
        const QString address = DottedAddress(socket->peerAddress().toString());
        const QString id = addressNames_.value(address, ModuleIdForAddress(address));
        sessionFor(id)->Attach(socket);
    }
}

void TBridgeService::brokerConnected()
{
    log_(QStringLiteral("connected to the broker"));
    // The + wildcard stands for the module, so irtool/hall/living-room/send reaches message with
    // living-room as the module.
    mqtt_->Subscribe(Topic(QStringLiteral("+/send")));
    mqtt_->Subscribe(Topic(QStringLiteral("+/learn")));
    // Retained, so it replaces the offline left by the last leave or by the will that main sets.
    mqtt_->Publish(Topic(QStringLiteral("status")), Online, true);
    // Each session's current availability is published again on every connection, so the retained
    // values match the sessions after a reconnection.
    for (const auto &[id, session] : sessions_)
        publishAvailability(id, session->Online());
    if (!config_.Discovery)
        return;
    mqtt_->Subscribe(config_.DiscoveryPrefix + QStringLiteral("/status"));
    // The broker hands over the list kept from the last run before the one published here, so
    // modules taken out of the configuration since are found and their documents removed.
    mqtt_->Subscribe(Topic(QStringLiteral("configured")));
    mqtt_->Publish(Topic(QStringLiteral("configured")),
                   QJsonDocument(QJsonArray::fromStringList(configured_)).toJson(QJsonDocument::Compact), true);
    publishAllDiscovery();
}

// The bridge's own document goes first, then one per session, each retained.
void TBridgeService::publishAllDiscovery()
{
    mqtt_->Publish(DiscoveryTopic(config_.DiscoveryPrefix, BridgeDeviceId(config_.Id)), BridgeDiscoveryDocument(config_.Id), true);
    for (const auto &[id, session] : sessions_)
        publishDiscovery(id);
}

// codes_ holds entries only for configured modules; a module known only from a dial-in or the
// state folder gets an empty button list.
void TBridgeService::publishDiscovery(const QString &module)
{
    if (config_.Discovery)
        mqtt_->Publish(DiscoveryTopic(config_.DiscoveryPrefix, ModuleDeviceId(config_.Id, module)),
                       ModuleDiscoveryDocument(config_.Id, module, codes_.value(module)), true);
}

// The list this run publishes also arrives here, since the subscription stays; all its entries are
// configured, so it removes nothing. Entries that are empty, still configured or still have a
// session are kept. For the rest, an empty retained payload clears the discovery document and the
// availability on the broker.
void TBridgeService::removeDropped(const QByteArray &previousList)
{
    for (const QJsonValue &value : QJsonDocument::fromJson(previousList).array()) {
        const QString module = value.toString();
        if (module.isEmpty() || configured_.contains(module) || sessions_.count(module))
            continue;
        log_(QStringLiteral("module %1 was taken out of the configuration: its discovery document is removed").arg(module));
        mqtt_->Publish(DiscoveryTopic(config_.DiscoveryPrefix, ModuleDeviceId(config_.Id, module)), QByteArray(), true);
        mqtt_->Publish(Topic(module + QStringLiteral("/availability")), QByteArray(), true);
    }
}

void TBridgeService::publishAvailability(const QString &module, bool online)
{
    mqtt_->Publish(Topic(module + QStringLiteral("/availability")), online ? Online : Offline, true);
}

void TBridgeService::publishResult(const QString &module, const QJsonValue &id, const TReplyTo &replyTo, bool reachedModule,
                                   TRequestError error, const QString &message)
{
    // Only refusals and failures are logged; a success goes out without a log line.
    if (error != TRequestError::None)
        log_(QStringLiteral("%1: %2: %3").arg(module, RequestErrorName(error), message));
    answer(module, id, replyTo, reachedModule, ResultPayload(id, error, message));
}

// The result goes first to this request's own reply address. Then requests_ gets it with
// reachedModule and returns the reply addresses of deliveries with the same id that arrived
// meanwhile, and each of those is answered the same way.
void TBridgeService::answer(const QString &module, const QJsonValue &id, const TReplyTo &replyTo, bool reachedModule,
                            const QByteArray &result)
{
    publishAnswer(module, replyTo, result);
    for (const TReplyTo &again : requests_.Answer(module, id, result, reachedModule))
        publishAnswer(module, again, result);
}

// The module's result topic is not retained. The response topic is used only when the request
// named one, and it carries the request's correlation data back.
void TBridgeService::publishAnswer(const QString &module, const TReplyTo &replyTo, const QByteArray &result)
{
    mqtt_->Publish(Topic(module + QStringLiteral("/result")), result, false);
    if (!replyTo.Topic.isEmpty())
        mqtt_->Publish(replyTo.Topic, result, false, 1, replyTo.CorrelationData);
}

// Every delivery is noted before it is checked, so even a malformed request that comes again gets
// its first result rather than a fresh one.
bool TBridgeService::repeated(const QString &module, const QJsonValue &id, const TReplyTo &replyTo)
{
    QByteArray first;
    const TRequestMemory::TSeen seen = requests_.Note(module, id, replyTo, first);
    if (seen == TRequestMemory::New)
        return false;
    // The id as compact JSON without the enclosing array: id "a7" gives ["a7"] and then "a7", and
    // id 12 gives [12] and then 12.
    const QString which = QString::fromUtf8(QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    log_(QStringLiteral("%1: request %2 came again; it is answered from its first result, not carried out again").arg(module, which));
    // A repeat whose first delivery is still under way publishes nothing here; answer covers it
    // once the result is known.
    if (seen == TRequestMemory::Answered)
        publishAnswer(module, replyTo, first);
    return true;
}

namespace {

TReplyTo replyToOf(const platform::TMqttMessage &message)
{
    return {message.ResponseTopic, message.CorrelationData};
}

// A negative ExpiresInS gives a deadline that never passes. 10 s gives a deadline 10000 ms from
// now, which the session checks when the job leaves its queue.
QDeadlineTimer expiryOf(const platform::TMqttMessage &message)
{
    return message.ExpiresInS < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(message.ExpiresInS * 1000LL);
}

} // namespace

// Topics are tried in turn: the discovery status, the configured list, then
// irtool/<Id>/<module>/<send|learn>.
void TBridgeService::message(const platform::TMqttMessage &message)
{
    const QString &topic = message.Topic;
    const QByteArray &payload = message.Payload;
    // When the discovery side reports online, every document is republished; any other payload on
    // that topic is ignored.
    if (config_.Discovery && topic == config_.DiscoveryPrefix + QStringLiteral("/status")) {
        if (payload == Online)
            publishAllDiscovery();
        return;
    }
    if (topic == Topic(QStringLiteral("configured")))
        return removeDropped(payload);
    const QString prefix = Topic(QString());
    if (!topic.startsWith(prefix))
        return;
    // There must be exactly two parts after the prefix: irtool/hall/living-room/send gives
    // living-room and send. Deeper or shallower topics are dropped without a result.
    const QStringList parts = topic.mid(prefix.size()).split(QLatin1Char('/'));
    if (parts.size() != 2)
        return;
    // While stopping, the payload is parsed only for its id, so the refusal can carry it.
    if (stopping_ && (parts[1] == QLatin1String("send") || parts[1] == QLatin1String("learn"))) {
        const QJsonValue id = parts[1] == QLatin1String("send") ? ReadSendRequest(payload).Id : ReadLearnRequest(payload).Id;
        return publishResult(parts[0], id, replyToOf(message), false, TRequestError::Offline, QStringLiteral("the bridge is stopping"));
    }
    if (parts[1] == QLatin1String("send"))
        handleSend(parts[0], message);
    else if (parts[1] == QLatin1String("learn"))
        handleLearn(parts[0], message);
}

// Returns the first matching record in library order; an empty remote matches a code of that name
// under any remote.
const TCodeRecord *TBridgeService::findCode(const QString &name, const QString &remote) const
{
    for (const TCodeRecord &r : library_)
        if (r.Name == name && (remote.isEmpty() || r.Remote == remote))
            return &r;
    return nullptr;
}


// The library lookup is a second not-found check, and CodeError is reported only after the offline
// check, so a bad code sent to an unlinked module is answered offline.
void TBridgeService::handleSend(const QString &module, const platform::TMqttMessage &message)
{
    TSendRequest request = ReadSendRequest(message.Payload);
    const TReplyTo replyTo = replyToOf(message);
    if (repeated(module, request.Id, replyTo))
        return;
    if (!request.Ok())
        return publishResult(module, request.Id, replyTo, false, TRequestError::BadRequest, request.Error);
    const auto session = sessions_.find(module);
    if (session == sessions_.end())
        return publishResult(module, request.Id, replyTo, false, TRequestError::NotFound, QStringLiteral("no module %1 has been seen by this bridge").arg(module));
    // A library request names its code; the stored code replaces whatever request.Code held.
    if (request.Source == TSendRequest::Library) {
        const TCodeRecord *record = findCode(request.CodeName, request.Remote);
        if (!record)
            return publishResult(module, request.Id, replyTo, false, TRequestError::NotFound,
                                 QStringLiteral("the library holds no code \"%1\"").arg(request.CodeName));
        request.Code = record->Code;
    }
    if (!session->second->Online() && !session->second->Expected())
        return publishResult(module, request.Id, replyTo, false, TRequestError::Offline, QStringLiteral("module %1 is not linked now").arg(module));
    if (!request.CodeError.isEmpty())
        return publishResult(module, request.Id, replyTo, false, TRequestError::BadCode, request.CodeError);
    const TFrameBuild frame = ReplyForCode(request.Code);
    if (!frame.Ok())
        return publishResult(module, request.Id, replyTo, false, TRequestError::BadCode, frame.Error);
    // Without a repeat code, or with no repeats, repeatFrame stays empty and the session sends the
    // main frame again for each repeat.
    TFrameBuild repeatFrame;
    if (!request.RepeatCode.DurationsUs.empty() && request.RepeatCount > 0) {
        repeatFrame = ReplyForCode(request.RepeatCode);
        if (!repeatFrame.Ok())
            return publishResult(module, request.Id, replyTo, false, TRequestError::BadCode, repeatFrame.Error);
    }
    TModuleJob job;
    job.Kind = TModuleJob::Send;
    job.Id = request.Id;
    job.Frame = frame.Reply;
    job.RepeatFrame = repeatFrame.Reply;
    // RepeatCount 2 gives 3 emissions: the frame, then the repeat frame twice.
    job.Emissions = request.RepeatCount + 1;
    // The wait for each emission to end is the frame's total duration in module units, times
    // ModuleUnitUs, in ms, plus EmissionGraceMs; a code lasting 68 ms gets 2068 ms. The session
    // restarts this same wait for every repeat.
    job.AnswerMs = DecodeDurations(frame.Reply).Total * ModuleUnitUs / 1000 + EmissionGraceMs;
    job.ReplyTo = replyTo;
    job.Expires = expiryOf(message);
    // Enqueue refuses only when QueueDepth jobs are already waiting; the refused request never
    // reached the module.
    if (!session->second->Enqueue(job))
        publishResult(module, request.Id, replyTo, false, TRequestError::Busy,
                      QStringLiteral("module %1 already has %2 commands waiting").arg(module).arg(TModuleSession::QueueDepth));
}

void TBridgeService::handleLearn(const QString &module, const platform::TMqttMessage &message)
{
    TLearnRequest request = ReadLearnRequest(message.Payload);
    const TReplyTo replyTo = replyToOf(message);
    if (repeated(module, request.Id, replyTo))
        return;
    // Saving needs a library file to write, so this becomes a bad request before anything is
    // queued.
    if (request.Ok() && !request.Save.isEmpty() && config_.Library.isEmpty())
        request.Error = QStringLiteral("\"save\" needs a library: start the bridge with --library FILE");
    if (!request.Ok())
        return publishResult(module, request.Id, replyTo, false, TRequestError::BadRequest, request.Error);
    const auto session = sessions_.find(module);
    if (session == sessions_.end())
        return publishResult(module, request.Id, replyTo, false, TRequestError::NotFound, QStringLiteral("no module %1 has been seen by this bridge").arg(module));
    if (!session->second->Online() && !session->second->Expected())
        return publishResult(module, request.Id, replyTo, false, TRequestError::Offline, QStringLiteral("module %1 is not linked now").arg(module));
    TModuleJob job;
    job.Kind = TModuleJob::Learn;
    job.Id = request.Id;
    // A learn always uses the same command frame; its deadline is the request's TimeoutS, so 15 s
    // gives 15000 ms.
    job.Frame = LearnCommandFrame;
    job.AnswerMs = request.TimeoutS * 1000;
    job.Save = request.Save;
    job.Remote = request.Remote;
    job.ReplyTo = replyTo;
    job.Expires = expiryOf(message);
    if (!session->second->Enqueue(job))
        publishResult(module, request.Id, replyTo, false, TRequestError::Busy,
                      QStringLiteral("module %1 already has %2 commands waiting").arg(module).arg(TModuleSession::QueueDepth));
}

// end.Started tells whether the session began the job, and it becomes reachedModule for failures.
void TBridgeService::finished(const QString &module, const TModuleJob &job, const TJobEnd &end)
{
    if (end.Error != TRequestError::None)
        return publishResult(module, job.Id, job.ReplyTo, end.Started, end.Error, end.Message);
    if (job.Kind == TModuleJob::Send)
        return publishResult(module, job.Id, job.ReplyTo, true);
    // A learned code is published on <module>/learned before any result, whether or not it is
    // saved.
    const TIrCode code = CodeFromReply(end.Learned);
    mqtt_->Publish(Topic(module + QStringLiteral("/learned")), LearnedPayload(code), false);
    if (job.Save.isEmpty())
        return publishResult(module, job.Id, job.ReplyTo, true);
    // The code was learned and published; a library that cannot be written is told beside the success.
    const QString problem = save(job, code);
    // The plain success result gets a saved flag and, on failure, the reason. It goes through
    // answer rather than publishResult, because the request itself succeeded.
    QJsonObject result = QJsonDocument::fromJson(ResultPayload(job.Id)).object();
    result.insert(QStringLiteral("saved"), problem.isEmpty());
    if (!problem.isEmpty()) {
        result.insert(QStringLiteral("message"), problem);
        log_(QStringLiteral("%1: %2").arg(module, problem));
    }
    answer(module, job.Id, job.ReplyTo, true, QJsonDocument(result).toJson(QJsonDocument::Compact));
}

// The library is changed on a copy, and the copy is kept only once the file is written, so memory
// and file agree even when writing fails.
QString TBridgeService::save(const TModuleJob &job, const TIrCode &code)
{
    TCodeRecord record;
    record.Name = job.Save;
    record.Remote = job.Remote;
    record.Code = code;
    record.Protocol = ProtocolHint(code.DurationsUs);
    std::vector<TCodeRecord> updated = library_;
    PutRecord(updated, record);
    if (const QString error = SaveCodeLibrary(config_.Library, updated); !error.isEmpty())
        return QStringLiteral("the code was not saved: %1").arg(error);
    library_ = std::move(updated);
    return QString();
}
