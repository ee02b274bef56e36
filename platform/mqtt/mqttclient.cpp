/*
 * Connects to an MQTT broker through libmosquitto without the library's own thread. Socket
 * notifiers on the library's socket call its read and write steps, a one-second timer calls its
 * keep-alive step, and a single-shot timer redials after a growing, jittered delay. The library's
 * callbacks run inside those steps, on this object's thread, and report through its signals. Every
 * failure goes through lost(), which stops watching the socket, reports the loss and schedules the
 * next dial. Messages published while away wait in the outbox and go out once Connected has been
 * handled; Start() begins connecting and Close() flushes and disconnects.
 */
#include "platform/mqtt/mqttclient.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include <sys/ioctl.h>

namespace platform {

namespace {

// std::call_once runs the library's global init a single time, however many clients are made and
// from whatever threads.
void initLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString describe(int rc)
{
    return QString::fromUtf8(mosquitto_strerror(rc));
}

// Reason codes from 0x80 on are refusals.
constexpr int FirstRefusal = 0x80;

// The library takes a new connection's MQTT 5 properties only with a blocking connect, but keeps
// them for every later connect, the asynchronous ones too. An invalid port stops it right after it
// took them, before any connecting.
void keepConnectProperties(mosquitto *client, const mosquitto_property *properties)
{
    mosquitto_connect_bind_v5(client, "127.0.0.1", -1, 0, nullptr, properties);
}

} // namespace

TMqttClient::TMqttClient(const TMqttSettings &settings, QObject *parent) : QObject(parent), settings_(settings)
{
    initLibraryOnce();
    const bool v5 = settings_.Version == TMqttVersion::V5;
    // The library allows an empty client id only with a clean session; MQTT 3.1.1 always starts
    // clean, while MQTT 5 with a fixed id keeps the broker's session for resuming.
    client_ = mosquitto_new(settings_.ClientId.isEmpty() ? nullptr : settings_.ClientId.toUtf8().constData(),
                            !v5 || settings_.ClientId.isEmpty(), this);
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, v5 ? MQTT_PROTOCOL_V5 : MQTT_PROTOCOL_V311);
    // Requests and results are small and wanted at once; waiting to fill a segment only adds delay.
    mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
    // The broker sends no more unacknowledged messages at once than this. At its usual 20 a busy
    // bridge waited on its acknowledgements: 0.51x the command rate of a client that only answers,
    // against 0.93x at 1000.
    mosquitto_int_option(client_, MOSQ_OPT_RECEIVE_MAXIMUM, ReceiveMaximum);
    // The static callbacks find this object through the user data passed to mosquitto_new.
    mosquitto_connect_v5_callback_set(client_, &TMqttClient::onConnect);
    mosquitto_disconnect_v5_callback_set(client_, &TMqttClient::onDisconnect);
    mosquitto_message_v5_callback_set(client_, &TMqttClient::onMessage);
    mosquitto_subscribe_v5_callback_set(client_, &TMqttClient::onSubscribe);
    // Only MQTT 5 acknowledgements carry the reason code that onPublish checks.
    if (v5)
        mosquitto_publish_v5_callback_set(client_, &TMqttClient::onPublish);
    if (!settings_.User.isEmpty())
        mosquitto_username_pw_set(client_, settings_.User.toUtf8().constData(),
                                  settings_.Password.isEmpty() ? nullptr : settings_.Password.toUtf8().constData());
    // Without a CA file, the system's certificate directory verifies the broker.
    if (settings_.Tls)
        mosquitto_tls_set(client_, settings_.CaFile.isEmpty() ? nullptr : settings_.CaFile.toUtf8().constData(),
                          settings_.CaFile.isEmpty() ? "/etc/ssl/certs" : nullptr, nullptr, nullptr, nullptr);
    if (!settings_.WillTopic.isEmpty())
        mosquitto_will_set(client_, settings_.WillTopic.toUtf8().constData(), static_cast<int>(settings_.WillPayload.size()),
                           settings_.WillPayload.constData(), 1, true);
    // Session expiry is an MQTT 5 property, set only when positive.
    if (v5 && settings_.SessionExpiryS > 0) {
        mosquitto_property *properties = nullptr;
        mosquitto_property_add_int32(&properties, MQTT_PROP_SESSION_EXPIRY_INTERVAL, static_cast<uint32_t>(settings_.SessionExpiryS));
        keepConnectProperties(client_, properties);
        mosquitto_property_free_all(&properties);
    }
    // The timers stay idle until Start() or a loss starts them.
    misc_.setInterval(1000);
    connect(&misc_, &QTimer::timeout, this, &TMqttClient::housekeeping);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &TMqttClient::dial);
}

