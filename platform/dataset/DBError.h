#pragma once

#include "base/exception.h"

#include <QString>

// Errors of the dataset engine. EDatabaseError is the family the Firebird errors derive
// from; EAbort is the silent exception (an operation given up on purpose, never shown).

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

[[noreturn]] void DatabaseError(const QString& message);
// The value as an int of the field or parameter named; EConvertError outside 32 bits.
int RangeCheckedInt(qint64 value, const QString& name);

// The engine's messages (S...: the run-time library's naming), in one place so callers and
// tests share them.
QString SDataSetClosed();                     // "Cannot perform this operation on a closed dataset"
QString SDataSetOpen();                       // "Cannot perform this operation on an open dataset"
QString SNotEditing();                        // "Dataset not in edit or insert mode"
QString SDataSetEmpty();                      // "Cannot perform this operation on an empty dataset"
QString SDataSetReadOnly();                   // "Cannot modify a read-only dataset"
QString SRecordNotFound();                    // "Record not found"
QString SFieldNotFound(const QString& name);  // "Field 'X' not found"
QString SFieldRequired(const QString& name);  // "Field 'X' must have a value"
QString SFieldNoDataSet(const QString& name); // "Field 'X' has no dataset"
QString SDuplicateFieldName(const QString& name); // "Duplicate field name 'X'"
QString SUnknownFieldType(const QString& name);   // "Field 'X' is of an unknown type"
QString SFieldAccessError(const QString& name, const QString& typeName);
QString SFieldRangeError(const QString& value, const QString& name, const QString& min,
                         const QString& max);
QString SNotBoolean(const QString& text, const QString& name);
QString SCircularDataLink();                     // "Circular datalinks are not allowed"
QString SParameterNotFound(const QString& name); // "Parameter "X" not found"
QString SIndexNotFound(const QString& name);     // "Index 'X' not found"
QString SNotSupported();                         // "Operation not supported"
