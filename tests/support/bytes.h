#pragma once

#include <QByteArray>

#include <initializer_list>

// A byte string written as numbers, for expected parameter blocks and canned replies.
inline QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray bytes;
    for (const int v : values)
        bytes += char(v);
    return bytes;
}
