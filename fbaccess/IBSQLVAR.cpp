/*
 * Converts between C++ values and the raw bytes an XSQLVAR entry describes. Readers look at the
 * null state and the entry's type and decode the variable's own buffer. Writers encode a value
 * and, DB keys aside, store it through WriteValue, which also replaces type, scale and length, so
 * a later read goes by the type last written. Dates pass through the client library, blobs through
 * a blob stream on the statement's database and transaction. The entry holds bare pointers into
 * the variable, so they are set again whenever the buffer is resized or the entry moves.
 */
#include "fbaccess/IBSQLDA.h"

#include "base/codepages.h"
#include "base/format.h"
#include "base/streams.h"
#include "base/variants.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBBlob.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBSQLScale.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

constexpr short kCharsetOctets = 1; // the character set of binary text (and DB keys)
constexpr short kTextBlob = 1;
// sqllen is an ISC_SHORT, so no longer value could state its length.
constexpr qsizetype kMaxValueLength = std::numeric_limits<ISC_SHORT>::max();

[[noreturn]] void InvalidConversion() {
    IBError(ibeInvalidDataConversion);
}

// ---- dates through the client's own encoding

TDateTime DateFromTm(const tm& t) {
    // tm counts years from 1900 and months from 0: 124 and 0 mean January 2024.
    return EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

TDateTime DecodeTimestamp(const ISC_TIMESTAMP& value) {
    tm t{};
    IBClient().isc_decode_timestamp(&value, &t);
    // The time counts ten-thousandths of a second and tm has no fraction: 1234567 leaves 4567,
    // which gives 456 milliseconds, the last digit being cut.
    const int msec = int(value.timestamp_time % 10000) / 10;
    return ComposeDateTime(DateFromTm(t), EncodeTime(t.tm_hour, t.tm_min, t.tm_sec, msec));
}

TDateTime DecodeSqlTime(ISC_TIME value) {
    tm t{};
    IBClient().isc_decode_sql_time(&value, &t);
    return EncodeTime(t.tm_hour, t.tm_min, t.tm_sec, int(value % 10000) / 10);
}

TDateTime DecodeSqlDate(ISC_DATE value) {
    tm t{};
    IBClient().isc_decode_sql_date(&value, &t);
    return DateFromTm(t);
}

// The broken-down date and time of a TDateTime, and its milliseconds.
tm ToTm(TDateTime value, int* msec) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    DecodeDate(value, &year, &month, &day);
    if (year == 0)
        InvalidConversion(); // outside the years 1 .. 9999
    DecodeTime(value, &hour, &minute, &second, msec);
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

bool IsDBKeyColumn(const XSQLVAR* entry) {
    // sqlname is not zero-terminated, so the length field, held within the array, sets its end.
    const QByteArray name(entry->sqlname, std::clamp(int(entry->sqlname_length), 0, 31));
    return name == "DB_KEY" || name == "RDB$DB_KEY";
}

} // namespace

TIBSQLVAR::TIBSQLVAR(TIBSQLDA* parent, int index) : parent_(parent), index_(index) {}

// Both pointers aim into this object, which cannot be copied, so they hold until the buffer is
// resized or the entry moves.
void TIBSQLVAR::Attach(XSQLVAR* entry) {
    entry_ = entry;
    entry_->sqldata = data_.isEmpty() ? nullptr : data_.data();
    entry_->sqlind = (entry_->sqltype & 1) ? &indicator_ : nullptr;
}

void TIBSQLVAR::SetName(const QString& name, int index) {
    name_ = name;
    index_ = index;
}

void TIBSQLVAR::AllocateBuffers() {
    const int type = GetSQLType();
    qsizetype size = 0;
    switch (type) {
    case SQL_VARYING:
        // sqllen leaves out the two-byte length prefix: a VARCHAR of 10 bytes needs 12.
        size = qsizetype(entry_->sqllen) + 2;
        break;
    case SQL_TEXT:
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_LONG:
    case SQL_SHORT:
    case SQL_TIMESTAMP:
    case SQL_BLOB:
    case SQL_D_FLOAT:
    case SQL_ARRAY:
    case SQL_QUAD:
    case SQL_TYPE_TIME:
    case SQL_TYPE_DATE:
    case SQL_INT64:
    case SQL_BOOLEAN:
    case SQL_NULL:
        // A length of 0 still gets one byte, so sqldata has something to point at.
        size = std::max<qsizetype>(entry_->sqllen, 1);
        break;
    default:
        IBError(ibeUnknownSQLDataType, {type});
    }
    ReallocZeroFill(data_, size);
    entry_->sqldata = data_.data();
    SetNullableBuffer(entry_->sqltype & 1);
}

