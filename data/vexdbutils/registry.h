#pragma once

#include <QString>
#include <QVariant>

class TIBTransaction;

// Settings kept in the database's registry of keys and named values, through the
// procedures Z_REG_SET_VALOR, Z_REG_GET_VALOR and Z_REG_DEL_VALOR. Flags choose the branch:
// bit 0 the current user's, bit 1 the current workstation's (other bits do not count).
// A key longer than 254 characters or a name longer than 60 raises "El parámetro es
// demasiado largo." before anything reaches the database. A transaction active on entry
// is committed with retain after success and left as it was after a failure; one that the
// call starts is committed after success and rolled back after a failure.

// int, short, uchar and bool are stored as integers (true as -1), float and double as
// doubles, QDateTime and QDate as timestamps, QString as text; any other kind raises
// "Error de conversión.".
void SetDBRegistryValue(int flags, const QString& key, const QString& valueName,
                        const QVariant& value, TIBTransaction* tr);
// True when the registry has a row for the value; value then takes the first non-null of
// integer (int), double, timestamp (QDateTime) and text, and stays as it was when all are
// null. A blob raises "Blob de momento no funciona.".
bool GetDBRegistryValue(int flags, const QString& key, const QString& valueName, QVariant& value,
                        TIBTransaction* tr);
void DeleteDBRegistryValue(int flags, const QString& key, const QString& valueName,
                           TIBTransaction* tr);

// The workstation's stored path of the spreadsheet program; "" when none is stored or the
// stored one names no existing file (that value is then removed).
QString GetExcelPath(TIBTransaction* tr);

// Stores a debugging note through Z_REGISTRA_DEPURACION (object cut to 60 characters, text
// to 255). Nothing without a transaction. A transaction this call starts is committed,
// or rolled back when the note fails, whose error goes on.
void RegistraDepuracion(const QString& objeto, const QString& texto, TIBTransaction* tr);
