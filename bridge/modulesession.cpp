/*
 * Keeps one module's link and runs its jobs one at a time. A link comes from Attach (dial-in) or
 * from Dial, which redials with growing delays after each closure; take swaps in each new socket.
 * Enqueue starts a job or queues it, start sends its frame and arms a deadline, readAll gathers
 * bytes until a quiet gap, and replyComplete decides whether the reply ends the job. finish then
 * emits Finished and starts the next job. Keep-alives run while idle, and a missing answer marks
 * the module offline but keeps the link.
 */
#include "bridge/modulesession.h"
#include "core/commandframes.h"

#include "core/replydecoder.h"

#include <QTcpSocket>

#include <algorithm>

namespace {

// Sent to a module when it dials in, as the main window does in server mode.
const QByteArray ClearNotice("CLEAR");
// readAll matches this only when it is the whole of a reply's first piece.
const QByteArray EmitDoneFrame("\xFF\x00\x00\xFD", 4);

} // namespace

// keepAlive_ repeats: it is started at FirstKeepAliveMs and switches to KeepAliveMs on its first
// timeout. All the other timers are single-shot.
TModuleSession::TModuleSession(QString id, QObject *parent) : QObject(parent), id_(std::move(id))
{
    quietGap_.setSingleShot(true);
    quietGap_.setTimerType(Qt::PreciseTimer);
    quietGap_.setInterval(ReplyQuietGapMs);
    connect(&quietGap_, &QTimer::timeout, this, &TModuleSession::replyComplete);
    connect(&keepAlive_, &QTimer::timeout, this, &TModuleSession::keepAlive);
    keepAliveAnswer_.setSingleShot(true);
    keepAliveAnswer_.setInterval(KeepAliveAnswerMs);
    connect(&keepAliveAnswer_, &QTimer::timeout, this, &TModuleSession::answerOverdue);
    jobDeadline_.setSingleShot(true);
    // AnswerMs is in ms for both kinds; a learn's is shown in seconds, so 15000 appears as 15.
    connect(&jobDeadline_, &QTimer::timeout, this, [this] {
        finish({TRequestError::Timeout,
                current_.Kind == TModuleJob::Send
                    ? QStringLiteral("module %1 did not report the emission finished within %2 ms").arg(id_).arg(current_.AnswerMs)
                    : QStringLiteral("module %1 learned no code within %2 s").arg(id_).arg(current_.AnswerMs / 1000),
                {}});
    });
    redial_.setSingleShot(true);
    connect(&redial_, &QTimer::timeout, this, &TModuleSession::redial);
    expected_.setSingleShot(true);
    // Acts only when the start grace ends with the module still unlinked; then everything held for
    // it fails offline.
    connect(&expected_, &QTimer::timeout, this, [this] {
        if (!online_)
            failAll(TRequestError::Offline, QStringLiteral("module %1 has not linked again since the bridge started").arg(id_));
    });
}

void TModuleSession::ExpectBack(int ms)
{
    if (!online_)
        expected_.start(ms);
}