// The low bit of sqltype tells the client whether to look at sqlind, so bit and pointer change
// together. Dropping the bit resets the indicator too, or an old -1 would return with the bit.
void TIBSQLVAR::SetNullableBuffer(bool nullable) {
    if (nullable) {
        entry_->sqltype = ISC_SHORT(entry_->sqltype | 1);
        entry_->sqlind = &indicator_;
    } else {
        entry_->sqltype = ISC_SHORT(entry_->sqltype & ~1);
        entry_->sqlind = nullptr;
        indicator_ = 0;
    }
}

int TIBSQLVAR::Dialect() const {
    return parent_->Statement()->Dialect();
}

// ---- reading

bool TIBSQLVAR::GetIsNull() const {
    return GetIsNullable() && entry_->sqlind && *entry_->sqlind == -1;
}

bool TIBSQLVAR::GetIsNullable() const {
    return entry_->sqltype & 1;
}

int TIBSQLVAR::GetSQLType() const {
    return entry_->sqltype & ~1;
}

template <class T> T TIBSQLVAR::Read() const {
    // Copying avoids misaligned access, and a buffer shorter than T leaves the remaining bytes
    // zero.
    T value{};
    std::memcpy(&value, data_.constData(), std::min(sizeof(T), size_t(data_.size())));
    return value;
}

qint64 TIBSQLVAR::IntegerValue() const {
    switch (GetSQLType()) {
    case SQL_SHORT:
        return Read<ISC_SHORT>();
    case SQL_LONG:
        return Read<ISC_LONG>();
    default:
        return Read<ISC_INT64>();
    }
}

double TIBSQLVAR::FloatValue() const {
    return GetSQLType() == SQL_FLOAT ? double(Read<float>()) : Read<double>();
}

bool TIBSQLVAR::IsOctets() const {
    const int type = GetSQLType();
    // The low byte of the subtype is the character set and the high byte the collation, which has
    // no say here.
    return (type == SQL_TEXT || type == SQL_VARYING) &&
           (entry_->sqlsubtype & 0xFF) == kCharsetOctets;
}

bool TIBSQLVAR::IsTextBlob() const {
    // Meaningful for blobs only, since a text column keeps its character set in the same field;
    // IsBinary looks at the type first.
    return entry_->sqlsubtype == kTextBlob;
}

bool TIBSQLVAR::IsBinary() const {
    return GetSQLType() == SQL_BLOB ? !IsTextBlob() : IsOctets();
}

// A CHAR comes padded to its full length, so "AB" in a CHAR(5) loses three blanks here, while
// trailing blanks of a VARCHAR are part of the stored value and stay.
QByteArray TIBSQLVAR::TextBytes() const {
    if (GetSQLType() == SQL_VARYING) {
        // The length prefix in the client's byte order, never trusted past the buffer.
        const qsizetype room = std::max<qsizetype>(data_.size() - 2, 0);
        const qsizetype length = std::clamp<qsizetype>(Read<ISC_SHORT>(), 0, room);
        return QByteArray(data_.constData() + 2, length);
    }
    QByteArray bytes(data_.constData(), std::min<qsizetype>(entry_->sqllen, data_.size()));
    if (!IsOctets()) // binary values keep every byte
        while (bytes.endsWith(' '))
            bytes.chop(1);
    return bytes;
}

QString TIBSQLVAR::TextFromBytes(const QByteArray& bytes) const {
    return IsBinary() ? ::DecodeText(bytes, CP_NONE)
                      : parent_->Statement()->Base()->ConvertToSys(bytes);
}

