/*
 * Converts numbers to text and back in the fixed settings. Doubles go through DecimalDigits, so
 * rounding happens on decimal digits and the rest is placing them. FormatFloat picks a section of
 * its mask, reads it into a FloatMask, rounds with it and renders the result. Format runs a
 * Formatter, whose text position and argument index move on together from directive to directive.
 * The Try parsers report failure as false; the raising forms turn that into EConvertError, and
 * StrToIntDef into its default.
 */
#include "base/format.h"

#include "base/datetime.h"
#include "base/decimaldigits.h"
#include "base/exception.h"
#include "base/variants.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// ---- Number texts shared by FloatToStr, FormatFloat and Format ---------------------------

QChar Decimal() {
    return FormatSettings().DecimalSeparator;
}

// The run time's texts for the values that have no digits.
bool SpecialText(double value, QString* out) {
    // Must run before DecimalDigits, which takes finite values only. True means that out holds the
    // finished text.
    if (std::isnan(value))
        *out = QStringLiteral("NAN");
    else if (std::isinf(value))
        *out = value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    else
        return false;
    return true;
}

// The 15 digits a double holds, rounded further to `significant` when fewer.
DecimalDigits SignificantDigits(double value, int significant) {
    // Up to 15 digits the value is rounded twice: first to 15 digits, which removes the binary
    // tail, then in decimal, half away from zero. So 2.675 at 3 digits gives 2.68, although the
    // stored double lies slightly below 2.675.
    if (significant > 15)
        return DecimalDigits::FromDouble(value, significant);
    DecimalDigits d = DecimalDigits::FromDouble(value);
    d.RoundToSignificant(std::max(significant, 1));
    return d;
}

QString Sign(const DecimalDigits& d) {
    // A value rounded to zero loses its minus here: -0.004 with 2 decimals reads 0,00.
    return d.Negative() && !d.IsZero() ? QStringLiteral("-") : QString();
}

QString GroupThousands(const QString& digits) {
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        out += digits[i];
        // Counting the digits still to come aligns the groups from the right: in 1234567 a
        // separator follows the 1 (6 left) and the 4 (3 left).
        const qsizetype rest = digits.size() - i - 1;
        if (rest > 0 && rest % 3 == 0)
            out += FormatSettings().ThousandSeparator;
    }
    return out;
}

QString FixedText(double value, int decimals, bool thousands) {
    QString special;
    if (SpecialText(value, &special))
        return special;
    DecimalDigits d = DecimalDigits::FromDouble(value);
    d.RoundToDecimals(decimals);
    QString integer = d.IntegerDigits();
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    QString out = Sign(d) + (thousands ? GroupThousands(integer) : integer);
    if (decimals > 0)
        out += Decimal() + d.FractionDigits(decimals);
    return out;
}

// The sign and the first `digits` digits as "d,ddd".
QString Mantissa(const DecimalDigits& d, int digits) {
    QString out = Sign(d) + d.Digit(0);
    if (digits > 1)
        out += Decimal() + d.Digits(1, digits - 1);
    return out;
}

// "d,ddddE+ddd" with `precision` digits, as Format's %e.
QString ScientificText(double value, int precision) {
    QString special;
    if (SpecialText(value, &special))
        return special;
    const DecimalDigits d = SignificantDigits(value, precision);
    // DecimalDigits has its point before the first digit and this notation has it after, hence one
    // less: 1234.5 with precision 4 has exponent 4 and reads 1,235E+003. Zero is set apart, or it
    // would show -1.
    const int exponent = d.IsZero() ? 0 : d.Exponent() - 1;
    return Mantissa(d, precision) + QLatin1Char('E') + QLatin1Char(exponent < 0 ? '-' : '+') +
           QString::number(std::abs(exponent)).rightJustified(3, QLatin1Char('0'));
}

