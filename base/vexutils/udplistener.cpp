/*
 * Receives datagrams on a worker thread, decodes and parses each one into a command and queues it
 * under a lock. When a command handler is set, the worker then posts a call to the thread the
 * object lives in and blocks on a condition variable until the call has run or a stop is
 * requested. An error raised by one datagram or its handler is traced and the loop goes on, while
 * a bind failure ends the thread. Stopping sets a flag and wakes both places where the worker can
 * block, which is what lets the destructor join it.
 */
#include "base/vexutils/udplistener.h"

#include "base/codepages.h"
#include "base/exception.h"
#include "base/trace.h"

#include <QMetaObject>
#include <QPointer>

#include <chrono>

#include <unistd.h>

namespace {

constexpr int kReceiveTimeoutMs = 1000;
constexpr int kDefaultQueueLimit = 10000;
constexpr auto kRetryPause = std::chrono::milliseconds(10);
// Senders write the 8-bit text of the company database.
constexpr quint16 kDatagramCodePage = CP_WIN1252;
constexpr QLatin1String kUnknownError("Unknown exception");

std::atomic<int> running{0};

} // namespace

TVexorUDPListener::TVexorUDPListener(int port, TNotifyEvent onDestroy, TNotifyEvent onCommand,
                                     QObject* parent)
    : QObject(parent), port_(port), queueLimit_(1), onDestroy_(std::move(onDestroy)),
      onCommand_(std::move(onCommand)) {
    Start();
}

TVexorUDPListener::TVexorUDPListener(int port, TNotifyEvent onDestroy, int queueLimit,
                                     QObject* parent)
    : QObject(parent), port_(port), queueLimit_(queueLimit == 0 ? kDefaultQueueLimit : queueLimit),
      onDestroy_(std::move(onDestroy)) {
    Start();
}

void TVexorUDPListener::Start() {
    // Counted before the thread exists, so the count includes this listener as soon as its
    // constructor returns.
    ++running;
    thread_ = std::thread([this] {
        Execute();
        --running;
    });
}

int TVexorUDPListener::Running() {
    return running.load();
}

TVexorUDPListener::~TVexorUDPListener() {
    // The worker uses the members below, so it must be stopped and joined before they are cleared.
    // This also works from inside the command handler, because Terminate wakes the worker waiting
    // in HandOver.
    Terminate();
    if (thread_.joinable())
        thread_.join();
    Trace(tlWarning, ThreadPrefix() + QStringLiteral("Destroying listener..."));
    {
        std::lock_guard guard(lock_);
        queue_.clear();
        current_.Reset();
    }
    socket_.CloseSocket();
    Trace(tlWarning, ThreadPrefix() + QStringLiteral("...Listener destroyed"));
}

QString TVexorUDPListener::ThreadPrefix() const {
    return QStringLiteral("UDP/%1: ").arg(threadId_.load());
}

void TVexorUDPListener::Terminate() {
    {
        // Setting the flag under the hand-over lock keeps it from changing between the waiter's
        // test of its condition and its going to sleep, where the notification would be lost.
        std::lock_guard guard(handOverLock_);
        terminated_ = true;
    }
    handOverDone_.notify_all();
    socket_.Interrupt();
}

void TVexorUDPListener::Execute() {
    threadId_ = ::gettid();
    Trace(tlWarning, ThreadPrefix() + QStringLiteral("***** Listener started *****"));
    try {
        if (!socket_.Bind(QStringLiteral("0.0.0.0"), port_))
            throw Exception(QStringLiteral("Bind error (%1): %2")
                                .arg(socket_.LastError())
                                .arg(socket_.LastErrorDesc()));
        // With port 0 this is the port the system chose, not port_.
        boundPort_ = socket_.LocalPort();
        ReceiveLoop();
    } catch (const std::exception& e) {
        Trace(tlError, ThreadPrefix() + QStringLiteral("Exception: ") + MessageOf(e));
    } catch (...) {
        Trace(tlError, ThreadPrefix() + QStringLiteral("Exception: ") + kUnknownError);
    }
    boundPort_ = -1;
    socket_.CloseSocket();
    Trace(tlWarning, ThreadPrefix() + QStringLiteral("***** Listener finished *****"));
    NotifyEnded();
}

void TVexorUDPListener::ReceiveLoop() {
    QByteArray datagram;
    while (!Terminated()) {
        if (!socket_.RecvPacket(kReceiveTimeoutMs, &datagram)) {
            // A time-out is the usual case; any receive error is only retried.
            if (!Terminated())
                std::this_thread::sleep_for(kRetryPause);
            continue;
        }
        HandleDatagram(datagram);
    }
}

