/*
 * Swaps what a descriptor points at with dup2 and restores it from a saved duplicate.
 */
#pragma once

#include <QFile>
#include <QString>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

// Points a standard stream's descriptor at a file while it lives.
class RedirectedFd {
public:
    RedirectedFd(int fd, const QString& path) : fd_(fd), saved_(::dup(fd)) {
        // Text still buffered belongs to the old target, so it is flushed before the switch.
        std::fflush(nullptr);
        const int file =
            ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, fd);
        ::close(file);
    }
    ~RedirectedFd() {
        // Flushed while the file is still in place.
        std::fflush(nullptr);
        ::dup2(saved_, fd_);
        ::close(saved_);
    }

private:
    int fd_;
    int saved_;
};
