/*
 * Converts date-time, date and time-of-day columns between QDateTime values, TDateTime, text and
 * variants. Writes parse or convert the input, pass it through Keep, which cuts it to the part the
 * class stores, and end in SetData. Reads go through GetAsDateTime, and text comes from the
 * display format or else from DefaultText. The date and time classes plug in their own Keep,
 * DefaultText and ParseText.
 */
#include "base/datetime.h"
#include "base/variants.h"
#include "platform/dataset/TFields.h"

namespace {
// The day the time-of-day values sit on, as TDateTime 0 does.
const QDate kTimeDay(1899, 12, 30);

// Any date-like variant as a naive date-time.
QDateTime ToDateTime(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // The clock reading is kept and the zone dropped: 14:30 in any zone becomes 14:30 UTC, so
        // no conversion can shift the hour or the day.
        return QDateTime(dt.date(), dt.time(), Qt::UTC);
    }
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
    case QMetaType::QTime:
        return QDateTime(kTimeDay, value.toTime(), Qt::UTC);
    default:
        return QDateTimeFromDateTime(VarToDateTime(value));
    }
}
} // namespace

TDateTimeField::TDateTimeField(QObject* owner) : TField(owner) {
    SetDataType(ftDateTime);
}

void TDateTimeField::SetDisplayFormat(const QString& format) {
    SetDisplayProperty(displayFormat_, format);
}

void TDateTimeField::SetAsString(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        Clear();
    else
        SetAsDateTime(ParseText(t));
}

void TDateTimeField::SetAsDateTime(TDateTime value) {
    // Keep decides what survives: given 2.75, a date field stores day 2 at midnight and a time
    // field stores 18:00 on day 0.
    SetData(Keep(QDateTimeFromDateTime(value)));
}

QVariant TDateTimeField::CoerceValue(const QVariant& value) const {
    if (VarIsStr(value))
        return Keep(QDateTimeFromDateTime(ParseText(value.toString().trimmed())));
    return Keep(ToDateTime(value));
}

TDateTime TDateTimeField::GetAsDateTime() const {
    const TFieldNumber n = GetNumber();
    // A kind other than DateTime or Null falls through to GetData, which is also the route while
    // OnValidate runs.
    if (n.kind == TFieldNumber::DateTime)
        return n.real;
    if (n.kind == TFieldNumber::Null)
        return 0.0;
    const QVariant v = GetData();
    return VarIsClear(v) ? 0.0 : DateTimeFromQDateTime(ToDateTime(v));
}

QString TDateTimeField::GetText(bool displayText) const {
    if (IsNull())
        return QString();
    const TDateTime dt = GetAsDateTime();
    if (displayText && !displayFormat_.isEmpty())
        return FormatDateTime(displayFormat_, dt);
    return DefaultText(dt);
}

QString TDateTimeField::DefaultText(TDateTime dt) const {
    return DateTimeToStr(dt);
}

TDateTime TDateTimeField::ParseText(const QString& text) const {
    return StrToDateTime(text);
}

TDateField::TDateField(QObject* owner) : TDateTimeField(owner) {
    SetDataType(ftDate);
}

QDateTime TDateField::Keep(const QDateTime& dt) const {
    return DateOnly(dt);
}

QString TDateField::DefaultText(TDateTime dt) const {
    return DateToStr(dt);
}

TDateTime TDateField::ParseText(const QString& text) const {
    return ParseDateText(text);
}

QDateTime DateOnly(const QDateTime& dt) {
    return QDateTime(dt.date(), QTime(0, 0), Qt::UTC);
}

// Tries a plain date first and a full date and time second; TDateField::Keep drops the time part
// afterwards.
TDateTime ParseDateText(const QString& text) {
    TDateTime dt = 0;
    if (TryStrToDate(text, &dt))
        return dt;
    return StrToDateTime(text);
}

TTimeField::TTimeField(QObject* owner) : TDateTimeField(owner) {
    SetDataType(ftTime);
}

QDateTime TTimeField::Keep(const QDateTime& dt) const {
    // With one shared day, equal times compare equal whatever day they came with.
    return QDateTime(kTimeDay, dt.time(), Qt::UTC);
}

QString TTimeField::DefaultText(TDateTime dt) const {
    return TimeToStr(dt);
}

TDateTime TTimeField::ParseText(const QString& text) const {
    return StrToTime(text);
}
