/*
 * Holds the named parameters of a statement and turns SQL text with :NAME markers into text with
 * "?" placeholders. ParseSQL scans the text once and, with doCreate, rebuilds the list through
 * CreateParam. Values then arrive through the TParam setters, which store a variant together with
 * the bound flag, and the As... getters convert that variant anew on each call. The list owns its
 * parameters one by one on the heap, so a pointer it hands out survives growth of the list but
 * dies with RemoveParam, Clear, Assign or a creating ParseSQL.
 */
#include "platform/dataset/TParams.h"

#include "base/objectlist.h"
#include "base/variants.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TField.h"

#include <QSet>

namespace {
// A type without a case gives ftUnknown, which leaves SetValue free to infer the type again from
// the next value.
TFieldType TypeOfVariant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QString:
        return ftString;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return ftInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return ftFloat;
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        return ftUnknown;
    }
}
} // namespace

TParam::TParam(const QString& name, TFieldType type, TParamType paramType)
    : name_(name), dataType_(type), paramType_(paramType) {}

QVariant TParam::Value() const {
    return VarIsEmpty(value_) ? Null() : value_;
}

void TParam::SetValue(const QVariant& value) {
    value_ = VarIsEmpty(value) ? Null() : value;
    // Only an unknown type is inferred: a parameter already declared ftString keeps that type when
    // it receives an int.
    if (dataType_ == ftUnknown)
        dataType_ = TypeOfVariant(value_);
    bound_ = true;
}

bool TParam::IsNull() const {
    return VarIsClear(value_);
}

// The bound flag is left alone too: a bound parameter stays bound, now to Null.
void TParam::Clear() {
    value_ = Null();
}

QString TParam::AsString() const {
    return VarToStr(Value());
}

// Converts at 64 bits first, so that 3000000000 reaches the range check whole instead of being cut
// to 32 bits.
int TParam::AsInteger() const {
    return RangeCheckedInt(AsLargeInt(), name_);
}

qint64 TParam::AsLargeInt() const {
    return IsNull() ? 0 : VarToInt64(value_);
}

double TParam::AsFloat() const {
    return IsNull() ? 0.0 : VarToDouble(value_);
}

bool TParam::AsBoolean() const {
    return !IsNull() && VarToBool(value_);
}

// AsDate and AsTime return this same number, with neither part stripped.
TDateTime TParam::AsDateTime() const {
    return IsNull() ? 0.0 : VarToDateTime(value_);
}

// The three date and time setters store the same conversion; just the type tag differs.
void TParam::SetAsDateTime(TDateTime v) {
    SetTyped(ftDateTime, QDateTimeFromDateTime(v));
}

void TParam::SetAsDate(TDateTime v) {
    SetTyped(ftDate, QDateTimeFromDateTime(v));
}

void TParam::SetAsTime(TDateTime v) {
    SetTyped(ftTime, QDateTimeFromDateTime(v));
}

QByteArray TParam::AsBlob() const {
    if (IsNull())
        return QByteArray();
    // Bytes pass unchanged; another kind of value gives the UTF-8 bytes of its text.
    return value_.typeId() == QMetaType::QByteArray ? value_.toByteArray()
                                                    : VarToStr(value_).toUtf8();
}

void TParam::AssignField(const TField* field) {
    name_ = field->FieldName();
    AssignFieldValue(field, field->Value());
}

// Unlike SetValue, this replaces a type that was already set. An ftAutoInc field gives ftInteger,
// as the parameter carries a plain number. Precision and scale are not taken from the field.
void TParam::AssignFieldValue(const TField* field, const QVariant& value) {
    dataType_ = field->DataType() == ftAutoInc ? ftInteger : field->DataType();
    size_ = field->Size();
    value_ = VarIsEmpty(value) ? Null() : value;
    bound_ = true;
}

void TParam::SetTyped(TFieldType type, const QVariant& value) {
    dataType_ = type;
    value_ = value;
    bound_ = true;
}

// --- the list ---

TParam* TParams::Items(int index) const {
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    return items_[index].get();
}

// Does not look for an existing name. With duplicates, FindParam returns the one added first.
TParam* TParams::CreateParam(TFieldType type, const QString& name, TParamType paramType) {
    items_.push_back(std::make_unique<TParam>(name, type, paramType));
    return items_.back().get();
}

TParam* TParams::AddParam(const TParam& param) {
    items_.push_back(std::make_unique<TParam>(param));
    return items_.back().get();
}

