#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The root of every error the system raises. Thrown by value, caught by reference; the
// message is the user-facing text, exactly as the system words it.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message) : message_(message), utf8_(message.toUtf8()) {}

    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The user-facing text of any error: an Exception's own message, else what() as UTF-8.
inline QString MessageOf(const std::exception& e) {
    if (const auto* ours = dynamic_cast<const Exception*>(&e))
        return ours->Message();
    return QString::fromUtf8(e.what());
}

// The run-time library's error families that callers tell apart.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
class EListError : public Exception {
public:
    using Exception::Exception;
};

// What every list raises for an index outside 0 .. Count - 1.
[[noreturn]] inline void RaiseListIndexError(int index) {
    throw EListError(QStringLiteral("List index (%1) out of bounds").arg(index));
}

class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EInOutError : public Exception {
public:
    using Exception::Exception;
};
class EVariantError : public Exception {
public:
    using Exception::Exception;
};

// An operating-system failure; the message already carries the code and its description.
class EOSError : public Exception {
public:
    EOSError(const QString& message, int errorCode) : Exception(message), errorCode_(errorCode) {}
    int ErrorCode() const noexcept { return errorCode_; }

private:
    int errorCode_;
};
