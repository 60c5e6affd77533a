#pragma once

#include "platform/dataset/DBTypes.h"

class TDicInterno;

#include <QString>
#include <QVariant>

// A text as a value of the field type: the text types give the text, small integers to
// Booleans a 32-bit integer, auto-increment and large integers a 64-bit one, float,
// currency and BCD a number ("." or "," as the decimal mark), dates and times what
// FlexibleStrToDateTime reads. Raises "No se puede convertir el tipo ftXxx" for any other
// type, and the conversion's own error for a text that is not such a value.
QVariant FieldTextToVariant(const QString& text, TFieldType type);

class QObject;
class TIBCustomDataSet;
class TIBTransaction;
class TVexMemoryTable;

// Edit flags of CrearDatasetDeSQL.
enum : int { edInsert = 1, edModify = 2, edDelete = 4 };

// A dataset owned by the owner for an SQL text, or for a table or procedure name (with
// more text after it, such as the arguments): an editable TVexIBDataSet with its editing
// statements (the explicit texts, else generated from the table's description) for a
// plain SELECT of one table, else a read-only TVexIBQuery (also for edit flags 0 and for a
// procedure). Named as given, else "DSet" + table + the first free number among the
// owner's datasets. A transaction started here is committed before it returns.
TIBCustomDataSet* CrearDatasetDeSQL(QObject* owner, TIBTransaction* tr, const QString& sql,
                                    int editFlags, const QString& name = QString(),
                                    const QString& insertSQL = QString(),
                                    const QString& deleteSQL = QString(),
                                    const QString& modifySQL = QString(),
                                    const QString& refreshSQL = QString());

// Gives the memory table the structure of an open TIBSQL, TIBQuery or TIBDataSet (or of
// its parameters when fromParams; the source must then be prepared) plus the extra fields,
// with the source's dictionary copied into the table's; with copyData also its rows (one
// row of parameter values), each completed with the extra fields' defaults.
void CrearMemTabFromDataset(TVexMemoryTable* table, QObject* source, bool fromParams, bool copyData,
                            TDicInterno* extraFields);