TMqttClient::~TMqttClient()
{
    // The notifiers go first so none fires on a socket being closed; unlike Close(), nothing
    // queued is flushed.
    dropSocket();
    if (connected_)
        mosquitto_disconnect(client_);
    mosquitto_destroy(client_);
}

void TMqttClient::Start()
{
    misc_.start();
    dial();
}

int TMqttClient::RetryDelayMs(int attempt, double jitter)
{
    if (attempt <= 0)
        return 0;
    // Attempt n waits FirstRetryMs·2^(n−1), capped at MaxRetryMs, then scaled by 1 +
    // RetryJitter·jitter; attempt 0 waits nothing, so the first redial after a loss is immediate,
    // and attempt 3 with jitter 0 waits 4·FirstRetryMs.
    const double base = std::min<double>(MaxRetryMs, FirstRetryMs * std::pow(2.0, attempt - 1));
    return static_cast<int>(std::lround(base * (1.0 + RetryJitter * std::clamp(jitter, -1.0, 1.0))));
}

QString TMqttClient::reasonText(int rc) const
{
    // MQTT 5 gives the reason's name and its code in hex padded to two digits, such as 0x87.
    if (settings_.Version == TMqttVersion::V5)
        return QStringLiteral("%1 (reason code 0x%2)").arg(QString::fromUtf8(mosquitto_reason_string(rc))).arg(rc, 2, 16, QLatin1Char('0'));
    return QString::fromUtf8(mosquitto_connack_string(rc));
}

void TMqttClient::dial()
{
    // A connect opens a new socket, so the old notifiers must not outlive it.
    dropSocket();
    const QByteArray host = settings_.Host.toUtf8();
    // The first dial stores host, port and keep-alive in the library; later dials reuse them
    // through reconnect.
    const int rc = dialled_ ? mosquitto_reconnect_async(client_)
                            : mosquitto_connect_async(client_, host.constData(), settings_.Port, settings_.KeepAliveS);
    dialled_ = true;
    if (rc != MOSQ_ERR_SUCCESS) {
        lost(QStringLiteral("cannot reach the broker at %1:%2: %3").arg(settings_.Host).arg(settings_.Port).arg(describe(rc)));
        return;
    }
    watchSocket();
}

void TMqttClient::watchSocket()
{
    const int fd = mosquitto_socket(client_);
    if (fd < 0)
        return;
    reader_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    writer_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(reader_.get(), &QSocketNotifier::activated, this, &TMqttClient::readable);
    connect(writer_.get(), &QSocketNotifier::activated, this, &TMqttClient::writable);
    updateWriteInterest();
}

void TMqttClient::dropSocket()
{
    reader_.reset();
    writer_.reset();
}

// A connected socket is nearly always writable, so write interest is on only while the library has
// bytes queued; otherwise the notifier would fire on every turn of the event loop.
void TMqttClient::updateWriteInterest()
{
    if (writer_)
        writer_->setEnabled(mosquitto_want_write(client_));
}

void TMqttClient::readable()
{
    // The library reads one packet per call. Under load the socket holds many, and every turn of
    // the event loop also serves the modules' links: all that waits is read in one turn.
    for (int round = 0; round < MaxPacketsPerWake; ++round) {
        // The library's callbacks, onConnect and onMessage among them, run inside this call.
        const int rc = mosquitto_loop_read(client_, 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            lost(QStringLiteral("connection to the broker lost: %1").arg(describe(rc)));
            return;
        }
        int waiting = 0;
        const int fd = mosquitto_socket(client_);
        // Reading stops once FIONREAD shows no bytes waiting; MaxPacketsPerWake bounds one turn.
        if (fd < 0 || ioctl(fd, FIONREAD, &waiting) != 0 || waiting <= 0)
            break;
    }
    updateWriteInterest();
}

void TMqttClient::writable()
{
    const int rc = mosquitto_loop_write(client_, 1);
    if (rc != MOSQ_ERR_SUCCESS) {
        lost(QStringLiteral("connection to the broker lost: %1").arg(describe(rc)));
        return;
    }
    updateWriteInterest();
}

void TMqttClient::housekeeping()
{
    if (!reader_)
        return;
    // Sends the keep-alive ping and notices a broker that stopped answering it.
    const int rc = mosquitto_loop_misc(client_);
    // A negative socket after the call means the library closed the connection, as when the
    // keep-alive goes unanswered.
    if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(client_) < 0) {
        lost(QStringLiteral("connection to the broker lost: %1").arg(describe(rc)));
        return;
    }
    updateWriteInterest();
}

void TMqttClient::lost(const QString &reason)
{
    dropSocket();
    const bool was = connected_;
    connected_ = false;
    // One loss may arrive twice, from readable() and then from the call onDisconnect queued; the
    // second comes while the retry is pending and is not emitted again.
    if (was || !retry_.isActive())
        emit Disconnected(reason);
    retryLater();
}

