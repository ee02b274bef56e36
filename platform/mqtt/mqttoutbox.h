#pragma once
// The messages a client publishes while its broker is away, kept in the order published until the
// broker is back. Bounded by count and by bytes (topic, payload and correlation data): when full,
// the oldest non-retained message (a result) goes first, and only when none is left the oldest
// retained one (a state, which the publisher also restates after reconnecting). Every message
// dropped is counted.
//
// Threads: one thread at a time; no locks.
#include <QByteArray>
#include <QString>

#include <deque>
#include <vector>

namespace platform {

struct TMqttOutgoing {
    QString Topic;
    QByteArray Payload;
    QByteArray CorrelationData; // MQTT 5 only; empty: none
    bool Retain = false;
    int Qos = 1;
};

class TMqttOutbox {
public:
    static constexpr int MaxMessages = 10000;
    static constexpr qsizetype MaxBytes = 16 * 1024 * 1024;

    explicit TMqttOutbox(int maxMessages = MaxMessages, qsizetype maxBytes = MaxBytes);

    // Keeps message, dropping the oldest as the bounds require; returns how many were dropped.
    int Put(TMqttOutgoing message);
    // Everything kept, oldest first; the outbox is empty afterwards.
    std::vector<TMqttOutgoing> TakeAll();
    bool IsEmpty() const { return results_.empty() && states_.empty(); }
    int Size() const { return static_cast<int>(results_.size() + states_.size()); }
    qsizetype Bytes() const { return bytes_; }
    // Dropped since the outbox was last emptied.
    int Dropped() const { return dropped_; }

private:
    struct TKept {
        quint64 Order;
        TMqttOutgoing Message;
    };
    static qsizetype weight(const TMqttOutgoing &m);
    void dropOldest();

    int maxMessages_;
    qsizetype maxBytes_;
    std::deque<TKept> results_;
    std::deque<TKept> states_;
    quint64 next_ = 0;
    qsizetype bytes_ = 0;
    int dropped_ = 0;
};

} // namespace platform
