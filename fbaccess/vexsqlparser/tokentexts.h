#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <vector>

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
// Both at once: the string of the text and of its cased form (the same string when the
// case changes nothing; charCase 0 keeps the case).
struct TVexTokenTexts {
    QString Text;
    QString Cased;
};
TVexTokenTexts TokenTexts(QStringView text, int charCase);

// The items of a comma text, as TStringList reads them. Texts of plain words (clause
// keywords, escapes) are split here: a TStringList is a QObject, which costs more to make
// than the split.
QStringList CommaTextItems(const QString& commaText);

// A table from short texts to values: open addressing, with each entry's hash kept beside
// it. Token texts are short, so a plain loop hashes them, and a look-up takes a fraction
// of the time of a QHash's.
template <class T> class TVexTextTable {
public:
    struct Entry {
        QString Text;
        size_t Hash;
        T Value;
    };

    qsizetype Size() const { return qsizetype(entries_.size()); }
    void Clear() {
        entries_.clear();
        slots_.clear();
    }

    const Entry* Find(QStringView text) const {
        if (slots_.empty())
            return nullptr;
        const qint32 index = slots_[SlotOf(text, HashOf(text))];
        return index == 0 ? nullptr : &entries_[size_t(index - 1)];
    }

    // The text's entry, added with a value-initialised value when missing. Adding moves the
    // entries: an entry's address holds until the next addition.
    Entry& Get(QStringView text) {
        if (2 * (entries_.size() + 1) > slots_.size())
            Grow();
        const size_t hash = HashOf(text);
        qint32& slot = slots_[SlotOf(text, hash)];
        if (slot == 0) {
            entries_.push_back({text.toString(), hash, T()});
            slot = qint32(entries_.size());
        }
        return entries_[size_t(slot - 1)];
    }

private:
    static size_t HashOf(QStringView text) {
        size_t hash = size_t(0xcbf29ce484222325u); // FNV-1a
        for (QChar c : text)
            hash = (hash ^ c.unicode()) * size_t(0x100000001b3u);
        return hash ^ (hash >> 29);
    }

    // The slot that holds the text, or the empty slot where it goes.
    size_t SlotOf(QStringView text, size_t hash) const {
        const size_t mask = slots_.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const qint32 index = slots_[at];
            if (index == 0)
                return at;
            const Entry& entry = entries_[size_t(index - 1)];
            if (entry.Hash == hash && entry.Text.size() == text.size() &&
                std::equal(text.begin(), text.end(), entry.Text.begin()))
                return at;
        }
    }

    void Grow() {
        slots_.assign(std::max<size_t>(64, 2 * slots_.size()), 0);
        const size_t mask = slots_.size() - 1;
        for (size_t i = 0; i < entries_.size(); ++i) {
            size_t at = entries_[i].Hash & mask;
            while (slots_[at] != 0)
                at = (at + 1) & mask;
            slots_[at] = qint32(i + 1);
        }
    }

    std::vector<Entry> entries_;
    std::vector<qint32> slots_; // entry index + 1; 0 for an empty slot
};
