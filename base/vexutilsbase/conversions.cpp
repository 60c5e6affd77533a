/*
 * Converts between text, numbers, bytes and variants, and holds rounding and variant comparison.
 * The functions up to VariantsEqual stand alone, while StringToVariant is a dispatcher: it looks
 * at the type of a template variant and hands the text to a reader for that kind of value. The
 * readers for integers, numbers and dates share one way to fail, an unassigned variant when silent
 * and an exception otherwise. The guess for other templates relies on that to try them in turn.
 */
#include "base/vexutilsbase/conversions.h"

#include "base/datetime.h"
#include "base/exception.h"
#include "base/format.h"
#include "base/trace.h"
#include "base/variants.h"
#include "base/vexutilsbase/datetext.h"

#include <cmath>

namespace {

// x to a whole number, a half to the neighbour that makes base + result even.
double RoundHalfEven(double x, double base) {
    // The base brings in parity from outside x. For 2.5 without decimals x is 0.5 and base 2, so
    // below is 0, the sum 2 is even and the result stays 2; for 3.5 the sum is 3, odd, and the
    // result goes up to 4. With floor a negative half also has a diff of 0.5: -2.5 gives below -1,
    // an odd sum of -3, and so -2.
    const double below = std::floor(x);
    const double diff = x - below;
    if (diff > 0.5)
        return below + 1;
    if (diff < 0.5)
        return below;
    return std::fmod(base + below, 2.0) == 0 ? below : below + 1;
}

} // namespace

double RoundDecimals(int decimals, double value) {
    const double scale = std::pow(10.0, decimals);
    const double whole = std::trunc(value);
    // Without decimals the last kept digit is the integral part's own, so its parity counts.
    const double base = decimals > 0 ? 0.0 : whole;
    // Scaling the fraction alone keeps a large integral part out of the multiplication, where it
    // would cost precision.
    return whole + RoundHalfEven((value - whole) * scale, base) / scale;
}

QString BytesToHexText(const QByteArray& bytes, int lineWidth) {
    // An odd width rounds down: 5 gives 2 bytes, so 4 digits, a line. A last line that is full
    // gets its CR LF too.
    const int perLine = lineWidth / 2;
    QString text;
    text.reserve(bytes.size() * 2 + (perLine > 0 ? bytes.size() / perLine * 2 : 0));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Without the cast a byte from 0x80 up, negative where char is signed, would print as
        // eight digits such as FFFFFF80.
        text += QString::asprintf("%02X", static_cast<unsigned char>(bytes[i]));
        if (perLine > 0 && (i + 1) % perLine == 0)
            text += QStringLiteral("\r\n");
    }
    return text;
}

namespace {

// The plain letter of a Spanish accented letter or ñ; a null character for any other.
QChar FoldedLetter(char32_t c) {
    // The two texts are matched by index, so they must keep the same length and order.
    static const QString accented = QStringLiteral("áÁéÉíÍóÓúÚüÜñÑ");
    static const QString plain = QStringLiteral("aAeEiIoOuUuUnN");
    // Code points above 0xFFFF are ruled out first: cut to 16 bits, U+100E1 would pass for á.
    const qsizetype i = c <= 0xFFFF ? accented.indexOf(QChar(char16_t(c))) : -1;
    return i < 0 ? QChar() : plain[i];
}

void TraceInvalidUtf8(const QString& s, qsizetype index) {
    if (!TraceEnabled(tlWarning))
        return;
    const qsizetype from = std::max<qsizetype>(0, index - 11);
    Trace(tlWarning, QStringLiteral("StringToASCII non UTF-8 found at ") +
                         QString::number(index + 1) + QLatin1Char(' ') + s.mid(from, 20));
}

} // namespace

QString StringToASCII(const QString& s, const QString& replacement, bool foldAccents, bool utf8,
                      bool replaceControls) {
    QString result;
    for (qsizetype i = 0; i < s.size() && !s[i].isNull(); ++i) {
        const QChar c = s[i];
        if (c.unicode() < 128) {
            const bool control = c.unicode() < 32 || c.unicode() == 127;
            result += replaceControls && control ? replacement : QString(c);
            continue;
        }
        char32_t code = c.unicode();
        if (utf8 && c.isSurrogate()) {
            // The text converted before the lone half is still returned.
            if (!c.isHighSurrogate() || i + 1 >= s.size() || !s[i + 1].isLowSurrogate()) {
                TraceInvalidUtf8(s, i);
                break;
            }
            // Steps over the low half, so that the pair gives one replacement; without utf8 each
            // half gives its own.
            code = QChar::surrogateToUcs4(c, s[++i]);
        }
        const QChar folded = foldAccents ? FoldedLetter(code) : QChar();
        result += folded.isNull() ? replacement : QString(folded);
    }
    return result;
}

