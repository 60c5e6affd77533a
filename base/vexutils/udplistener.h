#pragma once

#include "base/properties.h"
#include "base/vexutils/udpcommand.h"
#include "base/vexutils/udpsocket.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Listens for command datagrams on one UDP port of every local address, on a thread of its
// own, and keeps the newest commands in a queue guarded by its lock. With OnCommand set,
// each accepted command is handed to the owner's thread one at a time: the listener posts
// OnCommand there and receives nothing more until it has run.
//
// Lifetime: the owner owns the listener (as its QObject parent or otherwise) and destroys
// it in the thread that created it; destruction stops the thread and joins it, which takes
// a few milliseconds even while a hand-over is waiting. Neither event ever runs after the
// listener is destroyed, so the owner is never called once it is gone.
class TVexorUDPListener : public QObject {
    Q_OBJECT

public:
    // Hands every command over through onCommand; the queue keeps only the newest.
    TVexorUDPListener(int port, TNotifyEvent onDestroy, TNotifyEvent onCommand,
                      QObject* parent = nullptr);
    // No hand-over: the owner reads LastCommand on its own schedule. A limit of 0 keeps
    // up to 10000 commands, a negative one keeps every command.
    TVexorUDPListener(int port, TNotifyEvent onDestroy, int queueLimit, QObject* parent = nullptr);
    ~TVexorUDPListener() override;

    int Port() const { return port_; }
    int QueueLimit() const { return queueLimit_; }
    // The port bound, once listening (useful with port 0); -1 before and after failure.
    int BoundPort() const { return boundPort_.load(); }

    // A copy of the newest queued command (reset when none), in an object that belongs to
    // the listener and is overwritten by the next call. The queue is not changed.
    const TVexorCommand& LastCommand();
    // The texts of the queued commands, oldest first.
    QStringList QueuedTexts() const;

    // Asks the thread to stop; it ends within milliseconds. OnDestroy follows in the
    // owner's thread unless the listener is destroyed first.
    void Terminate();
    bool Finished() const { return finished_.load(); }

    // Listener threads of the process that have not ended yet.
    static int Running();

private:
    void Start();
    void Execute();
    void ReceiveLoop();
    void HandleDatagram(const QByteArray& datagram);
    void Enqueue(std::unique_ptr<TVexorCommand> command);
    void HandOver();
    void RunOnCommand();
    void NotifyEnded();
    bool Terminated() const { return terminated_.load(); }
    QString ThreadPrefix() const;

    const int port_;
    const int queueLimit_;
    const TNotifyEvent onDestroy_;
    const TNotifyEvent onCommand_;

    TUDPSocket socket_;
    std::atomic<int> boundPort_{-1};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<qint64> threadId_{0};

    mutable std::mutex lock_; // guards queue_ and current_
    std::deque<std::unique_ptr<TVexorCommand>> queue_;
    TVexorCommand current_;

    // The hand-over of one command to the owner's thread.
    enum class HandOverState { Idle, Waiting, Done };
    std::mutex handOverLock_;
    std::condition_variable handOverDone_;
    HandOverState handOverState_ = HandOverState::Idle;
    QString handOverError_;

    std::thread thread_;
};
