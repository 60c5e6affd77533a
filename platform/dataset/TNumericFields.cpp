/*
 * Converts between text, numbers and stored variants for the whole-number and floating-point
 * fields. The setters parse or round their input, pass it through CheckRange and store it with
 * SetData, while CoerceValue converts and checks a variant but only returns the result. Numeric
 * reads try GetNumber first and fall back on the variant from GetData. The concrete classes differ
 * mainly in what their constructors set: data type, range, currency display, size and precision.
 */
#include "base/format.h"
#include "base/variants.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/dataset/TFields.h"

#include <cmath>
#include <limits>

namespace {
// A rounded double that converts to qint64 without overflow: [-2^63, 2^63).
bool InInt64(double rounded) {
    // The upper bound is exclusive because 2^63 is exact as a double but one more than qint64 can
    // hold. NaN fails both comparisons and so is refused as well.
    return rounded >= -9.2233720368547758e18 && rounded < 9.2233720368547758e18;
}
} // namespace

TNumericField::TNumericField(QObject* owner) : TField(owner) {
    SetAlignment(taRightJustify);
}

void TNumericField::SetDisplayFormat(const QString& format) {
    SetDisplayProperty(displayFormat_, format);
}

void TNumericField::SetEditFormat(const QString& format) {
    SetDisplayProperty(editFormat_, format);
}

QString TNumericField::FormatFor(bool displayText) const {
    // The display mask does not stand in for a missing edit mask: editing then gets an empty mask,
    // and the caller writes the plain number.
    if (displayText || editFormat_.isEmpty())
        return displayText ? displayFormat_ : QString();
    return editFormat_;
}

// --- whole numbers ---

TIntegralField::TIntegralField(QObject* owner) : TNumericField(owner) {}

bool TIntegralField::IsValidChar(QChar c) const {
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
}

void TIntegralField::SetAsString(const QString& text) {
    const QString t = text.trimmed();
    // Blank text clears the field instead of reaching the parser.
    if (t.isEmpty())
        Clear();
    else
        SetAsLargeInt(StrToInt64(t));
}

void TIntegralField::SetAsLargeInt(qint64 value) {
    SetData(Native(CheckRange(value)));
}

void TIntegralField::SetAsFloat(double value) {
    // Under the default rounding mode ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes
    // 4.
    const double r = std::nearbyint(value);
    if (!InInt64(r)) // NaN or beyond 64 bits: the cast would wrap
        RangeError(FloatToStr(value));
    // The test above covers only the 64-bit limits; the field's own range is checked in this call.
    // In a word field with no bounds set, 70000.0 passes the first and is refused by the second.
    SetAsLargeInt(static_cast<qint64>(r));
}

QVariant TIntegralField::CoerceValue(const QVariant& value) const {
    const qint64 v = VarIsStr(value) ? StrToInt64(value.toString().trimmed()) : VarToInt64(value);
    return Native(CheckRange(v));
}

QString TIntegralField::GetAsString() const {
    const QVariant v = GetData();
    return VarIsClear(v) ? QString() : IntToStr(v.toLongLong());
}

qint64 TIntegralField::GetAsLargeInt() const {
    const TFieldNumber n = GetNumber();
    // Integer and Null are answered without building a variant; any other kind goes through
    // GetData below.
    if (n.kind == TFieldNumber::Integer)
        return n.integer;
    if (n.kind == TFieldNumber::Null)
        return 0;
    const QVariant v = GetData();
    return VarIsClear(v) ? 0 : v.toLongLong();
}

double TIntegralField::GetAsFloat() const {
    return static_cast<double>(GetAsLargeInt());
}

QString TIntegralField::GetText(bool displayText) const {
    const QVariant v = GetData();
    if (VarIsClear(v))
        return QString();
    const QString format = FormatFor(displayText);
    if (format.isEmpty())
        return IntToStr(v.toLongLong());
    return FormatFloat(format, static_cast<double>(v.toLongLong()));
}

qint64 TIntegralField::CheckRange(qint64 value) const {
    // Both ends belong to the range.
    if (value < Lo() || value > Hi())
        RangeError(QString::number(value));
    return value;
}

void TIntegralField::RangeError(const QString& valueText) const {
    DatabaseError(
        SFieldRangeError(valueText, DisplayName(), QString::number(Lo()), QString::number(Hi())));
}

qint64 TIntegralField::Lo() const {
    // Once either property is not 0, both replace the class's own range. With MaxValue 100 and
    // MinValue left at 0, the range is 0 to 100 and -1 is refused.
    return minValue_ == 0 && maxValue_ == 0 ? rangeLo_ : minValue_;
}

qint64 TIntegralField::Hi() const {
    return minValue_ == 0 && maxValue_ == 0 ? rangeHi_ : maxValue_;
}

