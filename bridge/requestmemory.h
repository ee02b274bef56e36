#pragma once
// The requests with an id that each module was asked lately, so that one delivered again (the
// broker redelivering after a reconnect, or a publisher sending it twice) is answered from its
// first result instead of being carried out a second time. Kept as long as the broker may still
// hold a request for the bridge (the request age limit); a request without an id cannot be told
// apart and is carried out as often as it arrives.
//
// Threads: the one that runs the service; no locks.
#include "bridge/modulesession.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonValue>
#include <QString>

#include <deque>
#include <vector>

class TRequestMemory {
public:
    enum TSeen {
        New,      // first time: carry it out
        UnderWay, // the first is still under way: its result answers this one too
        Answered, // answered before: the first result is given back
    };

    explicit TRequestMemory(int keepMs);

    // Notes a request for module; for Answered, fills firstResult.
    TSeen Note(const QString &module, const QJsonValue &id, const TReplyTo &replyTo, QByteArray &firstResult);
    // The result of a request noted New; returns where the requests that came again meanwhile want
    // it. Kept only when the request reached its module: one refused before may be tried again.
    std::vector<TReplyTo> Answer(const QString &module, const QJsonValue &id, const QByteArray &result, bool reachedModule);

private:
    struct TEntry {
        qint64 NotedMs = 0;
        QByteArray Result; // empty while under way
        std::vector<TReplyTo> Waiting;
    };
    static QString key(const QString &module, const QJsonValue &id);
    void forgetOld();

    int keepMs_;
    QElapsedTimer clock_;
    QHash<QString, TEntry> entries_;
    std::deque<std::pair<qint64, QString>> noted_; // when each entry was made, oldest first
};
