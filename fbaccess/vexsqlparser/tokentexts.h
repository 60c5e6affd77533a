#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>

// The strings of token texts. A statement repeats its names, operators and words, and the
// next statement repeats most of them again; so equal token texts share one string instead
// of each costing an allocation and a release. Texts of one ASCII character come from a
// fixed table; other short texts are kept per thread, with their upper and lower case forms
// once asked for (a bounded number: the thread's table starts afresh when it is full); long
// texts (comments, literals) rarely recur and get a string of their own.

// The string of a token text.
QString TokenText(QStringView text);
// The text with its ASCII letters in upper (charCase 1) or lower case (2).
QString CasedText(const QString& text, int charCase);

// A text as a hash key. Token texts are short: a plain loop hashes them in a fraction of
// the time the library's general hash takes. The text viewed must outlive the key.
struct TVexTextKey {
    QStringView Text;

    friend bool operator==(TVexTextKey a, TVexTextKey b) noexcept {
        return a.Text.size() == b.Text.size() &&
               std::equal(a.Text.begin(), a.Text.end(), b.Text.begin());
    }
};

inline size_t qHash(TVexTextKey key, size_t seed) noexcept {
    size_t hash = seed ^ size_t(0xcbf29ce484222325u); // FNV-1a
    for (QChar c : key.Text)
        hash = (hash ^ c.unicode()) * size_t(0x100000001b3u);
    return hash;
}

// The items of a comma text, as TStringList reads them. Texts of plain words (clause
// keywords, escapes) are split here: a TStringList is a QObject, which costs more to make
// than the split.
QStringList CommaTextItems(const QString& commaText);