// The shortest of fixed and scientific notation, trailing zeros dropped.
QString GeneralText(double value, int precision) {
    QString special;
    if (SpecialText(value, &special))
        return special;
    const DecimalDigits d = SignificantDigits(value, precision);
    if (d.IsZero())
        return QStringLiteral("0");
    const int e = d.Exponent();
    // An exponent above the precision would need zeros the digits do not vouch for: at precision
    // 15, 1e14 (exponent 15) is still written out and 1e15 becomes 1E15. At the low end 0.0001 has
    // exponent -3 and stays fixed, while 0.00001 becomes 1E-5.
    if (e > precision || e < -3) // below 0.0001 in scientific form
        return Mantissa(d, d.Count()) + QLatin1Char('E') + QString::number(e - 1);
    QString out = Sign(d) + (e > 0 ? d.IntegerDigits() : QStringLiteral("0"));
    // The count less the exponent is the number of decimals, leading zeros included: 0.0012 has 2
    // digits and exponent -2, so the 4 decimals 0012 are written.
    if (d.Count() > e)
        out += Decimal() + d.FractionDigits(d.Count() - e);
    return out;
}

// ---- FormatFloat masks --------------------------------------------------------------------

// One section of a FormatFloat mask, read into its placeholders and literals.
class FloatMask {
public:
    // The view is needed only during this call, as the literals are copied into the items. Round
    // and Render then change nothing in the mask.
    explicit FloatMask(QStringView section) { Read(section); }

    // The value rounded as the mask shows it.
    DecimalDigits Round(double value) const {
        DecimalDigits d = DecimalDigits::FromDouble(value);
        // In scientific form the number of digits is fixed, whatever the size of the value:
        // 0.00E+00 rounds 1234.5 to 3 digits, while 0.00 keeps 2 decimals.
        if (scientific_)
            d.RoundToSignificant(MantissaDigits() + maxFraction_);
        else
            d.RoundToDecimals(maxFraction_);
        return d;
    }

    // Expects d rounded by this mask, as digits past the last decimal placeholder are not shown.
    // The sign comes separately because a negative section of its own replaces it.
    QString Render(const DecimalDigits& d, bool minus) const {
        // A section without placeholders or point is plain text, so the number is left out and
        // just the literals appear.
        if (integerCount_ == 0 && !hasPoint_ && maxFraction_ == 0)
            return (minus ? QStringLiteral("-") : QString()) + Literals();
        Rendering r(*this, minus);
        r.Prepare(d);
        for (const Item& item : items_)
            r.Put(item);
        return r.out;
    }

private:
    enum class Kind { Digit, Point, Comma, Exponent, Literal };
    struct Item {
        Kind kind;
        QString text; // the literal, or the exponent's "E"/"e"
        bool zero = false;
        bool plus = false;
        int digits = 0; // exponent digits
    };

    // The state of one rendering: the digits still to place, in mask order.
    struct Rendering {
        Rendering(const FloatMask& m, bool sign) : mask(m), minus(sign) {}

        const FloatMask& mask;
        bool minus;
        QString integer, fraction, exponent, out;
        // The Seen counters count placeholders passed and integerDone counts digits written; the
        // two differ when the number is longer or shorter than the mask.
        int integerSeen = 0, fractionSeen = 0, integerDone = 0;
        bool pointSeen = false, exponentSeen = false;

        // Splits the rounded digits into the texts that Put hands out, so it must run before the
        // first Put.
        void Prepare(const DecimalDigits& d) {
            int minFraction = mask.minFraction_;
            if (mask.scientific_) {
                const int n = mask.MantissaDigits();
                integer = d.IsZero() ? QStringLiteral("0") : d.Digits(0, n);
                fraction = d.Digits(n, mask.maxFraction_);
                // With n digits before the point the exponent drops by n: 1234.5 under 0.00E+00
                // has digits 123 and exponent 4, so 4 - 1 = 3 and the text is 1,23E+03.
                const int e = d.IsZero() ? 0 : d.Exponent() - n;
                exponent = QString(e < 0 ? QStringLiteral("-")
                                         : (mask.exponentPlus_ ? QStringLiteral("+") : QString())) +
                           QString::number(std::abs(e))
                               .rightJustified(mask.exponentDigits_, QLatin1Char('0'));
            } else {
                // Without a 0 placeholder a zero integer part stays empty: 0.5 reads ,5 under #.##
                // and 0,5 under 0.##.
                integer = d.IntegerDigits().rightJustified(mask.minInteger_, QLatin1Char('0'));
                fraction = d.FractionDigits(mask.maxFraction_);
            }
            // Trailing zeros go, but not before the last 0 placeholder: under 0.0## the value 2
            // has fraction 000, which is cut to 0 and reads 2,0.
            while (fraction.size() > minFraction && fraction.endsWith(QLatin1Char('0')))
                fraction.chop(1);
        }