TIntegerField::TIntegerField(QObject* owner) : TIntegralField(owner) {
    SetDataType(ftInteger);
}

TSmallintField::TSmallintField(QObject* owner) : TIntegerField(owner) {
    // The base constructor has already set ftInteger, so the type has to be replaced in this body.
    SetDataType(ftSmallint);
    SetRange(-32768, 32767);
}

TWordField::TWordField(QObject* owner) : TIntegerField(owner) {
    SetDataType(ftWord);
    SetRange(0, 65535);
}

TAutoIncField::TAutoIncField(QObject* owner) : TIntegerField(owner) {
    SetDataType(ftAutoInc);
}

TLargeintField::TLargeintField(QObject* owner) : TIntegralField(owner) {
    SetDataType(ftLargeint);
    // With the full 64-bit range CheckRange refuses nothing until MinValue or MaxValue is set.
    SetRange(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

// --- floating point ---

TDecimalField::TDecimalField(QObject* owner) : TNumericField(owner) {}

void TDecimalField::SetCurrency(bool on) {
    SetDisplayProperty(currency_, on);
}

// "." is not offered: the program's decimal separator is ",".
bool TDecimalField::IsValidChar(QChar c) const {
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char(',') ||
           c == QLatin1Char('E') || c == QLatin1Char('e');
}

void TDecimalField::SetAsString(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        Clear();
    else
        SetAsFloat(StrToFloat(t));
}

void TDecimalField::SetAsFloat(double value) {
    SetData(CheckRange(value));
}

QVariant TDecimalField::CoerceValue(const QVariant& value) const {
    const double v = VarIsStr(value) ? StrToFloat(value.toString().trimmed()) : VarToDouble(value);
    return CheckRange(v);
}

QString TDecimalField::GetAsString() const {
    const QVariant v = GetData();
    return VarIsClear(v) ? QString() : FloatToStr(v.toDouble());
}

qint64 TDecimalField::GetAsLargeInt() const {
    const double value = GetAsFloat();
    const double r = std::nearbyint(value);
    // Tested before the cast, whose result would be undefined for NaN or a number beyond 64 bits.
    // A failed read raises EConvertError, whereas a refused write goes through DatabaseError.
    if (!InInt64(r))
        throw EConvertError(SFieldRangeError(FloatToStr(value), DisplayName(),
                                             QString::number(std::numeric_limits<qint64>::min()),
                                             QString::number(std::numeric_limits<qint64>::max())));
    return static_cast<qint64>(r);
}

double TDecimalField::GetAsFloat() const {
    const TFieldNumber n = GetNumber();
    if (n.kind == TFieldNumber::Float)
        return n.real;
    if (n.kind == TFieldNumber::Null)
        return 0.0;
    const QVariant v = GetData();
    return VarIsClear(v) ? 0.0 : v.toDouble();
}

QString TDecimalField::GetText(bool displayText) const {
    const QVariant v = GetData();
    if (VarIsClear(v))
        return QString();
    QString format = FormatFor(displayText);
    // An explicit mask wins over the currency default. The edit form leaves out the grouping, so
    // 1234.5 is edited as 1234,50.
    if (format.isEmpty() && currency_)
        format = displayText ? QStringLiteral("#,##0.00") : QStringLiteral("0.00");
    return format.isEmpty() ? FloatToStr(v.toDouble()) : FormatFloat(format, v.toDouble());
}

void TDecimalField::InitFromDef(const TFieldDef& def) {
    // A definition that gives no precision leaves the constructor's value: 15, or 18 for a BCD
    // field.
    if (def.Precision() > 0)
        precision_ = def.Precision();
}

double TDecimalField::CheckRange(double value) const {
    // Setting one bound brings the other in at 0: with MaxValue 100 alone, -1 is refused.
    if ((minValue_ != 0 || maxValue_ != 0) && (value < minValue_ || value > maxValue_))
        DatabaseError(SFieldRangeError(FloatToStr(value), DisplayName(), FloatToStr(minValue_),
                                       FloatToStr(maxValue_)));
    return value;
}

TFloatField::TFloatField(QObject* owner) : TDecimalField(owner) {
    SetDataType(ftFloat);
}

TCurrencyField::TCurrencyField(QObject* owner) : TFloatField(owner) {
    SetDataType(ftCurrency);
    // Makes GetText use the two-decimal masks as long as no format is set for the kind of text
    // asked for.
    SetCurrency(true);
}

TBCDField::TBCDField(QObject* owner) : TDecimalField(owner) {
    SetDataType(ftBCD);
    SetSize(4);
    // A starting value, which InitFromDef replaces when the definition carries a precision of its
    // own.
    SetPrecision(18);
}