void TMqttClient::retryLater()
{
    // A running timer is left alone, so attempt_ grows once per loss rather than once per report.
    if (retry_.isActive())
        return;
    retry_.start(RetryDelayMs(attempt_++, QRandomGenerator::global()->generateDouble() * 2.0 - 1.0));
}

void TMqttClient::Publish(const QString &topic, const QByteArray &payload, bool retain, int qos, const QByteArray &correlation)
{
    TMqttOutgoing message{topic, payload, correlation, retain, qos};
    // When connected, the message goes to the library at once; during Connected it goes to
    // restated_; otherwise it goes to the outbox.
    if (connected_ && !resuming_) {
        send(message);
        return;
    }
    if (resuming_) {
        // What the caller restates on Connected follows what was kept, and pushes none of it out.
        restated_.push_back(std::move(message));
        return;
    }
    // The notice comes only while the drop count is exactly 1: one notice per outage rather than
    // one per dropped message.
    if (outbox_.Put(std::move(message)) > 0 && outbox_.Dropped() == 1)
        emit Notice(QStringLiteral("the broker is away and %1 messages wait for it: the oldest results are dropped from now on")
                        .arg(outbox_.Size()));
}

void TMqttClient::send(const TMqttOutgoing &message)
{
    const QByteArray topic = message.Topic.toUtf8();
    if (settings_.Version == TMqttVersion::V5 && !message.CorrelationData.isEmpty()) {
        mosquitto_property *properties = nullptr;
        // Correlation data is sent only under MQTT 5 and cut at 65535 bytes, as the binary
        // property's length is 16 bits.
        mosquitto_property_add_binary(&properties, MQTT_PROP_CORRELATION_DATA, message.CorrelationData.constData(),
                                      static_cast<uint16_t>(std::min<qsizetype>(message.CorrelationData.size(), 0xFFFF)));
        mosquitto_publish_v5(client_, nullptr, topic.constData(), static_cast<int>(message.Payload.size()),
                             message.Payload.constData(), message.Qos, message.Retain, properties);
        mosquitto_property_free_all(&properties);
    } else {
        mosquitto_publish(client_, nullptr, topic.constData(), static_cast<int>(message.Payload.size()),
                          message.Payload.constData(), message.Qos, message.Retain);
    }
    updateWriteInterest();
}

void TMqttClient::resume()
{
    const int dropped = outbox_.Dropped();
    const std::vector<TMqttOutgoing> kept = outbox_.TakeAll();
    // While Connected is emitted, what its handlers publish waits in restated_, so it goes out
    // after the older messages kept in the outbox.
    resuming_ = true;
    emit Connected();
    resuming_ = false;
    for (const TMqttOutgoing &message : kept)
        send(message);
    for (const TMqttOutgoing &message : restated_)
        send(message);
    restated_.clear();
    if (kept.empty())
        return;
    emit Notice(dropped > 0 ? QStringLiteral("%1 messages published while the broker was away are delivered now; "
                                             "%2 results were dropped to stay within %3 messages or %4 MiB")
                                  .arg(kept.size()).arg(dropped).arg(TMqttOutbox::MaxMessages).arg(TMqttOutbox::MaxBytes >> 20)
                            : QStringLiteral("%1 messages published while the broker was away are delivered now").arg(kept.size()));
}

void TMqttClient::Subscribe(const QString &pattern, int qos)
{
    int mid = 0;
    // The message id is mapped to its pattern so that onSubscribe can name a refused subscription;
    // a failed call leaves no entry.
    if (mosquitto_subscribe(client_, &mid, pattern.toUtf8().constData(), qos) == MOSQ_ERR_SUCCESS)
        subscribing_.insert(mid, pattern);
    updateWriteInterest();
}

void TMqttClient::Close(int waitMs)
{
    retry_.stop();
    misc_.stop();
    if (!connected_)
        return;
    // From here on, Publish puts messages in the outbox.
    connected_ = false;
    dropSocket();
    // The library's writes are driven by hand and block this thread: first what is queued, then
    // the DISCONNECT, both under one deadline, so the close takes at most about waitMs.
    QDeadlineTimer deadline(waitMs);
    while (mosquitto_want_write(client_) && !deadline.hasExpired())
        if (mosquitto_loop_write(client_, 1) != MOSQ_ERR_SUCCESS)
            break;
    mosquitto_disconnect_v5(client_, MQTT_RC_NORMAL_DISCONNECTION, nullptr);
    while (mosquitto_want_write(client_) && !deadline.hasExpired())
        if (mosquitto_loop_write(client_, 1) != MOSQ_ERR_SUCCESS)
            break;
}