        void Put(const Item& item) {
            switch (item.kind) {
            case Kind::Digit:
                PutDigit();
                break;
            case Kind::Point:
                if (pointSeen || exponentSeen)
                    break;
                pointSeen = true;
                SignOnce();
                // With no integer placeholder the digits before the point have no place of their
                // own, so they come out here: 12.5 under .00 reads 12,50.
                if (mask.integerCount_ == 0)
                    PutInteger(integer.size() - integerDone);
                // The separator appears only with decimals: 5 under 0.## reads 5, without a bare
                // comma.
                if (!fraction.isEmpty())
                    out += Decimal();
                break;
            case Kind::Exponent:
                if (!exponentSeen)
                    out += item.text + exponent;
                exponentSeen = true;
                break;
            case Kind::Literal:
                out += item.text;
                break;
            case Kind::Comma:
                break;
            }
        }

        void PutDigit() {
            if (exponentSeen)
                return;
            if (pointSeen) {
                if (fractionSeen < fraction.size())
                    out += fraction[fractionSeen];
                ++fractionSeen;
                return;
            }
            SignOnce();
            // The first placeholder takes the digits the mask has no room for.
            const int left = mask.integerCount_ - integerSeen++;
            // left counts this placeholder and those after it, which reserve one digit each. For
            // 1234 under 0/00 the first one writes 4 - 2 = 2 digits and the result is 12/34. For 5
            // under ### the first two get counts of -1 and 0 and write nothing.
            PutInteger(integer.size() - integerDone - (left - 1));
        }

        void PutInteger(qsizetype count) {
            for (qsizetype i = 0; i < count; ++i) {
                out += integer[integerDone++];
                const qsizetype rest = integer.size() - integerDone;
                // Grouping follows the digits still to come, so it makes no difference where in
                // the mask the comma stands.
                if (mask.thousands_ && !mask.scientific_ && rest > 0 && rest % 3 == 0)
                    out += FormatSettings().ThousandSeparator;
            }
        }

        // Called at integer placeholders and at the point, so the minus follows any leading
        // literal: -5 under € 0 reads € -5. Clearing the flag keeps later calls silent.
        void SignOnce() {
            if (minus)
                out += QLatin1Char('-');
            minus = false;
        }
    };