// Destroys the parameter as well; a pointer that is not in the list is ignored.
void TParams::RemoveParam(TParam* param) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->get() == param) {
            items_.erase(it);
            return;
        }
    }
}

void TParams::Clear() {
    items_.clear();
}

TParam* TParams::FindParam(const QString& name) const {
    for (const auto& p : items_)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParam* TParams::ParamByName(const QString& name) const {
    TParam* p = FindParam(name);
    if (!p)
        DatabaseError(SParameterNotFound(name));
    return p;
}

// Assign copies the whole parameter, so the target's own name and direction are put back
// afterwards: "ID" as ptInput, fed from "id" as ptOutput, stays "ID" and ptInput. Parameters
// without a partner on the other side are left as they are.
void TParams::AssignValues(const TParams& source) {
    for (const auto& s : source.items_) {
        TParam* p = FindParam(s->Name());
        if (!p)
            continue;
        // Must be a copy: Name() returns a reference into the object that Assign overwrites.
        const QString name = p->Name();
        const TParamType paramType = p->ParamType();
        p->Assign(*s);
        p->SetName(name);
        p->SetParamType(paramType);
    }
}

void TParams::Assign(const TParams& source) {
    // Without this test, Clear would empty the source before it is read.
    if (&source == this)
        return;
    Clear();
    for (const auto& s : source.items_)
        AddParam(*s);
}

namespace {
bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Copies a quoted literal or identifier starting at i (the opening quote) and returns the
// index after its closing quote (a doubled quote inside continues it).
qsizetype CopyQuoted(const QString& sql, qsizetype i, QString& out) {
    const QChar quote = sql[i];
    qsizetype j = sql.indexOf(quote, i + 1);
    // For 'it''s' the search stops at index 3, sees the quote at 4, resumes at 5 and ends at 6, so
    // 7 is returned. An unclosed quote runs to the end of the text.
    while (j >= 0 && j + 1 < sql.size() && sql[j + 1] == quote)
        j = sql.indexOf(quote, j + 2);
    const qsizetype end = j < 0 ? sql.size() : j + 1;
    out += sql.mid(i, end - i);
    return end;
}

// Copies a comment starting at i and returns the index after it.
qsizetype CopyComment(const QString& sql, qsizetype i, QString& out) {
    qsizetype end;
    if (sql[i] == QLatin1Char('-')) {
        // The newline itself is not consumed; ParseSQL copies it as an ordinary character.
        const qsizetype nl = sql.indexOf(QLatin1Char('\n'), i);
        end = nl < 0 ? sql.size() : nl;
    } else {
        const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
        end = close < 0 ? sql.size() : close + 2;
    }
    out += sql.mid(i, end - i);
    return end;
}
} // namespace

QString TParams::ParseSQL(const QString& sql, bool doCreate) {
    if (doCreate)
        Clear();
    QString out;
    out.reserve(sql.size());
    QSet<QString> seen;
    // Names are compared in upper case and the first spelling is kept: "a=:X or b=:x" gives "a=?
    // or b=?" and a single parameter X.
    auto param = [&](const QString& name) {
        out += QLatin1Char('?');
        if (doCreate && !seen.contains(name.toUpper())) {
            seen.insert(name.toUpper());
            CreateParam(ftUnknown, name, ptInput);
        }
    };
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        // At the end of the text this is a null character, which matches no marker, so a trailing
        // ":" is copied as it stands.
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = CopyQuoted(sql, i, out);
        } else if ((c == QLatin1Char('-') && next == QLatin1Char('-')) ||
                   (c == QLatin1Char('/') && next == QLatin1Char('*'))) {
            i = CopyComment(sql, i, out);
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            // Both colons are consumed, so ":::X" becomes ":?".
            out += QLatin1Char(':');
            i += 2;
        } else if (c == QLatin1Char(':') && next == QLatin1Char('"')) {
            // The name runs to the next quote, spaces included; doubled quotes have no special
            // meaning here. Without a closing quote, the rest of the text is the name.
            const qsizetype close = sql.indexOf(QLatin1Char('"'), i + 2);
            const qsizetype end = close < 0 ? sql.size() : close;
            param(sql.mid(i + 2, end - i - 2));
            i = close < 0 ? sql.size() : close + 1;
        } else if (c == QLatin1Char(':') && IsNameChar(next)) {
            qsizetype j = i + 1;
            while (j < sql.size() && IsNameChar(sql[j]))
                ++j;
            param(sql.mid(i + 1, j - i - 1));
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
