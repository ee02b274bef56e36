/*
 * Keeps unsent messages bounded: Put stamps each with a rising order number and files it by its
 * retain flag, TakeAll merges both queues back by that number, and the drop counter restarts on
 * each TakeAll.
 */
#include "platform/mqtt/mqttoutbox.h"

namespace platform {

TMqttOutbox::TMqttOutbox(int maxMessages, qsizetype maxBytes) : maxMessages_(maxMessages), maxBytes_(maxBytes)
{
}

qsizetype TMqttOutbox::weight(const TMqttOutgoing &m)
{
    return m.Topic.size() + m.Payload.size() + m.CorrelationData.size();
}

int TMqttOutbox::Put(TMqttOutgoing message)
{
    const int before = dropped_;
    const qsizetype w = weight(message);
    // The loop stops once the outbox is empty, so one message heavier than maxBytes is still kept;
    // with maxMessages 2 and two kept, a third drops one first.
    while (!IsEmpty() && (Size() >= maxMessages_ || bytes_ + w > maxBytes_))
        dropOldest();
    bytes_ += w;
    (message.Retain ? states_ : results_).push_back({next_++, std::move(message)});
    return dropped_ - before;
}

void TMqttOutbox::dropOldest()
{
    std::deque<TKept> &from = results_.empty() ? states_ : results_;
    bytes_ -= weight(from.front().Message);
    from.pop_front();
    ++dropped_;
}

std::vector<TMqttOutgoing> TMqttOutbox::TakeAll()
{
    std::vector<TMqttOutgoing> all;
    all.reserve(results_.size() + states_.size());
    auto r = results_.begin();
    auto s = states_.begin();
    while (r != results_.end() || s != states_.end()) {
        const bool result = s == states_.end() || (r != results_.end() && r->Order < s->Order);
        all.push_back(std::move(result ? (r++)->Message : (s++)->Message));
    }
    results_.clear();
    states_.clear();
    bytes_ = 0;
    dropped_ = 0;
    return all;
}

} // namespace platform