    // One pass, in which the meaning of a character depends on those before it: a placeholder
    // counts as a decimal after the point and is not counted after an exponent.
    void Read(QStringView s) {
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                qsizetype close = s.indexOf(c, i + 1);
                // An unclosed quote takes the rest of the section as its literal.
                if (close < 0)
                    close = s.size();
                items_.push_back({Kind::Literal, s.mid(i + 1, close - i - 1).toString()});
                i = close;
            } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                AddPlaceholder(c == QLatin1Char('0'));
            } else if (c == QLatin1Char('.')) {
                items_.push_back({Kind::Point, QString()});
                hasPoint_ = hasPoint_ || !scientific_;
            } else if (c == QLatin1Char(',')) {
                items_.push_back({Kind::Comma, QString()});
                thousands_ = true;
            } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < s.size() &&
                       (s[i + 1] == QLatin1Char('+') || s[i + 1] == QLatin1Char('-'))) {
                // An E is an exponent only before + or -, otherwise a literal. The index returned
                // is that of the last character used, as the loop itself steps on.
                i = AddExponent(s, i);
            } else {
                items_.push_back({Kind::Literal, QString(c)});
            }
        }
    }

    // minFraction_ ends as the position of the last 0 among the decimals, and minInteger_ as the
    // number of placeholders from the first 0 up to the point. So #0## has 4 integer placeholders
    // and writes at least 3 digits: 5 reads 005.
    void AddPlaceholder(bool zero) {
        items_.push_back({Kind::Digit, QString(), zero});
        if (scientific_)
            return;
        if (hasPoint_) {
            ++maxFraction_;
            if (zero)
                minFraction_ = maxFraction_;
        } else {
            ++integerCount_;
            if (zero && minInteger_ == 0)
                minInteger_ = 1;
            else if (minInteger_ > 0)
                ++minInteger_;
        }
    }

    // "E+00": the sign rule and the least number of exponent digits; returns its last index.
    qsizetype AddExponent(QStringView s, qsizetype at) {
        Item item{Kind::Exponent, QString(s[at])};
        item.plus = s[at + 1] == QLatin1Char('+');
        qsizetype i = at + 2;
        while (i < s.size() && s[i] == QLatin1Char('0')) {
            ++item.digits;
            ++i;
        }
        // The first exponent decides the form of the whole section; Put ignores the text of a
        // later one.
        if (!scientific_) {
            scientific_ = true;
            exponentPlus_ = item.plus;
            exponentDigits_ = item.digits;
        }
        items_.push_back(item);
        return i - 1;
    }

    // At least 1, so that .00E+0 still has a digit for the place before the point.
    int MantissaDigits() const { return std::max(integerCount_, 1); }

    QString Literals() const {
        QString out;
        for (const Item& item : items_)
            if (item.kind == Kind::Literal)
                out += item.text;
        return out;
    }

    std::vector<Item> items_;
    int integerCount_ = 0, minInteger_ = 0, maxFraction_ = 0, minFraction_ = 0;
    bool hasPoint_ = false, thousands_ = false, scientific_ = false, exponentPlus_ = false;
    int exponentDigits_ = 0;
};