void TVexorUDPListener::HandleDatagram(const QByteArray& datagram) {
    const QString prefix = QStringLiteral("UDP/%1: ").arg(socket_.GetRemoteSinIP());
    const QString text = DecodeText(datagram, kDatagramCodePage);
    if (TraceEnabled(tlTrace))
        Trace(tlTrace,
              prefix + QStringLiteral("mensaje recibido \"") + text.left(40) + QLatin1Char('"'));
    try {
        auto command = std::make_unique<TVexorCommand>();
        command->Parse(text);
        if (command->Command == QLatin1String("RA") && command->Params.Count() == 0)
            throw Exception(QStringLiteral("Recibido ") + text +
                            QStringLiteral(" - Nº de parámetros erróneo."));
        // Queued before the hand-over, so the handler finds this command through LastCommand.
        Enqueue(std::move(command));
        if (onCommand_)
            HandOver();
    } catch (const std::exception& e) {
        Trace(tlError, prefix + MessageOf(e));
    } catch (...) {
        Trace(tlError, prefix + kUnknownError);
    }
}

void TVexorUDPListener::Enqueue(std::unique_ptr<TVexorCommand> command) {
    std::lock_guard guard(lock_);
    // Room is made before adding: with a limit of 3 and three commands queued, the oldest goes and
    // the count is 3 again. A negative limit skips the loop.
    if (queueLimit_ > 0)
        while (queue_.size() >= static_cast<size_t>(queueLimit_))
            queue_.pop_front();
    queue_.push_back(std::move(command));
}

// Runs OnCommand in the owner's thread and waits until it has run or the listener is
// asked to stop; an error of the handler comes back to be raised here.
void TVexorUDPListener::HandOver() {
    std::unique_lock guard(handOverLock_);
    if (Terminated())
        return;
    // Set before the call is posted, and under the lock, so that RunOnCommand finds Waiting and
    // can report its result.
    handOverState_ = HandOverState::Waiting;
    handOverError_.clear();
    // The listener is the context: a call still queued when it is destroyed is dropped.
    QMetaObject::invokeMethod(
        this, [this] { RunOnCommand(); }, Qt::QueuedConnection);
    handOverDone_.wait(guard,
                       [this] { return handOverState_ == HandOverState::Done || Terminated(); });
    const bool done = handOverState_ == HandOverState::Done;
    // Back to Idle even when a stop ended the wait, so a call that finishes late sees that nobody
    // is waiting.
    handOverState_ = HandOverState::Idle;
    // The handler's error is raised again on the worker, where HandleDatagram catches it and
    // traces it with the sender's address.
    if (done && !handOverError_.isEmpty())
        throw Exception(handOverError_);
}

void TVexorUDPListener::RunOnCommand() {
    if (Terminated())
        return;
    // The handler may destroy the listener (and its owner): touch nothing after that.
    const QPointer<TVexorUDPListener> alive(this);
    QString error;
    try {
        onCommand_(this);
    } catch (const std::exception& e) {
        error = MessageOf(e);
    } catch (...) {
        error = kUnknownError;
    }
    if (alive.isNull())
        return;
    {
        std::lock_guard guard(handOverLock_);
        // If the worker has already given up, the state is no longer Waiting and the result is
        // dropped.
        if (handOverState_ == HandOverState::Waiting) {
            handOverState_ = HandOverState::Done;
            handOverError_ = error;
        }
    }
    handOverDone_.notify_all();
}

void TVexorUDPListener::NotifyEnded() {
    // Set before the event is posted, so the handler sees Finished() as true.
    finished_ = true;
    if (onDestroy_)
        QMetaObject::invokeMethod(
            this, [this] { onDestroy_(this); }, Qt::QueuedConnection);
}

const TVexorCommand& TVexorUDPListener::LastCommand() {
    std::lock_guard guard(lock_);
    // Copied under the lock because the worker may drop the queued object at its next datagram.
    // The reference returned stays valid since current_ belongs to the listener.
    current_.Assign(queue_.empty() ? nullptr : queue_.back().get());
    return current_;
}

QStringList TVexorUDPListener::QueuedTexts() const {
    std::lock_guard guard(lock_);
    QStringList texts;
    for (const auto& command : queue_)
        texts << command->Text;
    return texts;
}
