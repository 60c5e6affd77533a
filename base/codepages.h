#pragma once

#include <QByteArray>
#include <QString>

// Code pages: text is QString inside the program and becomes bytes only at an edge (the
// Firebird client, files with a fixed encoding, HTTP bodies, datagrams). One table maps
// code-page numbers to converter names.

constexpr quint16 CP_ACP = 0; // the process's default code page
constexpr quint16 CP_WIN1252 = 1252;
constexpr quint16 CP_LATIN1 = 28591;
constexpr quint16 CP_UTF8 = 65001;
constexpr quint16 CP_NONE = 65535; // bytes pass unconverted, one to one

// The process's default code page: our strings are Unicode and leave as UTF-8.
constexpr quint16 DefaultSystemCodePage() {
    return CP_UTF8;
}

// The code page itself, or the default one for CP_ACP.
constexpr quint16 ResolveCodePage(quint16 codePage) {
    return codePage == CP_ACP ? DefaultSystemCodePage() : codePage;
}

// The converter name of a code page ("windows-1252", "UTF-8", ...); empty when unknown.
// CP_ACP names the default code page.
QString CodePageName(quint16 codePage);
bool IsKnownCodePage(quint16 codePage);

enum class Unmappable {
    Replace, // a character the code page cannot hold becomes "?"
    Raise    // ... raises EConvertError naming the character
};

// Text to bytes. Raises EConvertError for an unknown code page.
QByteArray EncodeText(const QString& text, quint16 codePage,
                      Unmappable policy = Unmappable::Replace);
// Bytes to text; bytes the code page does not define become U+FFFD (NONE never fails).
QString DecodeText(const QByteArray& bytes, quint16 codePage);
QString DecodeText(const char* data, qsizetype size, quint16 codePage);