// The mask's sections (positive;negative;zero); a ";" inside quotes belongs to a literal.
std::vector<QStringView> MaskSections(QStringView mask) {
    // The views point into the caller's text, which must outlive them. At most two semicolons
    // separate; a further one stays in the zero section as a literal.
    std::vector<QStringView> sections;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        // Only the character that opened a literal closes it, so the other kind of quote may stand
        // inside.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';') && sections.size() < 2) {
            sections.push_back(mask.mid(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(mask.mid(start));
    return sections;
}

} // namespace

QString FormatFloat(const QString& mask, double value) {
    // Values beyond the digits a mask can place are written as FloatToStr does.
    if (mask.isEmpty() || !std::isfinite(value) || std::fabs(value) >= 1e18)
        return FloatToStr(value);
    const std::vector<QStringView> sections = MaskSections(mask);
    const bool negative = value < 0;
    // An empty negative section counts as missing, and the first section then shows the value with
    // a minus. Otherwise the section brings its own sign: -5 under 0;(0) reads (5).
    const bool ownNegative = negative && sections.size() > 1 && !sections[1].isEmpty();
    const FloatMask chosen(sections[ownNegative ? 1 : 0]);
    // Rounding comes before the test for zero because a small value may vanish only under this
    // mask: -0.004 under 0.00;(0.00) is rounded by the negative section, becomes zero and shows as
    // 0,00 from the first.
    const DecimalDigits d = chosen.Round(value);
    if (!d.IsZero())
        return chosen.Render(d, negative && !ownNegative);
    // What rounds to zero shows the zero section, never "-0".
    const bool ownZero = sections.size() > 2 && !sections[2].isEmpty();
    return FloatMask(sections[ownZero ? 2 : 0]).Render(DecimalDigits(), false);
}

// The largest 15-digit number below the largest double. Above it 15 digits may round past
// the largest double, to a text that reads back as no number; 17 digits always read back.
constexpr double kLargest15Digits = 1.79769313486231e308;

QString FloatToStr(double value) {
    return GeneralText(value, std::abs(value) > kLargest15Digits ? 17 : 15);
}

// ---- Format -----------------------------------------------------------------------------

namespace {

// An integer argument as sign and magnitude; `wide` for the 64-bit types, whose %u and %x
// of a negative value are 64-bit two's complement (32-bit for the others).
struct IntegerArg {
    bool negative = false;
    quint64 magnitude = 0;
    bool wide = false;

    explicit IntegerArg(const QVariant& v) {
        const int id = v.typeId();
        wide = id == QMetaType::LongLong || id == QMetaType::ULongLong || id == QMetaType::Long ||
               id == QMetaType::ULong;
        // These types can hold values above the qint64 range, so they are read without passing
        // through toLongLong.
        if (id == QMetaType::ULongLong || id == QMetaType::ULong) {
            magnitude = v.toULongLong();
            return;
        }
        const qint64 i = v.toLongLong();
        negative = i < 0;
        // Negating in unsigned arithmetic also works for the smallest qint64, whose positive
        // counterpart does not fit that type.
        magnitude = negative ? ~static_cast<quint64>(i) + 1 : static_cast<quint64>(i);
    }

    quint64 Unsigned() const {
        if (!negative)
            return magnitude;
        // Turns the magnitude back into two's complement: under %x, -1 gives eight F for an int
        // and sixteen for a 64-bit argument.
        const quint64 complement = ~magnitude + 1;
        return wide ? complement : complement & 0xFFFFFFFFu;
    }
};

// One run of the run time's Format over a format string and its arguments.
class Formatter {
public:
    // Keeps references to both parameters, so they must outlive the Formatter.
    Formatter(const QString& format, const QVariantList& args) : format_(format), args_(args) {}

    QString Run() {
        QString out;
        while (pos_ < format_.size()) {
            const qsizetype percent = format_.indexOf(QLatin1Char('%'), pos_);
            if (percent < 0) {
                out += QStringView(format_).mid(pos_);
                break;
            }
            out += QStringView(format_).mid(pos_, percent - pos_);
            pos_ = percent + 1;
            out += Directive();
        }
        return out;
    }

private:
    // "%" [index ":"] ["-"] [width] ["." precision] type, read after the "%".
    QString Directive() {
        if (Take(QLatin1Char('%')))
            return QStringLiteral("%");
        // The first number may be an index or a width; only a colon after it tells. An index
        // counts from 0 and moves next_, so later directives go on from there: in %1:s %s the
        // second takes argument 2.
        int width = Number();
        if (width >= 0 && Take(QLatin1Char(':'))) {
            next_ = width;
            width = -1;
        }
        const bool left = width < 0 && Take(QLatin1Char('-'));
        if (width < 0)
            width = Number();
        int precision = -1;
        // A point without digits means precision 0, which differs from the -1 of no precision.
        if (Take(QLatin1Char('.')))
            precision = std::max(Number(), 0);
        if (pos_ >= format_.size())
            Invalid();
        const char16_t type = format_[pos_++].toLower().unicode();
        // Arguments are used up in reading order: a * width, a * precision, then the value itself.
        const QString text = Convert(type, NextArg(), precision);
        // The width only pads, and longer text stays whole. An absent width is -1 and returns here
        // too.
        if (text.size() >= width)
            return text;
        return left ? text.leftJustified(width) : text.rightJustified(width);
    }

    QString Convert(char16_t type, const QVariant& arg, int precision) const {
        switch (type) {
        case 'd':
        case 'u':
        case 'x':
            return IntegerText(type, arg, precision);
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm':
            return FloatText(type, FloatArg(arg), precision);
        case 's': {
            // Numbers are not converted for %s; they raise. The precision is a greatest length
            // here: %.3s of enero gives ene.
            if (!VarIsStr(arg))
                Invalid();
            const QString s = VarToStr(arg);
            return precision >= 0 ? s.left(precision) : s;
        }
        default:
            Invalid();
        }
    }

    QString IntegerText(char16_t type, const QVariant& arg, int precision) const {
        if (!VarIsInteger(arg))
            Invalid();
        const IntegerArg i(arg);
        QString digits;
        if (type == 'd')
            digits = QString::number(i.magnitude);
        else if (type == 'u')
            digits = QString::number(i.Unsigned());
        else
            digits = QString::number(i.Unsigned(), 16).toUpper();
        // The precision is the least number of digits, and the sign is added after the padding:
        // %.5d of -42 reads -00042. Without a precision the -1 pads nothing.
        digits = digits.rightJustified(precision, QLatin1Char('0'));
        return type == 'd' && i.negative ? QLatin1Char('-') + digits : digits;
    }

    // Floating directives take integer arguments too: a QVariant does not say whether
    // the caller meant 5 or 5.0.
    double FloatArg(const QVariant& arg) const {
        if (VarIsFloat(arg))
            return arg.toDouble();
        if (!VarIsInteger(arg))
            Invalid();
        const IntegerArg i(arg);
        return i.negative ? -static_cast<double>(i.magnitude) : static_cast<double>(i.magnitude);
    }

    // Without a precision, e and g use 15 digits, f and n 2 decimals, and m the settings' count.
    // Both e and g stop at 17, the most FromDouble takes, and g reads 0 as 15.
    static QString FloatText(char16_t type, double value, int precision) {
        switch (type) {
        case 'e':
            return ScientificText(value, precision < 0 ? 15 : std::min(precision, 17));
        case 'f':
            return FixedText(value, precision < 0 ? 2 : precision, false);
        case 'g':
            return GeneralText(value, precision <= 0 ? 15 : std::min(precision, 17));
        case 'n':
            return FixedText(value, precision < 0 ? 2 : precision, true);
        default: {
            const TFormatSettings& settings = FormatSettings();
            return FixedText(value, precision < 0 ? settings.CurrencyDecimals : precision, true) +
                   QLatin1Char(' ') + settings.CurrencyString;
        }
        }
    }

    // A width or precision: digits, or "*" taking the next argument; -1 when absent.
    int Number() {
        if (Take(QLatin1Char('*'))) {
            const QVariant& arg = NextArg();
            if (!VarIsInteger(arg))
                Invalid();
            return arg.toInt();
        }
        int value = -1;
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give wrong
        // values, so only ASCII passes.
        while (pos_ < format_.size() && format_[pos_].isDigit() && format_[pos_].unicode() < 128) {
            value = std::max(value, 0) * 10 + (format_[pos_++].unicode() - '0');
            // Tested after each digit, so value reaches at most 1000009 before this raises, and
            // the int cannot overflow.
            if (value > 100000)
                Invalid();
        }
        return value;
    }

    bool Take(QChar c) {
        if (pos_ >= format_.size() || format_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }

    const QVariant& NextArg() {
        // Tested at each use, since an explicit index may have moved next_ past the end of the
        // list.
        if (next_ >= args_.size())
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(format_));
        return args_[next_++];
    }

    [[noreturn]] void Invalid() const {
        throw EConvertError(
            QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format_));
    }

    const QString& format_;
    const QVariantList& args_;
    qsizetype pos_ = 0;
    qsizetype next_ = 0;
};

} // namespace

