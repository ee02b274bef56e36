#pragma once
// The bridge as a process against a broker of the test's own, with modules played by the
// simulator; for the tests built with the paths of both programs.
#include "tests/bridge/bridgerig.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace testsupport {

inline QString quoted(const QString &text)
{
    return QRegularExpression::escape(text);
}

class BridgeProcess : public testing::Test {
protected:
    explicit BridgeProcess(TBroker::TKeeps keeps = TBroker::KeepsNothing) : broker_("allow_anonymous true\n", keeps) {}
    // A bridge with the given id whose port for dial-in modules is free; extra arguments follow.
    std::unique_ptr<TWatchedProcess> startBridge(const QString &id, QStringList extra = {})
    {
        auto bridge = std::make_unique<TWatchedProcess>(
            QStringLiteral(IRTOOL_BRIDGE_PATH),
            QStringList{QStringLiteral("--broker"), broker_.Url(), QStringLiteral("--id"), id, QStringLiteral("--listen"),
                        QStringLiteral("0")} + extra);
        EXPECT_TRUE(bridge->Saw(QStringLiteral("connected to the broker"))) << bridge->Output().toStdString();
        return bridge;
    }
    static QString listeningPort(TWatchedProcess &bridge)
    {
        return bridge.WaitFor(QStringLiteral("listening on port (\\d+)")).captured(1);
    }
    static std::unique_ptr<TWatchedProcess> simulator(QStringList arguments)
    {
        return std::make_unique<TWatchedProcess>(QStringLiteral(IRMODULE_SIM_PATH),
                                                 arguments << QStringLiteral("--learn-delay") << QStringLiteral("20"));
    }
    // A module dialling in to the bridge; extra simulator arguments follow.
    static std::unique_ptr<TWatchedProcess> dialIn(TWatchedProcess &bridge, const QStringList &extra = {})
    {
        return simulator(QStringList{QStringLiteral("--connect"), QStringLiteral("--port"), listeningPort(bridge)} + extra);
    }
    struct THall {
        std::unique_ptr<TWatchedProcess> Bridge;
        std::unique_ptr<TWatchedProcess> Watch; // everything under irtool/hall/
        std::unique_ptr<TWatchedProcess> Module;
    };
    // The bridge "hall" with one module dialled in (extra simulator arguments follow), once the
    // module is published online.
    THall linkedHall(const QStringList &moduleExtra = {})
    {
        THall hall;
        hall.Bridge = startBridge(QStringLiteral("hall"));
        hall.Watch = broker_.Watch(QStringLiteral("irtool/hall/#"));
        hall.Module = dialIn(*hall.Bridge, moduleExtra);
        EXPECT_TRUE(hall.Watch->Saw(QStringLiteral("^irtool/hall/127-0-0-1/availability online$"))) << hall.Watch->Output().toStdString();
        return hall;
    }
    // The JSON payload of the first message on topic after from, waiting for it.
    static QJsonObject payloadOn(TWatchedProcess &watch, const QString &topic, qsizetype from = 0)
    {
        const QString line = watch.WaitFor(QStringLiteral("^%1 (.*)$").arg(quoted(topic)), from).captured(1);
        return QJsonDocument::fromJson(line.toUtf8()).object();
    }

    TBroker broker_;
    QTemporaryDir dir_;
};

} // namespace testsupport
