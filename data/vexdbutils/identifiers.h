#pragma once

#include <QList>
#include <QString>

// How identifiers and column types are written into generated SQL.

// The name as generated SQL writes it: upper-cased when it is a plain identifier ("$", "_"
// or A-Z first, then those or 0-9; a-z count as letters only when upperCaseOnly is false,
// and only ASCII letters count), kept as it is when it is already a well-formed quoted
// identifier, otherwise between double quotes with its case kept and each inner double
// quote doubled. Blanks around are dropped; empty stays empty.
QString QuoteName(const QString& name, bool upperCaseOnly);

// The name as the catalogue stores it: the inner text of a well-formed quoted identifier
// with each doubled quote made single; anything else trimmed and upper-cased.
QString UnquoteName(const QString& name);

// The type part of a column definition from the catalogue's description of the column:
// type and sub-type codes (RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE), the declared number of
// characters, precision, the catalogue's negative scale, the array bounds as lower, upper
// pairs, the blob segment length, and the character set, collation, validation, computed
// and default sources as the catalogue holds them. A computed column gives its COMPUTED BY
// clause alone. Raises for the types that have no DDL.
QString FieldTypeDDL(int type, int subType, int length, int precision, int scale,
                     const QList<int>& dimensions, int segmentLength, const QString& characterSet,
                     const QString& collation, const QString& validationSource,
                     const QString& computedSource, const QString& defaultSource, bool notNull);
