#include "fbaccess/vexsqlparser/tokentexts.h"

#include "base/stringlist.h"

#include <QHash>
#include <QVarLengthArray>

#include <array>

namespace {

constexpr qsizetype kMaxKeptLength = 32;
constexpr qsizetype kMaxKept = 2048;

// One character in the case (ASCII letters only).
char16_t CasedChar(char16_t c, int charCase) {
    if (charCase == 1 && c >= u'a' && c <= u'z')
        return char16_t(c - 32);
    if (charCase == 2 && c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    return c;
}

QString MakeCased(QStringView text, int charCase) {
    QVarLengthArray<QChar, 64> cased(text.begin(), text.end());
    for (QChar& c : cased)
        c = QChar(CasedChar(c.unicode(), charCase));
    return QString(cased.data(), cased.size());
}

const std::array<QString, 128>& AsciiTexts() {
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

// A kept text and its case forms, made at first need.
struct Kept {
    QString text;
    QString upper;
    QString lower;
};

// The entry of a short text in this thread's table, made when missing. The key views the
// entry's own string, which moves with the entry and keeps its characters in place.
Kept& KeptEntry(QStringView text) {
    thread_local QHash<TVexTextKey, Kept> kept;
    auto found = kept.find(TVexTextKey{text});
    if (found != kept.end())
        return *found;
    if (kept.size() >= kMaxKept)
        kept.clear();
    QString made = text.toString();
    const TVexTextKey key{made};
    return *kept.insert(key, Kept{std::move(made), {}, {}});
}

} // namespace

QString TokenText(QStringView text) {
    if (IsAsciiChar(text))
        return AsciiTexts()[text.front().unicode()];
    if (text.size() > kMaxKeptLength)
        return text.toString();
    return KeptEntry(text).text;
}

QString CasedText(const QString& text, int charCase) {
    if (IsAsciiChar(text))
        return AsciiTexts()[CasedChar(text.front().unicode(), charCase)];
    if (text.size() > kMaxKeptLength)
        return MakeCased(text, charCase);
    Kept& entry = KeptEntry(text);
    QString& cased = charCase == 1 ? entry.upper : entry.lower;
    if (cased.isNull())
        cased = MakeCased(text, charCase);
    return cased;
}

// Without blanks and quotes an item is what lies between two commas.
QStringList CommaTextItems(const QString& commaText) {
    const bool plain = std::none_of(commaText.begin(), commaText.end(), [](QChar c) {
        return c.unicode() <= ' ' || c == QLatin1Char('"');
    });
    if (plain)
        return commaText.isEmpty() ? QStringList() : commaText.split(QLatin1Char(','));
    TStringList list;
    list.SetCommaText(commaText);
    return list.ToQStringList();
}