bool VariantsEqual(const QVariant& a, const QVariant& b) {
    if (VarIsArray(a) || VarIsArray(b)) {
        // An array and a single value differ, even when the array holds just that value.
        if (!VarIsArray(a) || !VarIsArray(b))
            return false;
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        if (la.size() != lb.size())
            return false;
        for (qsizetype i = 0; i < la.size(); ++i)
            if (!VariantsEqual(la[i], lb[i]))
                return false;
        return true;
    }
    return VarSameValue(a, b);
}

namespace {

// An unassigned variant when silent, else the error of a text that is not what was asked.
QVariant Unconverted(const QString& text, const char* what, bool silent) {
    if (silent)
        return Unassigned();
    throw Exception(QStringLiteral("Error al convertir \"") + text + QStringLiteral("\" en ") +
                    QString::fromUtf8(what) + QLatin1Char('.'));
}

// The template's exact type is not restored: the result is an int, or a qlonglong when wide.
QVariant IntegerVariant(const QString& text, bool wide, bool silent) {
    if (wide) {
        qint64 value = 0;
        if (TryStrToInt64(text, &value))
            return QVariant(static_cast<qlonglong>(value));
    } else {
        int value = 0;
        if (TryStrToInt(text, &value))
            return QVariant(value);
    }
    return Unconverted(text, "un número entero", silent);
}

QVariant FloatVariant(const QString& text, bool silent) {
    // The first of the other separator is read as the decimal one of the settings.
    const QChar decimal = FormatSettings().DecimalSeparator;
    QString local = text;
    // With a decimal comma "1.5" becomes "1,5". A second point stays as it is, for TryStrToFloat
    // to judge.
    if (decimal == QLatin1Char('.') || decimal == QLatin1Char(',')) {
        const QChar other = decimal == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
        const qsizetype i = local.indexOf(other);
        if (i >= 0)
            local[i] = decimal;
    }
    double value = 0;
    if (TryStrToFloat(local, &value))
        return QVariant(value);
    return Unconverted(text, "un número", silent);
}

QVariant DateVariant(const QString& text, bool silent) {
    TDateTime value = 0;
    try {
        value = FlexibleStrToDateTime(text);
    } catch (const Exception&) {
        if (silent)
            return Unassigned();
        // Passes on the date reader's own message instead of the general one.
        throw;
    }
    // Zero stands for nothing read: an empty text gives it, and so does midnight alone, such as
    // "0:00".
    if (value != 0)
        return VarFromDateTime(value);
    return Unconverted(text, "una fecha/hora", silent);
}

QVariant BooleanVariant(const QString& text) {
    // The first character decides, in either case: "Sí", "true" and "1" are true, other text is
    // false. No text fails, hence no silent flag.
    return QVariant(!text.isEmpty() && QStringLiteral("1STY").contains(text[0].toUpper()));
}

// No telling type: the first of date, integer and number that reads the text, else text.
QVariant GuessedVariant(const QString& text) {
    // The order decides: "1234" already reads as the time 12:34, while "99" is no valid hour and
    // falls through to the integer.
    QVariant v = DateVariant(text, true);
    if (VarIsEmpty(v))
        v = IntegerVariant(text, false, true);
    if (VarIsEmpty(v))
        v = FloatVariant(text, true);
    return VarIsEmpty(v) ? QVariant(text) : v;
}

} // namespace

QVariant StringToVariant(const QString& text, const QVariant& templ, bool silent) {
    switch (templ.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
        return IntegerVariant(text, false, silent);
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return IntegerVariant(text, true, silent);
    case QMetaType::Float:
    case QMetaType::Double:
        return FloatVariant(text, silent);
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return DateVariant(text, silent);
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return QVariant(text);
    case QMetaType::Bool:
        return BooleanVariant(text);
    // An unassigned template lands here as well.
    default:
        return GuessedVariant(text);
    }
}
