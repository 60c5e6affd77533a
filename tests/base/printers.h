#pragma once

#include <QString>
#include <QVariant>

#include <ostream>

// Failure messages show texts as text, and values with their type.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os) {
    *os << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const QVariant& value, std::ostream* os) {
    *os << value.metaType().name() << '(' << value.toString().toStdString() << ')';
}
