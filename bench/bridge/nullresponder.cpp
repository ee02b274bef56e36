/*
 * Runs as a separate broker client: once connected it subscribes at QoS 1 to irtool/null/+/send
 * and prints ready, which the benchmark waits for. It then answers each request with a result on
 * the matching result topic that carries the request's id and ok true.
 */
#include "bench/bridge/nullresponder.h"

#include "platform/mqtt/mqttclient.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int RunNullResponder(quint16 brokerPort)
{
    platform::TMqttSettings settings;
    settings.Port = brokerPort;
    settings.ClientId = QStringLiteral("bench-null-responder");
    settings.SessionExpiryS = 10;
    platform::TMqttClient client(settings);
    QObject::connect(&client, &platform::TMqttClient::Connected, [&] {
        client.Subscribe(QStringLiteral("irtool/null/+/send"), 1);
        std::puts("ready");
        std::fflush(stdout);
    });
    QObject::connect(&client, &platform::TMqttClient::Message, [&](const platform::TMqttMessage &message) {
        // As much reading as the bridge needs to name its answer.
        const QJsonValue id = QJsonDocument::fromJson(message.Payload).object().value(QStringLiteral("id"));
        // The third topic segment, so irtool/null/127-0-1-1/send yields 127-0-1-1.
        const QString module = message.Topic.section(QLatin1Char('/'), 2, 2);
        client.Publish(QStringLiteral("irtool/null/%1/result").arg(module),
                       QJsonDocument(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("ok"), true}}).toJson(QJsonDocument::Compact),
                       false);
    });
    client.Start();
    return QCoreApplication::exec();
}
