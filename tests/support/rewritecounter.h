#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

// Counts the times an existing file is rewritten whole (a new file moved over it, as our
// saves do) while the counter lives: the kernel reports each such move to the folder's
// watch. The moves out of the temporary names are watched too: the kernel merges equal
// events in a row, and two moves to the same name would read as one.
class RewriteCounter {
public:
    explicit RewriteCounter(const QString& file)
        : name_(QFileInfo(file).fileName().toLocal8Bit()),
          fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0)
            inotify_add_watch(fd_, QFileInfo(file).absolutePath().toLocal8Bit().constData(),
                              IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~RewriteCounter() {
        if (fd_ >= 0)
            close(fd_);
    }
    RewriteCounter(const RewriteCounter&) = delete;
    RewriteCounter& operator=(const RewriteCounter&) = delete;

    // The rewrites reported since the last call.
    int Count() {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; fd_ >= 0 && (n = read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_MOVED_TO) && event->len > 0 && name_ == event->name)
                    ++count;
                at += sizeof(inotify_event) + event->len;
            }
        return count;
    }

private:
    QByteArray name_;
    int fd_;
};
