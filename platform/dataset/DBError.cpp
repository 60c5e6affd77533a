/*
 * Raises the dataset engine's errors and builds their message texts. The S functions only return a
 * string; throwing is left to DatabaseError, to RangeCheckedInt or to the caller.
 */
#include "platform/dataset/DBError.h"

#include <limits>

// Declared noreturn, so it has to throw on every path: callers rely on nothing after the call
// being run.
void DatabaseError(const QString& message) {
    throw EDatabaseError(message);
}

int RangeCheckedInt(qint64 value, const QString& name) {
    // The limits are held as 64-bit values, so the comparison happens before any narrowing.
    // 2147483647 passes, while 2147483648 throws with the allowed range -2147483648 to 2147483647
    // in its message.
    constexpr qint64 lo = std::numeric_limits<int>::min();
    constexpr qint64 hi = std::numeric_limits<int>::max();
    if (value < lo || value > hi)
        throw EConvertError(SFieldRangeError(QString::number(value), name, QString::number(lo),
                                             QString::number(hi)));
    return static_cast<int>(value);
}

QString SDataSetClosed() {
    return QStringLiteral("Cannot perform this operation on a closed dataset");
}
QString SDataSetOpen() {
    return QStringLiteral("Cannot perform this operation on an open dataset");
}
QString SNotEditing() {
    return QStringLiteral("Dataset not in edit or insert mode");
}
QString SDataSetEmpty() {
    return QStringLiteral("Cannot perform this operation on an empty dataset");
}
QString SDataSetReadOnly() {
    return QStringLiteral("Cannot modify a read-only dataset");
}
QString SRecordNotFound() {
    return QStringLiteral("Record not found");
}
QString SFieldNotFound(const QString& name) {
    return QStringLiteral("Field '%1' not found").arg(name);
}
QString SFieldRequired(const QString& name) {
    return QStringLiteral("Field '%1' must have a value").arg(name);
}
QString SFieldNoDataSet(const QString& name) {
    return QStringLiteral("Field '%1' has no dataset").arg(name);
}
QString SDuplicateFieldName(const QString& name) {
    return QStringLiteral("Duplicate field name '%1'").arg(name);
}
QString SUnknownFieldType(const QString& name) {
    return QStringLiteral("Field '%1' is of an unknown type").arg(name);
}
QString SFieldAccessError(const QString& name, const QString& typeName) {
    // Both texts go into one arg call, which replaces the markers in a single pass. With chained
    // calls, a field name containing "%2" would be taken for a marker and filled with the type
    // name.
    return QStringLiteral("Cannot access field '%1' as type %2").arg(name, typeName);
}
QString SFieldRangeError(const QString& value, const QString& name, const QString& min,
                         const QString& max) {
    // The value comes first in the text but the field name second, so the argument order must
    // follow the marker numbers, not the order of words in the sentence. One call again keeps a
    // "%" inside the value or name as it is.
    return QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
        .arg(value, name, min, max);
}
QString SNotBoolean(const QString& text, const QString& name) {
    // The text is whatever failed to convert, so it may well contain a marker itself; the single
    // pass leaves it unchanged.
    return QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(text, name);
}
QString SCircularDataLink() {
    return QStringLiteral("Circular datalinks are not allowed");
}
QString SParameterNotFound(const QString& name) {
    return QStringLiteral("Parameter \"%1\" not found").arg(name);
}
QString SIndexNotFound(const QString& name) {
    return QStringLiteral("Index '%1' not found").arg(name);
}
QString SNotSupported() {
    return QStringLiteral("Operation not supported");
}