QByteArray TIBSQLVAR::BytesFromText(const QString& text) const {
    return IsBinary() ? ::EncodeText(text, CP_NONE, Unmappable::Raise)
                      : parent_->Statement()->Base()->ConvertFromSys(text);
}

QByteArray TIBSQLVAR::BlobBytes() const {
    TMemoryStream bytes;
    SaveToStream(bytes);
    return bytes.Bytes();
}

// A blob identifier means something only within its database, hence the statement's own
// connection. A type that carries no identifier raises in GetAsQuad, before anything reaches the
// stream.
void TIBSQLVAR::SaveToStream(TStream& stream) const {
    const TIBSQL* statement = parent_->Statement();
    TIBBlobStream blob;
    blob.SetDatabase(statement->Database());
    blob.SetTransaction(statement->Transaction());
    blob.SetBlobID(GetAsQuad());
    blob.SetMode(bmRead);
    blob.SaveToStream(stream);
}

QString TIBSQLVAR::GetAsString() const {
    if (GetIsNull())
        return QString();
    switch (GetSQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
        return TextFromBytes(TextBytes());
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_D_FLOAT:
        return FloatToStr(FloatValue());
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Exact, also for values beyond the currency's range.
        if (Scale() >= -4)
            return ScaledToStr(IntegerValue(), Scale());
        // Beyond four decimals the value goes through a double: 1234567 at scale -6 becomes
        // 1.234567.
        return FloatToStr(GetAsDouble());
    case SQL_TIMESTAMP:
        return DateTimeToStr(GetAsDateTime());
    case SQL_TYPE_TIME:
        return TimeToStr(GetAsDateTime());
    case SQL_TYPE_DATE:
        // In dialect 1 DATE means a date with a time, so the date-time format is used.
        return Dialect() < 3 ? DateTimeToStr(GetAsDateTime()) : DateToStr(GetAsDateTime());
    case SQL_BLOB:
        return TextFromBytes(BlobBytes());
    case SQL_ARRAY:
        return QStringLiteral("(Array)");
    case SQL_BOOLEAN:
        return GetAsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        InvalidConversion();
    }
}

QVariant TIBSQLVAR::GetAsVariant() const {
    if (GetIsNull())
        return Null();
    switch (GetSQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
        return GetAsString();
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_D_FLOAT:
        return FloatValue();
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (Scale() == 0)
            return GetSQLType() == SQL_INT64 ? QVariant(qlonglong(IntegerValue()))
                                             : QVariant(int(IntegerValue()));
        if (Scale() < -4)
            return GetAsDouble();
        return CurrencyOrDouble();
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIME:
    case SQL_TYPE_DATE:
        return VarFromDateTime(GetAsDateTime());
    case SQL_BLOB:
        // A fixed text stands in for the contents, so reading a row as variants fetches no blob;
        // GetAsString or SaveToStream reads it.
        return QStringLiteral("(Blob)");
    case SQL_ARRAY:
        return QStringLiteral("(Array)");
    case SQL_BOOLEAN:
        return GetAsBoolean();
    default:
        InvalidConversion();
    }
}

qint32 TIBSQLVAR::GetAsLong() const {
    if (GetIsNull())
        return 0;
    switch (GetSQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
        return StrToInt(GetAsString());
    default:
        // The range is checked after the 64-bit conversion, so 3000000000 raises and does not
        // wrap.
        return CheckedInt32(GetAsInt64());
    }
}

qint64 TIBSQLVAR::GetAsInt64() const {
    if (GetIsNull())
        return 0;
    switch (GetSQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
        return StrToInt64(GetAsString());
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_D_FLOAT:
        return TruncToInt64(FloatValue());
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Decimals are cut and not rounded: 199 at scale -2 is 1.99 and gives 1.
        return AdjustScaleToInt64(IntegerValue(), Scale());
    case SQL_BOOLEAN:
        return GetAsBoolean() ? 1 : 0;
    default:
        InvalidConversion();
    }
}

double TIBSQLVAR::GetAsDouble() const {
    if (GetIsNull())
        return 0;
    switch (GetSQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
        return StrToFloat(GetAsString());
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_D_FLOAT:
        return FloatValue();
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return AdjustScale(IntegerValue(), Scale());
    default:
        InvalidConversion();
    }
}