QString Format(const QString& format, const QVariantList& args) {
    return Formatter(format, args).Run();
}

QString IntToStr(qint64 value) {
    return QString::number(value);
}

QString IntToHex(quint64 value, int digits) {
    // The digits argument is a least length: 255 with 4 gives 00FF, and longer numbers are not
    // cut.
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// ---- Parsing ----------------------------------------------------------------------------

namespace {

int DigitValue(QChar c, int base) {
    const char16_t u = c.unicode();
    // 99 is above both bases, so an unknown character gives -1, as do the letters a to f in base
    // 10.
    int v = 99;
    if (u >= '0' && u <= '9')
        v = u - '0';
    else if (u >= 'a' && u <= 'f')
        v = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
        v = u - 'A' + 10;
    return v < base ? v : -1;
}

// Decimal digits, or hexadecimal after "$" or "0x", with a sign; blanks around are ignored.
bool ParseInt64(QStringView text, qint64* out) {
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+')))
        ++i;
    int base = 10;
    // The prefix is looked for after the sign, so -$10 reads as -16.
    if (t.mid(i).startsWith(QLatin1Char('$'))) {
        base = 16;
        i += 1;
    } else if (t.mid(i).startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        i += 2;
    }
    // Refuses empty text, and a sign or prefix with no digits after it.
    if (i >= t.size())
        return false;
    quint64 magnitude = 0;
    for (; i < t.size(); ++i) {
        const int digit = DigitValue(t[i], base);
        // The limit is tested by division before multiplying, because the unsigned product would
        // wrap round unnoticed.
        if (digit < 0 || magnitude > (std::numeric_limits<quint64>::max() - digit) / base)
            return false;
        magnitude = magnitude * base + digit;
    }
    // The negative side reaches one further, so -9223372036854775808 is accepted. Hexadecimal does
    // not wrap to negative values: $FFFFFFFFFFFFFFFF is refused.
    const quint64 limit =
        static_cast<quint64>(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        return false;
    *out = negative ? static_cast<qint64>(~magnitude + 1) : static_cast<qint64>(magnitude);
    return true;
}

// [sign] digits [("," | ".") digits] [("E" | "e") [sign] digits], with at least one digit
// before the exponent; blanks around are ignored.
bool ParseFloat(QStringView text, double* out) {
    // The number is rebuilt as ASCII text for from_chars, which ignores the locale and knows only
    // the point as decimal separator.
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    auto digits = [&] {
        std::string run;
        for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i)
            run += static_cast<char>(t[i].unicode());
        return run;
    };
    auto sign = [&] {
        // A plus is dropped because from_chars refuses a leading one.
        if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
            return t[i++] == QLatin1Char('-') ? std::string("-") : std::string();
        return std::string();
    };
    std::string ascii = sign();
    const std::string integer = digits();
    std::string fraction;
    // Either character starts the decimals and there is no grouping: 1.234 is read as a little
    // over one, and 1.234,5 is refused at its comma.
    if (i < t.size() && (t[i] == QLatin1Char(',') || t[i] == QLatin1Char('.'))) {
        ++i;
        fraction = digits();
    }
    if (integer.empty() && fraction.empty())
        return false;
    // Zeros fill an empty side without changing the value: ,5 becomes 0.50 and 5 becomes 5.0.
    ascii += (integer.empty() ? std::string("0") : integer) + "." + fraction + "0";
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ++i;
        ascii += "e" + sign();
        const std::string exponent = digits();
        if (exponent.empty())
            return false;
        ascii += exponent;
    }
    if (i != t.size())
        return false;
    double value = 0;
    const char* end = ascii.data() + ascii.size();
    const auto result = std::from_chars(ascii.data(), end, value);
    // A value outside the range of a double, such as 1e999, arrives here as an error, and out is
    // left untouched.
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    *out = value;
    return true;
}

[[noreturn]] void NotInteger(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

} // namespace

bool TryStrToInt64(const QString& text, qint64* out) {
    return ParseInt64(text, out);
}

bool TryStrToInt(const QString& text, int* out) {
    // Read as 64 bits and then narrowed by a range test, so $FFFFFFFF is 4294967295 and fails
    // instead of becoming -1.
    qint64 value = 0;
    if (!ParseInt64(text, &value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return false;
    *out = static_cast<int>(value);
    return true;
}

bool TryStrToFloat(const QString& text, double* out) {
    return ParseFloat(text, out);
}

// The error quotes the text as it was passed, surrounding blanks included.
int StrToInt(const QString& text) {
    int value = 0;
    if (!TryStrToInt(text, &value))
        NotInteger(text);
    return value;
}

qint64 StrToInt64(const QString& text) {
    qint64 value = 0;
    if (!TryStrToInt64(text, &value))
        NotInteger(text);
    return value;
}

double StrToFloat(const QString& text) {
    double value = 0;
    if (!TryStrToFloat(text, &value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

// The default also stands in for well-formed numbers outside the range of int.
int StrToIntDef(const QString& text, int def) {
    int value = 0;
    return TryStrToInt(text, &value) ? value : def;
}