// The socket is disconnected first, so abort does not call closed() on a session being destroyed.
TModuleSession::~TModuleSession()
{
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

// The socket becomes the session's child, so it is deleted with the session; jobs queued while
// unlinked start now.
void TModuleSession::Attach(QTcpSocket *socket)
{
    socket->setParent(this);
    setOnline(true);
    take(socket, ClearNotice);
    keepAlive_.start(FirstKeepAliveMs);
    startNext();
}

void TModuleSession::Dial(const QString &host, quint16 port)
{
    dialHost_ = host;
    dialPort_ = port;
    redial();
}

// Each attempt gets a new socket. The backoff resets only once it connects, and a failure comes
// back through closed() and the redial timer.
void TModuleSession::redial()
{
    auto *socket = new QTcpSocket(this);
    take(socket, {});
    connect(socket, &QTcpSocket::connected, this, [this] {
        redialMs_ = FirstRedialMs;
        setOnline(true);
        keepAlive_.start(FirstKeepAliveMs);
        startNext();
    });
    socket->connectToHost(dialHost_, dialPort_);
}

void TModuleSession::take(QTcpSocket *socket, const QByteArray &greeting)
{
    QTcpSocket *old = socket_;
    socket_ = socket;
    gathering_.Take();
    quietGap_.stop();
    connect(socket, &QTcpSocket::readyRead, this, &TModuleSession::readAll);
    connect(socket, &QTcpSocket::disconnected, this, &TModuleSession::closed);
    // Only the current socket counts, and only when it is not connected: a refused or failed dial
    // never emits disconnected, so this is how it reaches closed().
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] {
        if (socket == socket_ && socket->state() != QAbstractSocket::ConnectedState)
            closed();
    });
    if (!greeting.isEmpty())
        socket->write(greeting);
    if (!old)
        return;
    old->disconnect(this);
    old->abort();
    old->deleteLater();
    // The replaced link cannot report the running job's end, so that job fails offline and finish
    // moves on to the queue.
    if (busy_)
        finish({TRequestError::Offline, QStringLiteral("module %1 dialled in again; its earlier link was closed").arg(id_), {}});
}

// socket_ is cleared first, so a second disconnect or error for the same link returns at once. The
// delay doubles with each closure up to MaxRedialMs, and a redial timer that is already running is
// not restarted.
void TModuleSession::closed()
{
    if (!socket_)
        return;
    QTcpSocket *socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->deleteLater();
    keepAlive_.stop();
    keepAliveAnswer_.stop();
    quietGap_.stop();
    gathering_.Take();
    setOnline(false);
    failAll(TRequestError::Offline, QStringLiteral("the link to module %1 closed").arg(id_));
    if (!dialHost_.isEmpty() && !redial_.isActive()) {
        redial_.start(redialMs_);
        redialMs_ = std::min(redialMs_ * 2, MaxRedialMs);
    }
}

void TModuleSession::setOnline(bool online)
{
    if (online_ == online)
        return;
    online_ = online;
    if (online)
        expected_.stop();
    emit AvailabilityChanged(online);
}

// QueueDepth bounds only the waiting jobs, not the running one. When idle and unlinked, the job is
// queued and startNext may fail it offline at once through Finished, yet Enqueue still returns
// true.
bool TModuleSession::Enqueue(const TModuleJob &job)
{
    if (static_cast<int>(waiting_.size()) >= QueueDepth)
        return false;
    if (!busy_ && waiting_.empty() && online_ && socket_) {
        start(job);
        return true;
    }
    waiting_.push_back(job);
    if (!busy_)
        startNext();
    return true;
}

void TModuleSession::startNext()
{
    while (!busy_ && !waiting_.empty()) {
        // While the start grace runs, held jobs stay queued; otherwise all of them fail.
        if (!online_ || !socket_) {
            if (!expected_.isActive())
                failAll(TRequestError::Offline, QStringLiteral("module %1 is not linked").arg(id_));
            return;
        }
        TModuleJob job = std::move(waiting_.front());
        waiting_.pop_front();
        // Expired jobs end here rather than through finish(), the only place that sets Started,
        // and the loop goes on to the next.
        if (job.Expires.hasExpired()) {
            emit Finished(job, {TRequestError::Expired,
                                QStringLiteral("the request expired while module %1 was busy with earlier ones").arg(id_), {}});
            continue;
        }
        start(std::move(job));
    }
}

// Clearing the gathered bytes keeps stray bytes out of this job's reply, and any pending wait for
// a keep-alive answer is dropped.
void TModuleSession::start(TModuleJob job)
{
    current_ = std::move(job);
    busy_ = true;
    emitted_ = 0;
    // A command postpones the next keep-alive by a full period, as in the main window.
    keepAlive_.start(KeepAliveMs);
    keepAliveAnswer_.stop();
    quietGap_.stop();
    gathering_.Take();
    send(current_.Frame);
    jobDeadline_.start(current_.AnswerMs);
}