double TIBSQLVAR::GetAsCurrency() const {
    if (GetIsNull())
        return 0;
    const int type = GetSQLType();
    // Below dialect 3 integers too go through a double. In dialect 3 they stay whole numbers up to
    // the last division: 123456 at scale -5 rounds to 12346 units, which is 1.2346.
    if (Dialect() < 3 || type == SQL_TEXT || type == SQL_VARYING || type == SQL_DOUBLE ||
        type == SQL_FLOAT || type == SQL_D_FLOAT)
        return CurrencyValue(CurrencyUnits(GetAsDouble()));
    if (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64)
        return CurrencyValue(AdjustScaleToCurrency(IntegerValue(), Scale()));
    InvalidConversion();
}

// A value beyond the currency's range is still a number: it reads as a double.
double TIBSQLVAR::CurrencyOrDouble() const {
    // 9000000000000000000 at scale -2 would need a factor of 100 to become units, which overflows
    // 64 bits, so it is returned as the double 9e16.
    qint64 units = 0;
    if (TryAdjustScaleToCurrency(IntegerValue(), Scale(), &units))
        return CurrencyValue(units);
    return GetAsDouble();
}

TDateTime TIBSQLVAR::GetAsDateTime() const {
    if (GetIsNull())
        return 0;
    switch (GetSQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
        return StrToDate(GetAsString());
    case SQL_TIMESTAMP:
        return DecodeTimestamp(Read<ISC_TIMESTAMP>());
    case SQL_TYPE_TIME:
        return DecodeSqlTime(Read<ISC_TIME>());
    case SQL_TYPE_DATE:
        return DecodeSqlDate(Read<ISC_DATE>());
    default:
        InvalidConversion();
    }
}

bool TIBSQLVAR::GetAsBoolean() const {
    if (GetIsNull())
        return false;
    switch (GetSQLType()) {
    case SQL_BOOLEAN:
        return Read<FB_BOOLEAN>() != 0;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // The scale can be ignored, because zero is zero at any scale.
        return IntegerValue() != 0;
    default:
        InvalidConversion();
    }
}

ISC_QUAD TIBSQLVAR::GetAsQuad() const {
    // The type is tested before the null state, so a null text column raises here while a null
    // blob gives 0:0.
    switch (GetSQLType()) {
    case SQL_BLOB:
    case SQL_ARRAY:
    case SQL_QUAD:
        return GetIsNull() ? ISC_QUAD{0, 0} : Read<ISC_QUAD>();
    default:
        InvalidConversion();
    }
}

const void* TIBSQLVAR::GetAsPointer() const {
    // The pointer leads into the variable's own buffer and may go stale with the next write. For a
    // VARCHAR the first two bytes are the length prefix.
    return GetIsNull() ? nullptr : data_.constData();
}

// ---- writing

std::vector<TIBSQLVAR*> TIBSQLVAR::SameNamed() const {
    std::vector<TIBSQLVAR*> vars;
    // Unnamed variables would all match one another by their empty names, so each stands for
    // itself alone.
    if (name_.isEmpty()) {
        vars.push_back(const_cast<TIBSQLVAR*>(this));
        return vars;
    }
    for (int i = 0; i < parent_->Count(); ++i)
        if (TIBSQLVAR* var = parent_->GetXSQLVAR(i); var->name_ == name_)
            vars.push_back(var);
    return vars;
}

void TIBSQLVAR::WriteValue(short sqlType, short scale, const void* bytes, qsizetype length) {
    for (TIBSQLVAR* var : SameNamed()) {
        XSQLVAR* entry = var->entry_;
        // The old nullable bit is kept so that it still agrees with sqlind, which is not touched
        // here.
        entry->sqltype = ISC_SHORT(sqlType | (entry->sqltype & 1));
        entry->sqlscale = scale;
        entry->sqllen = ISC_SHORT(length);
        // The spare byte keeps the buffer of an empty text from being empty, for which Attach
        // would set sqldata to null.
        ReallocZeroFill(var->data_, length + 1);
        std::memcpy(var->data_.data(), bytes, size_t(length));
        entry->sqldata = var->data_.data();
        var->indicator_ = 0;
        var->modified_ = true;
    }
}

