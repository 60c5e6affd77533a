#pragma once

#include <QString>

class QObject;
class TField;
class TIBTransaction;

// Questions about any dataset component, answered through its published properties by
// name, so that every dataset class of the framework is served alike. None raises for a
// component that lacks the properties looked for, or for none at all.

// The text of the string list in "SQL", else in "SelectSQL"; a component that publishes an
// object as "SQL" is never asked for "SelectSQL". "" (with a warning line) when neither
// gives a text.
QString GetSelectSQL(const QObject* dataSet);
// The object in "Transaction", else in "IBTransaction", when it is a transaction.
TIBTransaction* GetDataSetTransaction(const QObject* dataSet);
// The token after the first FROM outside parentheses of a SELECT or WITH statement,
// upper-cased unless quoted; "" for any other statement.
QString TableNameFromSQL(const QString& sql);
// The main table of a dataset or statement: its "TableName"; else (not for a memory table)
// the first table of its dictionary's analysed SELECT, else the table of its SELECT text.
QString GetDataSetTableName(const QObject* dataSet);
// Whether the field's column belongs to the primary key of its dataset's table, asked of
// the catalogue on the dataset's transaction. False without asking for a field of any
// other dataset than a Firebird one, or when table or field name is empty.
bool IsPrimaryKeyField(const TField* field);
