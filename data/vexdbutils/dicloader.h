#pragma once

#include <QObject>

class TDicInterno;
class TIBCustomDataSet;
class TStringList;

// Loads the dataset's data dictionary: empties the one it has (entries and settings), or
// gives it a new one, and fills it with LeeDicInt, the flag asking for every column of the
// main table and the dataset's PrimaryKeyFields receiving the key. Errors of the loader
// go on.
void LeeDicInterno(TIBCustomDataSet* dataSet, bool reload);

// Fills an emptied dictionary for a TIBCustomDataSet, a TIBSQL or a TVexMemoryTable: the
// analysed SELECT (ParseSelect) and, when the main object is a table and keyFields is
// given, its primary-key columns in key order. Another class, or no dictionary, is traced
// and left alone; so is a dataset without transaction, after the analysis. A transaction
// this call starts is committed before it returns.
void LeeDicInt(QObject* dataSet, TDicInterno* dic, bool allColumns, TStringList* keyFields);

// Makes the next load read the process's application code from Z_CONEXION again (a test
// that changes the connection's row).
void ForgetApplicationCode();