void TModuleSession::send(const QByteArray &frame)
{
    socket_->write(frame);
    // Out now rather than on the loop's next turn: one turn less on every command, and the socket's
    // writer is switched on and off again within the turn, which costs the loop nothing.
    socket_->flush();
}

void TModuleSession::readAll()
{
    if (!socket_)
        return;
    const QByteArray piece = socket_->readAll();
    if (piece.isEmpty())
        return;
    // Any byte proves the link alive, even after answerOverdue has marked it offline.
    keepAliveAnswer_.stop();
    setOnline(true);
    const bool fresh = gathering_.IsEmpty();
    gathering_.Append(piece);
    // "Emission finished" is complete in itself (no learned code starts with these four bytes): a
    // send need not wait out the quiet gap that tells where other replies end.
    if (fresh && piece == EmitDoneFrame && busy_ && current_.Kind == TModuleJob::Send) {
        quietGap_.stop();
        replyComplete();
        return;
    }
    // Each piece restarts the gap, so a reply ends only after ReplyQuietGapMs without bytes.
    quietGap_.start();
}

void TModuleSession::replyComplete()
{
    // Replies while idle, such as answers to keep-alives, are taken and dropped.
    const QByteArray reply = gathering_.Take();
    if (!busy_)
        return;
    const TReplyKind kind = ClassifyReply(reply);
    if (current_.Kind == TModuleJob::Send) {
        // Any other reply during a send is ignored; then only the deadline ends the job.
        if (kind != rkEmitDone)
            return;
        // With Emissions 3, the first two reports each send the frame again and the third finishes
        // the job.
        if (++emitted_ < current_.Emissions) {
            send(current_.RepeatFrame.isEmpty() ? current_.Frame : current_.RepeatFrame);
            jobDeadline_.start(current_.AnswerMs);
            return;
        }
        finish({});
        return;
    }
    // Other reply kinds during a learn are ignored, and the deadline keeps running.
    if (kind == rkDecodedData)
        finish({TRequestError::None, QString(), reply});
    else if (kind == rkDecodeTimeout)
        finish({TRequestError::Timeout, QStringLiteral("module %1 reported a decode time-out: it saw no signal it could decode").arg(id_), {}});
}

void TModuleSession::finish(const TJobEnd &end)
{
    // Does nothing while idle, so failAll and take may call it without a running job.
    if (!busy_)
        return;
    busy_ = false;
    jobDeadline_.stop();
    // busy_ and current_ are cleared before Finished is emitted, so a job enqueued from its slot
    // starts normally.
    const TModuleJob job = std::move(current_);
    current_ = TModuleJob();
    TJobEnd ended = end;
    ended.Started = true;
    emit Finished(job, ended);
    startNext();
}

void TModuleSession::failAll(TRequestError error, const QString &message)
{
    finish({error, message, {}});
    while (!waiting_.empty()) {
        const TModuleJob job = std::move(waiting_.front());
        waiting_.pop_front();
        emit Finished(job, {error, message, {}});
    }
}

// Skipped while a job runs, since start has postponed it. An answer timer that is already pending
// is not restarted, so the overdue time counts from the first unanswered keep-alive.
void TModuleSession::keepAlive()
{
    keepAlive_.setInterval(KeepAliveMs);
    if (!socket_ || busy_)
        return;
    send(KeepAliveCommandFrame);
    if (!keepAliveAnswer_.isActive())
        keepAliveAnswer_.start();
}

// The link and the queue are left as they are; only the availability changes.
void TModuleSession::answerOverdue()
{
    // The main window shows the module as waiting for a connection; the link stays, and any byte
    // from the module makes it available again.
    setOnline(false);
}
