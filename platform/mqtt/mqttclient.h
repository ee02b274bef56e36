#pragma once
// A client of an MQTT broker, driven by the Qt event loop of the thread that creates it: the
// broker's socket is watched with socket notifiers and the protocol's timers run on a QTimer, so
// that callbacks, signals and every call happen on that one thread and the service needs no locks.
// (The client library could run a network thread of its own; it would then call back on that
// thread and every module link would need handing over to it.)
//
// MQTT 5 by default, with a session the broker keeps for SessionExpiryS after the link is lost
// (subscriptions and the QoS 1 messages for it meanwhile); MQTT 3.1.1 starts a clean session every
// time, for brokers that know no better.
//
// Whenever the connection is refused or lost, the client connects again at once, then after
// 80 ms, doubling up to 10 s, each wait varied by ±20 % so that many clients of one broker do not
// come back in step. On Connected the caller subscribes (subscriptions reach the broker first);
// what was published while the broker was away follows in the order published, then what the
// caller published in its Connected slot. What waits is bounded (TMqttOutbox); a drop is reported
// through Notice. The password is handed to the library only; it is never put into a message or a
// log line.
#include "platform/mqtt/mqttoutbox.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

struct mosquitto;
struct mosquitto_message;
typedef struct mqtt5__property mosquitto_property;
class QSocketNotifier;

namespace platform {

enum class TMqttVersion { V5, V311 };

struct TMqttSettings {
    QString Host = QStringLiteral("127.0.0.1");
    quint16 Port = 1883;
    bool Tls = false;
    QString CaFile; // with Tls: the authorities the broker's certificate is checked against
    QString User;   // empty: anonymous
    QString Password;
    QString ClientId; // needed for a session the broker keeps
    QString WillTopic; // empty: no will
    QByteArray WillPayload;
    int KeepAliveS = 30;
    TMqttVersion Version = TMqttVersion::V5;
    int SessionExpiryS = 0; // V5: how long the broker keeps the session after the link is lost
};

// A message as received, with what an MQTT 5 publisher asked of the answer.
struct TMqttMessage {
    QString Topic;
    QByteArray Payload;
    QString ResponseTopic; // empty: none
    QByteArray CorrelationData;
    int ExpiresInS = -1; // the time left to it as the broker handed it over; -1: it does not expire
};

class TMqttClient : public QObject {
    Q_OBJECT
public:
    static constexpr int FirstRetryMs = 80;
    static constexpr int MaxRetryMs = 10000;
    static constexpr double RetryJitter = 0.2;
    // Packets read in one wake-up at most, so that the modules are not starved meanwhile.
    static constexpr int MaxPacketsPerWake = 256;
    static constexpr int ReceiveMaximum = 1000;

    explicit TMqttClient(const TMqttSettings &settings, QObject *parent = nullptr);
    ~TMqttClient() override;

    void Start();
    bool IsConnected() const { return connected_; }
    // Retained messages and QoS 1 unless told otherwise; correlation goes with MQTT 5 only.
    void Publish(const QString &topic, const QByteArray &payload, bool retain, int qos = 1,
                 const QByteArray &correlation = QByteArray());
    void Subscribe(const QString &pattern, int qos = 1);
    // Ends the connection as a client that means to come back: with MQTT 5 the broker keeps the
    // session and publishes no will. Writes what the library holds first, for at most waitMs.
    void Close(int waitMs);
    // The wait before attempt number attempt (0: the first after a loss) with jitter in [-1, 1].
    static int RetryDelayMs(int attempt, double jitter);

signals:
    void Connected();
    void Disconnected(const QString &reason);
    void Message(const platform::TMqttMessage &message);
    // Something the operator should read: a refusal with the broker's reason, messages dropped.
    void Notice(const QString &text);

private:
    static void onConnect(mosquitto *, void *self, int rc, int flags, const mosquitto_property *);
    static void onDisconnect(mosquitto *, void *self, int rc, const mosquitto_property *);
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message, const mosquitto_property *props);
    static void onSubscribe(mosquitto *, void *self, int mid, int count, const int *granted, const mosquitto_property *);
    static void onPublish(mosquitto *, void *self, int mid, int reason, const mosquitto_property *);

    void dial();
    void watchSocket();
    void dropSocket();
    void lost(const QString &reason);
    void retryLater();
    void readable();
    void writable();
    void housekeeping();
    void updateWriteInterest();
    void send(const TMqttOutgoing &message);
    // Connected: the caller subscribes and restates, then what was kept goes out, then the restated.
    void resume();
    QString reasonText(int rc) const;

    TMqttSettings settings_;
    mosquitto *client_ = nullptr;
    std::unique_ptr<QSocketNotifier> reader_;
    std::unique_ptr<QSocketNotifier> writer_;
    QTimer misc_;
    QTimer retry_;
    int attempt_ = 0;
    bool dialled_ = false;
    bool connected_ = false;
    TMqttOutbox outbox_;
    bool resuming_ = false;
    std::vector<TMqttOutgoing> restated_;
    QMap<int, QString> subscribing_; // message id -> pattern, until the broker answers
};

// "mqtt://host:port" or "mqtts://host:port" (port 1883 or 8883 when left out) into settings;
// empty on success, else the reason.
QString ParseBrokerUrl(const QString &url, TMqttSettings &settings);

} // namespace platform