void TIBSQLVAR::WriteText(const QByteArray& bytes) {
    if (bytes.size() > kMaxValueLength)
        IBError(ibeFieldSizeError, {name_});
    for (TIBSQLVAR* var : SameNamed()) {
        if (IsDBKeyColumn(var->entry_)) {
            // A DB key keeps its type and length; the copy never runs past them.
            const qsizetype n = std::min<qsizetype>(bytes.size(), var->entry_->sqllen);
            std::memcpy(var->data_.data(), bytes.constData(), size_t(n));
            var->indicator_ = 0;
            var->modified_ = true;
        } else {
            var->WriteValue(SQL_TEXT, 0, bytes.constData(), bytes.size());
        }
    }
}

void TIBSQLVAR::SetAsLong(qint32 value) {
    const ISC_LONG v = value;
    WriteValue(SQL_LONG, 0, &v, sizeof v);
}

void TIBSQLVAR::SetAsShort(qint16 value) {
    const ISC_SHORT v = value;
    WriteValue(SQL_SHORT, 0, &v, sizeof v);
}

void TIBSQLVAR::SetAsInt64(qint64 value) {
    const ISC_INT64 v = value;
    WriteValue(SQL_INT64, 0, &v, sizeof v);
}

void TIBSQLVAR::SetAsDouble(double value) {
    WriteValue(SQL_DOUBLE, 0, &value, sizeof value);
}

void TIBSQLVAR::SetAsCurrency(double value) {
    // Scaled 64-bit integers belong to dialect 3; below it the value goes as a plain double.
    // Otherwise 1.5 is sent as 15000 at scale -4.
    if (Dialect() < 3) {
        SetAsDouble(value);
        return;
    }
    const ISC_INT64 units = CurrencyUnits(value);
    WriteValue(SQL_INT64, -4, &units, sizeof units);
}

void TIBSQLVAR::SetAsDate(TDateTime value) {
    if (Dialect() < 3) {
        SetAsDateTime(value);
        return;
    }
    int msec = 0;
    const tm t = ToTm(value, &msec);
    ISC_DATE date = 0;
    IBClient().isc_encode_sql_date(&t, &date);
    WriteValue(SQL_TYPE_DATE, 0, &date, sizeof date);
}

void TIBSQLVAR::SetAsTime(TDateTime value) {
    if (Dialect() < 3) {
        SetAsDateTime(value);
        return;
    }
    int msec = 0;
    const tm t = ToTm(value, &msec);
    ISC_TIME time = 0;
    IBClient().isc_encode_sql_time(&t, &time);
    // tm carries whole seconds, so the milliseconds are added afterwards in ten-thousandths: 250
    // become 2500.
    time += ISC_TIME(msec) * 10;
    WriteValue(SQL_TYPE_TIME, 0, &time, sizeof time);
}

void TIBSQLVAR::SetAsDateTime(TDateTime value) {
    int msec = 0;
    const tm t = ToTm(value, &msec);
    ISC_TIMESTAMP stamp{};
    IBClient().isc_encode_timestamp(&t, &stamp);
    stamp.timestamp_time += ISC_TIME(msec) * 10;
    WriteValue(SQL_TIMESTAMP, 0, &stamp, sizeof stamp);
}

void TIBSQLVAR::SetAsBoolean(bool value) {
    const FB_BOOLEAN v = value ? FB_TRUE : FB_FALSE;
    WriteValue(SQL_BOOLEAN, 0, &v, sizeof v);
}

void TIBSQLVAR::SetAsString(const QString& value) {
    // Text and blobs come before the test for empty, so there an empty text is stored as such. The
    // type is the current one: after SetAsLong on a text parameter an empty text sets null.
    switch (GetSQLType()) {
    case SQL_TEXT:
    case SQL_VARYING:
        WriteText(BytesFromText(value));
        return;
    case SQL_BLOB: {
        TMemoryStream bytes(BytesFromText(value));
        LoadFromStream(bytes);
        return;
    }
    default:
        break;
    }
    if (value.isEmpty()) {
        SetIsNull(true);
        return;
    }
    switch (GetSQLType()) {
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
        // Sent as a timestamp even for a date or a time alone; the server converts it.
        SetAsDateTime(StrToDateTime(value));
        return;
    default:
        WriteText(parent_->Statement()->Base()->ConvertFromSys(value));
    }
}