void TMqttClient::onConnect(mosquitto *, void *self, int rc, int, const mosquitto_property *)
{
    auto *client = static_cast<TMqttClient *>(self);
    if (rc != 0) {
        // Refused (bad credentials, unknown client): the library keeps the socket; closing it here
        // lets the next attempt start clean.
        QMetaObject::invokeMethod(client, [client, rc] {
            // Queued, so lost() runs from the event loop after the library call that delivered
            // this callback has returned.
            client->lost(QStringLiteral("the broker refused the connection: %1").arg(client->reasonText(rc)));
        }, Qt::QueuedConnection);
        return;
    }
    // This runs inside mosquitto_loop_read; resume() emits Connected from here.
    client->connected_ = true;
    client->attempt_ = 0;
    client->retry_.stop();
    // Subscription ids sent on an earlier connection are forgotten.
    client->subscribing_.clear();
    client->resume();
}

void TMqttClient::onDisconnect(mosquitto *, void *self, int rc, const mosquitto_property *)
{
    auto *client = static_cast<TMqttClient *>(self);
    // rc 0 is a disconnect this client asked for, from Close or the destructor.
    if (rc == 0)
        return;
    // Codes from 0x80 on are the broker's DISCONNECT reasons; lower codes are library errors.
    const QString reason = rc >= FirstRefusal ? QStringLiteral("the broker closed the connection: %1").arg(client->reasonText(rc))
                                              : QStringLiteral("connection to the broker lost");
    // What is published from here on waits in the outbox, not in the library.
    client->connected_ = false;
    QMetaObject::invokeMethod(client, [client, reason] { client->lost(reason); }, Qt::QueuedConnection);
}

void TMqttClient::onMessage(mosquitto *, void *self, const mosquitto_message *message, const mosquitto_property *props)
{
    auto *client = static_cast<TMqttClient *>(self);
    TMqttMessage m;
    m.Topic = QString::fromUtf8(message->topic);
    // Topic and payload are copied because the library's message is valid only during the
    // callback.
    m.Payload = QByteArray(static_cast<const char *>(message->payload), message->payloadlen);
    if (props) {
        char *responseTopic = nullptr;
        // The property readers return malloc'd copies, which are freed once copied into Qt types.
        if (mosquitto_property_read_string(props, MQTT_PROP_RESPONSE_TOPIC, &responseTopic, false)) {
            m.ResponseTopic = QString::fromUtf8(responseTopic);
            std::free(responseTopic);
        }
        void *correlation = nullptr;
        uint16_t length = 0;
        if (mosquitto_property_read_binary(props, MQTT_PROP_CORRELATION_DATA, &correlation, &length, false)) {
            m.CorrelationData = QByteArray(static_cast<const char *>(correlation), length);
            std::free(correlation);
        }
        uint32_t expiry = 0;
        if (mosquitto_property_read_int32(props, MQTT_PROP_MESSAGE_EXPIRY_INTERVAL, &expiry, false))
            m.ExpiresInS = static_cast<int>(std::min<uint32_t>(expiry, 0x7FFFFFFF));
    }
    emit client->Message(m);
}

void TMqttClient::onSubscribe(mosquitto *, void *self, int mid, int count, const int *granted, const mosquitto_property *)
{
    auto *client = static_cast<TMqttClient *>(self);
    const QString pattern = client->subscribing_.take(mid);
    for (int i = 0; i < count; ++i)
        if (granted[i] >= FirstRefusal)
            emit client->Notice(QStringLiteral("the broker refused the subscription to %1: %2").arg(pattern, client->reasonText(granted[i])));
}

void TMqttClient::onPublish(mosquitto *, void *self, int, int reason, const mosquitto_property *)
{
    auto *client = static_cast<TMqttClient *>(self);
    if (reason >= FirstRefusal)
        emit client->Notice(QStringLiteral("the broker refused a published message: %1").arg(client->reasonText(reason)));
}

QString ParseBrokerUrl(const QString &url, TMqttSettings &settings)
{
    // Returns an empty string on success; on a refusal, settings are left untouched, since every
    // check comes before the first assignment.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    if (!parsed.isValid() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts")) || parsed.host().isEmpty())
        return QStringLiteral("broker \"%1\" is not mqtt://HOST[:PORT] or mqtts://HOST[:PORT]").arg(url);
    if (!parsed.path().isEmpty() && parsed.path() != QLatin1String("/"))
        return QStringLiteral("broker \"%1\" has a path; give mqtt://HOST[:PORT] only").arg(url);
    // Only what follows the last '@' is shown, which keeps the user name and password out of the
    // message.
    if (!parsed.userInfo().isEmpty())
        return QStringLiteral("broker \"%1\" holds a user name or password; put them in the configuration file").arg(url.section(QLatin1Char('@'), -1));
    settings.Tls = scheme == QLatin1String("mqtts");
    settings.Host = parsed.host();
    settings.Port = static_cast<quint16>(parsed.port(settings.Tls ? 8883 : 1883));
    return QString();
}

} // namespace platform
