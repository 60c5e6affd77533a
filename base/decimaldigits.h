#pragma once

#include <QString>

// A finite double as decimal digits, for the number formatting of format.h: the value is
// 0.d1d2d3... x 10^Exponent(), without leading or trailing zeros (no digits for zero).
// Rounding works on these decimal digits, half away from zero, so a value written 1.005
// rounds to 1.01 as it reads, not as its binary neighbour 1.00499999... would.
class DecimalDigits {
public:
    // The value with `significant` digits (1..17), rounded as the nearest ones.
    static DecimalDigits FromDouble(double value, int significant = 15);

    void RoundToDecimals(int decimals);
    void RoundToSignificant(int keep);

    bool IsZero() const { return digits_.isEmpty(); }
    bool Negative() const { return negative_; }
    int Exponent() const { return exponent_; }
    int Count() const { return static_cast<int>(digits_.size()); }

    // The digit at `index` counted from the first significant one; '0' outside them.
    QChar Digit(int index) const;
    // `count` digits from `index` on.
    QString Digits(int index, int count) const;
    // The digits before the decimal point, empty below 1.
    QString IntegerDigits() const { return Digits(0, exponent_); }
    // `count` digits after the decimal point.
    QString FractionDigits(int count) const { return Digits(exponent_, count); }

private:
    void Normalize();

    QString digits_;
    int exponent_ = 0;
    bool negative_ = false;
};
