/*
 * Converts field values between typed access and what the record holds. In the string field each
 * typed setter formats its value as text and goes through SetAsString, while the typed getters
 * parse what GetAsString returns. The boolean field stores a bool and shows it as one of two
 * display texts, with TextToBool as its one way from text back to a value.
 */
#include "base/format.h"
#include "base/variants.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TFields.h"

TStringField::TStringField(QObject* owner) : TField(owner) {
    SetDataType(ftString);
    SetSize(20);
}

void TStringField::SetAsString(const QString& text) {
    SetData(CoerceValue(text));
}

void TStringField::SetAsLargeInt(qint64 value) {
    SetAsString(IntToStr(value));
}

void TStringField::SetAsFloat(double value) {
    SetAsString(FloatToStr(value));
}

void TStringField::SetAsBoolean(bool value) {
    SetAsString(value ? QStringLiteral("T") : QStringLiteral("F"));
}

void TStringField::SetAsDateTime(TDateTime value) {
    SetAsString(DateTimeToStr(value));
}

// A size of zero or less means no limit; otherwise the excess is cut silently, so at the default
// size of 20 a text of 25 characters keeps its first 20.
QVariant TStringField::CoerceValue(const QVariant& value) const {
    QString text = VarToStr(value);
    if (Size() > 0 && text.size() > Size())
        text.truncate(Size());
    return text;
}

QString TStringField::GetAsString() const {
    QString text;
    switch (GetDataText(text)) {
    case TFieldTextRead::Value:
        return text;
    case TFieldTextRead::Null:
        return QString();
    case TFieldTextRead::Unavailable:
        break;
    }
    // Reached only when GetDataText could not supply the text; the value is then read as a
    // variant, and a clear one gives a null string.
    const QVariant v = GetData();
    return VarIsClear(v) ? QString() : v.toString();
}

qint64 TStringField::GetAsLargeInt() const {
    const QString text = GetAsString().trimmed();
    return text.isEmpty() ? 0 : StrToInt64(text);
}

double TStringField::GetAsFloat() const {
    const QString text = GetAsString().trimmed();
    return text.isEmpty() ? 0.0 : StrToFloat(text);
}

// Only the first character decides, and the text is not trimmed as it is for numbers: "yes" and
// "10" are true, " T" is false.
bool TStringField::GetAsBoolean() const {
    const QString text = GetAsString();
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0).toUpper();
    return c == QLatin1Char('T') || c == QLatin1Char('Y') || c == QLatin1Char('S') ||
           c == QLatin1Char('1');
}

TDateTime TStringField::GetAsDateTime() const {
    const QString text = GetAsString().trimmed();
    return text.isEmpty() ? 0.0 : StrToDateTime(text);
}

TBooleanField::TBooleanField(QObject* owner) : TField(owner) {
    SetDataType(ftBoolean);
}

void TBooleanField::SetDisplayValues(const QString& values) {
    displayValues_ = values;
    // "Yes;No" splits into "Yes" and "No". Without a semicolon the false text is empty, so a
    // stored false then reads the same as null.
    const qsizetype sep = values.indexOf(QLatin1Char(';'));
    trueText_ = sep < 0 ? values : values.left(sep);
    falseText_ = sep < 0 ? QString() : values.mid(sep + 1);
    DisplayPropertyChanged();
}

void TBooleanField::SetAsString(const QString& text) {
    // Blank text must be caught here: an empty string is a prefix of "True", so TextToBool would
    // answer true instead of leaving the field null.
    if (text.trimmed().isEmpty())
        Clear();
    else
        SetData(TextToBool(text));
}

QVariant TBooleanField::CoerceValue(const QVariant& value) const {
    if (VarIsStr(value))
        return TextToBool(value.toString());
    return VarToBool(value);
}

QString TBooleanField::GetAsString() const {
    const QVariant v = GetData();
    if (VarIsClear(v))
        return QString();
    return v.toBool() ? trueText_ : falseText_;
}

bool TBooleanField::GetAsBoolean() const {
    const QVariant v = GetData();
    return !VarIsClear(v) && v.toBool();
}

// A text is true or false when it starts the display text of that value (or "True" /
// "False"), without regard to case.
bool TBooleanField::TextToBool(const QString& text) const {
    // The typed text has to be a prefix of the word, not the reverse: with "Yes;No", "n" gives
    // false and "yes!" matches nothing. True is tried first, so a text fitting both sides counts
    // as true.
    const QString t = text.trimmed();
    auto starts = [&t](const QString& word) {
        return !word.isEmpty() && word.startsWith(t, Qt::CaseInsensitive);
    };
    if (starts(trueText_) || starts(QStringLiteral("True")))
        return true;
    if (starts(falseText_) || starts(QStringLiteral("False")))
        return false;
    DatabaseError(SNotBoolean(text, DisplayName()));
}