void TIBSQLVAR::SetAsVariant(const QVariant& value) {
    if (VarIsClear(value)) {
        SetIsNull(true);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        if (GetSQLType() == SQL_BOOLEAN)
            SetAsBoolean(value.toBool());
        else
            SetAsLong(value.toBool() ? 1 : 0);
        return;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        SetAsLong(value.toInt());
        return;
    // UInt needs the wider type, as 4000000000 does not fit 32 signed bits.
    case QMetaType::UInt:
    case QMetaType::LongLong:
        SetAsInt64(value.toLongLong());
        return;
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            InvalidConversion();
        SetAsInt64(value.toLongLong());
        return;
    case QMetaType::Float:
    case QMetaType::Double:
        SetAsDouble(value.toDouble());
        return;
    case QMetaType::QDateTime:
        SetAsDateTime(DateTimeFromQDateTime(value.toDateTime()));
        return;
    case QMetaType::QDate:
        SetAsDateTime(DateTimeFromQDate(value.toDate()));
        return;
    case QMetaType::QTime:
        SetAsDateTime(TimeFromQTime(value.toTime()));
        return;
    case QMetaType::QString:
    case QMetaType::QChar:
        SetAsString(value.toString());
        return;
    case QMetaType::QByteArray: // raw bytes: one character per byte
        // Latin-1 maps each byte to the character of the same number, so a binary target gets the
        // very same bytes back in BytesFromText.
        SetAsString(::DecodeText(value.toByteArray(), CP_NONE));
        return;
    case QMetaType::QVariantList:
        IBError(ibeNotSupported);
    default:
        IBError(ibeNotPermitted);
    }
}

void TIBSQLVAR::SetAsPointer(const void* value) {
    if (!value) {
        SetIsNull(true);
        return;
    }
    // The caller's memory must hold at least sqllen bytes, the length set by the last description
    // or write.
    WriteValue(SQL_TEXT, 0, value, entry_->sqllen);
}

void TIBSQLVAR::SetAsQuad(const ISC_QUAD& value) {
    const int type = GetSQLType();
    if (type != SQL_BLOB && type != SQL_ARRAY)
        InvalidConversion();
    // Type and scale are passed on as they are, so the server still takes the eight bytes for an
    // identifier and not for a number.
    WriteValue(short(type), Scale(), &value, sizeof value);
}

void TIBSQLVAR::LoadFromStream(TStream& stream) {
    const TIBSQL* statement = parent_->Statement();
    TIBBlobStream blob;
    blob.SetDatabase(statement->Database());
    blob.SetTransaction(statement->Transaction());
    blob.SetMode(bmWrite);
    blob.LoadFromStream(stream);
    // The blob is finished before its identifier is stored. It belongs to the statement's
    // transaction, since a new blob's identifier is good only there until a row takes it.
    blob.Finalize();
    SetAsQuad(blob.BlobID());
}

void TIBSQLVAR::SetIsNull(bool isNull) {
    for (TIBSQLVAR* var : SameNamed()) {
        if (isNull) {
            // A null needs the nullable bit and the indicator pointer, so a variable described as
            // not null is switched first. The value's bytes stay in the buffer.
            var->SetNullableBuffer(true);
            var->indicator_ = -1;
            var->modified_ = true;
        } else if (var->GetIsNullable()) {
            // Only the flag is lifted: the variable then reads what the buffer still holds.
            var->indicator_ = 0;
            var->modified_ = true;
        }
    }
}

// Switching off also clears a null, through SetNullableBuffer, and leaves the modified mark as it
// was.
void TIBSQLVAR::SetIsNullable(bool isNullable) {
    for (TIBSQLVAR* var : SameNamed())
        if (var->GetIsNullable() != isNullable)
            var->SetNullableBuffer(isNullable);
}
