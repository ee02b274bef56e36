/*
 * Remembers, per module and request id, whether a request is new, still under way or already
 * answered, so that a repeat gets the first result. Note makes an entry stamped with the time on
 * clock_ and queues that time with its key in noted_, oldest first. Answer later either stores the
 * result or drops the entry. forgetOld, run from each Note, trims entries older than keepMs_ from
 * the front of that queue. A request Note returned New that never gets its Answer keeps its
 * repeats reported UnderWay until its entry ages out.
 */
#include "bridge/requestmemory.h"

TRequestMemory::TRequestMemory(int keepMs) : keepMs_(keepMs)
{
    clock_.start();
}

// Example: module tv with id 7 gives tv/n/7, and with id "7" gives tv/s/7; the 17-digit 'g' form
// keeps distinct doubles distinct.
QString TRequestMemory::key(const QString &module, const QJsonValue &id)
{
    // A number and the string of its digits are two ids.
    return id.isString() ? module + QStringLiteral("/s/") + id.toString()
                         : module + QStringLiteral("/n/") + QString::number(id.toDouble(), 'g', 17);
}

void TRequestMemory::forgetOld()
{
    const qint64 now = clock_.elapsed();
    // Entries are queued in the order they were made, so the loop stops at the first one still
    // young: with keepMs_ 1000, an entry noted at 500 goes once elapsed passes 1500.
    while (!noted_.empty() && now - noted_.front().first > keepMs_) {
        // The entry may have been dropped and made again since.
        const auto found = entries_.find(noted_.front().second);
        if (found != entries_.end() && found->NotedMs == noted_.front().first)
            entries_.erase(found);
        noted_.pop_front();
    }
}

TRequestMemory::TSeen TRequestMemory::Note(const QString &module, const QJsonValue &id, const TReplyTo &replyTo,
                                           QByteArray &firstResult)
{
    // A keep of zero or less, or an id that is neither string nor number (null, bool, object),
    // turns the memory off: every request is New.
    if (keepMs_ <= 0 || !(id.isString() || id.isDouble()))
        return New;
    forgetOld();
    const QString k = key(module, id);
    const auto found = entries_.find(k);
    if (found == entries_.end()) {
        const qint64 now = clock_.elapsed();
        entries_.insert(k, TEntry{now, {}, {}});
        noted_.emplace_back(now, k);
        return New;
    }
    // The first is still under way, so this repeat's reply target is queued to receive the same
    // result when Answer comes.
    if (found->Result.isEmpty()) {
        found->Waiting.push_back(replyTo);
        return UnderWay;
    }
    firstResult = found->Result;
    return Answered;
}

std::vector<TReplyTo> TRequestMemory::Answer(const QString &module, const QJsonValue &id, const QByteArray &result, bool reachedModule)
{
    if (keepMs_ <= 0 || !(id.isString() || id.isDouble()))
        return {};
    const auto found = entries_.find(key(module, id));
    // No entry (forgotten, or never noted) or one already answered: nobody waits on this call.
    if (found == entries_.end() || !found->Result.isEmpty())
        return {};
    std::vector<TReplyTo> waiting = std::move(found->Waiting);
    // Erasing leaves its noted_ record behind; forgetOld later finds no entry, or a newer one with
    // another time, and only pops it.
    if (reachedModule)
        found->Result = result;
    else
        entries_.erase(found);
    return waiting;
}
