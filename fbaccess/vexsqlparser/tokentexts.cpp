/*
 * Hands out strings for token texts, so that equal short texts share one string instead of each
 * allocating its own. The text functions sort their input alike: one ASCII character is read from
 * a table common to all threads, a text of up to 32 UTF-16 units goes through the calling thread's
 * table, and a longer one is built afresh. Results leave as QString copies, so they stay valid
 * after the thread's table is cleared.
 */
#include "fbaccess/vexsqlparser/tokentexts.h"

#include "base/asciicase.h"
#include "base/stringlist.h"

#include <QVarLengthArray>

#include <array>

namespace {

constexpr qsizetype kMaxKeptLength = 32;
constexpr qsizetype kMaxKept = 2048;

// One character in the case (ASCII letters only).
char16_t CasedChar(char16_t c, int charCase) {
    return charCase == 1 ? UpperAscii(c) : charCase == 2 ? LowerAscii(c) : c;
}

QString MakeCased(QStringView text, int charCase) {
    // The inline room for 64 units exceeds the 32 of a kept text, so only long texts make this
    // buffer allocate.
    QVarLengthArray<QChar, 64> cased(text.begin(), text.end());
    for (QChar& c : cased)
        c = QChar(CasedChar(c.unicode(), charCase));
    return QString(cased.data(), cased.size());
}

const std::array<QString, 128>& AsciiTexts() {
    // Built once, at first use, and only read afterwards, so threads can share it without a lock.
    static const std::array<QString, 128> texts = [] {
        std::array<QString, 128> strings;
        for (size_t c = 0; c < strings.size(); ++c)
            strings[c] = QString(QChar(char16_t(c)));
        return strings;
    }();
    return texts;
}

bool IsAsciiChar(QStringView text) {
    return text.size() == 1 && text.front().unicode() < 128;
}

// The case forms of a kept text, made at first need.
struct Cases {
    QString upper;
    QString lower;
};
using KeptTexts = TVexTextTable<Cases>;

// The entry of a short text in this thread's table, made when missing.
KeptTexts::Entry& KeptEntry(QStringView text) {
    thread_local KeptTexts kept;
    // The check comes before Get, so a full table is cleared even if it holds the text already.
    // Clearing afterwards would destroy the entry about to be returned; as it stands, the
    // reference holds until this thread's next call.
    if (kept.Size() >= kMaxKept)
        kept.Clear();
    return kept.Get(text);
}

const QString& CasedOf(KeptTexts::Entry& entry, int charCase) {
    if (charCase != 1 && charCase != 2)
        return entry.Text;
    QString& cased = charCase == 1 ? entry.Value.upper : entry.Value.lower;
    // Null means not made yet. For "abc" the upper form becomes "ABC", while the lower form equals
    // the text and takes over its string.
    if (cased.isNull()) {
        cased = MakeCased(entry.Text, charCase);
        if (cased == entry.Text)
            cased = entry.Text; // shared
    }
    return cased;
}

} // namespace

QString TokenText(QStringView text) {
    if (IsAsciiChar(text))
        return AsciiTexts()[text.front().unicode()];
    if (text.size() > kMaxKeptLength)
        return text.toString();
    return KeptEntry(text).Text;
}

QString CasedText(const QString& text, int charCase) {
    if (IsAsciiChar(text))
        return AsciiTexts()[CasedChar(text.front().unicode(), charCase)];
    if (text.size() > kMaxKeptLength)
        return MakeCased(text, charCase);
    return CasedOf(KeptEntry(text), charCase);
}

TVexTokenTexts TokenTexts(QStringView text, int charCase) {
    if (IsAsciiChar(text)) {
        const auto& ascii = AsciiTexts();
        return {ascii[text.front().unicode()], ascii[CasedChar(text.front().unicode(), charCase)]};
    }
    if (text.size() > kMaxKeptLength) {
        const QString made = text.toString();
        const QString cased = MakeCased(made, charCase);
        return {made, cased == made ? made : cased};
    }
    KeptTexts::Entry& entry = KeptEntry(text);
    return {entry.Text, CasedOf(entry, charCase)};
}

// Without blanks and quotes an item is what lies between two commas.
QStringList CommaTextItems(const QString& commaText) {
    // Control characters count as blanks here: "a,b" is split directly, "a, b" is left to
    // TStringList.
    const bool plain = std::none_of(commaText.begin(), commaText.end(), [](QChar c) {
        return c.unicode() <= ' ' || c == QLatin1Char('"');
    });
    // An empty text must give no items, but split would return one empty item.
    if (plain)
        return commaText.isEmpty() ? QStringList() : commaText.split(QLatin1Char(','));
    TStringList list;
    list.SetCommaText(commaText);
    return list.ToQStringList();
}
