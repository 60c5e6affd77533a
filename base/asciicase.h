#pragma once

#include <QString>

// Upper and lower case of ASCII letters only, as the run-time library's UpperCase and
// LowerCase: every other character (ñ, á, ...) stays as it is.
constexpr char16_t UpperAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

constexpr char16_t LowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

inline QString UpperCaseAscii(QString s) {
    for (QChar& c : s)
        c = QChar(UpperAscii(c.unicode()));
    return s;
}

inline QString LowerCaseAscii(QString s) {
    for (QChar& c : s)
        c = QChar(LowerAscii(c.unicode()));
    return s;
}

inline bool SameTextAscii(const QString& a, const QString& b) {
    return a.size() == b.size() && UpperCaseAscii(a) == UpperCaseAscii(b);
}
