#include "base/vexutilsbase/taxid.h"

#include "base/asciicase.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

bool IsAsciiLetter(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}
bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
bool IsTaxLetter(QChar c) {
    return IsAsciiLetter(c) || c == QChar(0xD1);
} // Ñ

// An id read as letters, digits, letters; everything else is ignored, and so are digits
// after the trailing letters.
struct TaxIdParts {
    QString prefix;
    QString number;
    QString suffix;
    QString Cleaned() const { return prefix + number + suffix; }
};

TaxIdParts SplitTaxId(const QString& id) {
    TaxIdParts parts;
    enum { Prefix, Number, Suffix } state = Prefix;
    for (QChar c : id) {
        const bool digit = IsDigit(c);
        if (!digit && !IsTaxLetter(c))
            continue;
        if (state == Prefix && digit)
            state = Number;
        else if (state == Number && !digit)
            state = Suffix;
        if (state == Prefix)
            parts.prefix += c;
        else if (state == Number)
            parts.number += c;
        else if (!digit)
            parts.suffix += c;
    }
    return parts;
}

// CIF: a letter, seven digits and a control digit or letter.
std::optional<QString> NormalizedCif(const TaxIdParts& parts) {
    if (parts.number.size() < 7)
        return std::nullopt;
    const QString digits = parts.number.left(7);
    const QString suffix = parts.number.mid(7) + parts.suffix;
    int sum = 0;
    for (int i = 0; i < 7; ++i) {
        int d = digits[i].digitValue();
        if (i % 2 == 0) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    const int control = (10 - sum % 10) % 10;
    const bool asLetter = QStringLiteral("PQSR").contains(parts.prefix) ||
                          std::any_of(suffix.begin(), suffix.end(), IsTaxLetter);
    const QChar mark = asLetter ? QStringLiteral("JABCDEFGHI")[control]
                                : QChar(QLatin1Char('0').unicode() + control);
    return parts.prefix + digits + mark;
}

// NIF and NIE: up to eight digits (after X, Y, Z, K, L or M for NIE and the like) and the
// control letter of the number modulo 23.
std::optional<QString> NormalizedNif(const TaxIdParts& parts) {
    static const QStringList prefixes = {
        QString(),           QStringLiteral("X"), QStringLiteral("M"), QStringLiteral("K"),
        QStringLiteral("L"), QStringLiteral("Y"), QStringLiteral("Z")};
    // An id without digits has no number to check: regrouping it would invent one.
    if (parts.number.isEmpty() || parts.number.size() > 8 || !prefixes.contains(parts.prefix))
        return std::nullopt;
    QString lead;
    if (parts.prefix == QLatin1String("Y"))
        lead = QStringLiteral("1");
    else if (parts.prefix == QLatin1String("Z"))
        lead = QStringLiteral("2");
    const qint64 value = (lead + parts.number).toLongLong();
    const int rest = int(value % 23);
    const QChar control = QStringLiteral("RWAGMYFPDXBNJZSQVHLCKET")[rest == 0 ? 22 : rest - 1];
    return parts.prefix + parts.number.rightJustified(7, QLatin1Char('0')) + control;
}

} // namespace

bool CheckSpanishTaxId(QString& id, QString& normalized) {
    id = UpperCaseAscii(id);
    if (id.size() >= 2 && IsAsciiLetter(id[0]) && IsAsciiLetter(id[1])) {
        normalized = id;
        return true;
    }
    const TaxIdParts parts = SplitTaxId(id);
    const bool cif =
        parts.prefix.size() == 1 && QStringLiteral("ABCDEFGHPQSNJRUVW").contains(parts.prefix);
    const std::optional<QString> expected = cif ? NormalizedCif(parts) : NormalizedNif(parts);
    if (!expected)
        return false;
    normalized = *expected;
    id = parts.Cleaned();
    return normalized == id;
}
