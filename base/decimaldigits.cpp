/*
 * Turns a double into a string of decimal digits with a separate exponent and sign, so that later
 * rounding is done on text. FromDouble fills the three, the rounding methods shorten the digits,
 * and Normalize then strips zeros from both ends to restore the form the readers count on. Digit
 * and Digits read past either end as zeros, so callers can pad freely.
 */
#include "base/decimaldigits.h"

#include <algorithm>
#include <cmath>

DecimalDigits DecimalDigits::FromDouble(double value, int significant) {
    DecimalDigits d;
    d.negative_ = std::signbit(value);
    // "d.ddddde+XX": the digits of d.dddd x 10^XX.
    const QString text = QString::number(std::fabs(value), 'e', std::clamp(significant, 1, 17) - 1);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    d.digits_ = text.left(e).remove(QLatin1Char('.'));
    d.exponent_ = text.mid(e + 1).toInt() + 1;
    d.Normalize();
    return d;
}

void DecimalDigits::RoundToDecimals(int decimals) {
    // exponent_ is the number of digits before the point: 1.005 (digits 1005, exponent 1) at 2
    // decimals keeps 3 digits and becomes 1.01.
    RoundToSignificant(exponent_ + decimals);
}

// Keeps the first `keep` digits, rounding the rest half away from zero; none below zero.
void DecimalDigits::RoundToSignificant(int keep) {
    if (keep >= Count())
        return;
    if (keep < 0) {
        digits_.clear();
        Normalize();
        return;
    }
    const bool up = digits_[keep] >= QLatin1Char('5');
    digits_.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && digits_[i] == QLatin1Char('9'))
            digits_[i--] = QLatin1Char('0');
        if (i >= 0) {
            digits_[i] = QChar(digits_[i].unicode() + 1);
        } else {
            // The carry ran off the front: 9.99 at one decimal turns 99 into 00, then 100 with
            // exponent 2, which is 10.
            digits_.prepend(QLatin1Char('1'));
            ++exponent_;
        }
    }
    Normalize();
}

void DecimalDigits::Normalize() {
    while (!digits_.isEmpty() && digits_.back() == QLatin1Char('0'))
        digits_.chop(1);
    while (!digits_.isEmpty() && digits_.front() == QLatin1Char('0')) {
        digits_.remove(0, 1);
        --exponent_;
    }
    if (digits_.isEmpty())
        exponent_ = 0;
}

QChar DecimalDigits::Digit(int index) const {
    return index >= 0 && index < Count() ? digits_[index] : QLatin1Char('0');
}

QString DecimalDigits::Digits(int index, int count) const {
    QString out;
    out.reserve(std::max(count, 0));
    for (int i = 0; i < count; ++i)
        out += Digit(index + i);
    return out;
}
