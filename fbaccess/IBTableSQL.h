#pragma once

#include "platform/dataset/DBTypes.h"

#include <QString>
#include <QStringList>

#include <vector>

class TFieldDefs;

// The statement texts and catalogue readings of the table dataset (TIBTable), as pure
// functions of the table's name, dialect, columns and settings, so that every generated
// text is tested byte for byte without a database.

// A table or column name written into SQL: dialect 1 upper case, unquoted; otherwise in
// double quotes, case kept (an inner double quote is doubled).
QString TableQuotedName(int dialect, const QString& name);
// The name as the catalogue stores it: dialect 1 upper case, otherwise as written.
QString TableMetadataName(int dialect, const QString& name);

// A ";"-separated field list split into names (blanks around a name dropped, empty ones
// left out).
QStringList SplitFieldList(const QString& fields);

// The ORDER BY list for a ";"-separated field list: dialect 1 the list upper-cased with
// ", " between names, otherwise each name quoted, joined with ", ".
QString TableOrderByList(int dialect, const QString& fields);

// What the select of a table is built from.
struct TIBTableSelect {
    int dialect = 3;
    QString tableName;
    QString filter; // the Filter text; used when filtered is set and it is not empty
    bool filtered = false;
    QStringList masterFields; // master link: detail field i = :master field i
    QStringList detailFields; // at least as many as masterFields (else ibeUnknownError)
    QString orderFields;      // ";"-separated; none: no ORDER BY
};

// "select Q.*, RDB$DB_KEY as IB_INTERNAL_DBKEY from Q" with the filter as WHERE, the
// master link's conditions and the ORDER BY.
QString TableSelectSQL(const TIBTableSelect& select);
// The row of the current record by its DB key.
QString TableRefreshByDBKeySQL(int dialect, const QString& tableName);

// A column as the update statements see it.
struct TIBTableColumn {
    QString name;
    TFieldType type = ftUnknown;
    bool internalCalc = false; // computed
    bool readOnly = false;
};
std::vector<TIBTableColumn> TableColumns(const TFieldDefs& defs);

struct TIBTableUpdateSQL {
    QString insertSQL;
    QString modifySQL;
    QString deleteSQL;
    QString refreshByAllColumns;
    QString refreshByPrimaryKey; // empty without primary index fields
};

// The insert, modify, delete and refresh texts. Computed, read-only and untyped columns
// are neither inserted nor updated; blob and memo columns are left out of the
// all-columns match.
TIBTableUpdateSQL TableUpdateSQL(int dialect, const QString& tableName,
                                 const std::vector<TIBTableColumn>& columns,
                                 const QString& primaryIndexFields);

// --- Catalogue ---

// Columns of a relation (parameter RELATION), in position order. A column's own default
// and NOT NULL count as well as its domain's.
extern const char* const kTableFieldsSQL;
// Indexes of a relation with their segments (parameter RELATION), one row per segment,
// ordered by index name and segment position.
extern const char* const kTableIndexesSQL;
// Whether the relation is a system table and the length of its DB key (parameter RELATION).
extern const char* const kTableRelationSQL;

// One row of kTableFieldsSQL.
struct TIBTableFieldRow {
    QString name;            // RDB$FIELD_NAME, trailing blanks removed
    bool computed = false;   // RDB$COMPUTED_BLR not null
    bool hasDefault = false; // a default value, the column's or its domain's
    bool notNull = false;    // NOT NULL, on the column or its domain
    int length = 0;
    int scale = 0;
    int fieldType = 0;
    int subType = 0;
};

// The field definition of one catalogue column.
struct TIBTableFieldDef {
    QString name;
    TFieldType type = ftUnknown;
    int size = 0;      // strings: the column length; QUAD: 8
    int precision = 0; // BCD
    bool required = false;
    bool readOnly = false;
    bool internalCalc = false;
};
TIBTableFieldDef TableFieldDef(const TIBTableFieldRow& row);

// One row of kTableIndexesSQL: one segment of an index.
struct TIBTableIndexSegment {
    QString indexName;      // trailing blanks removed
    bool unique = false;    // RDB$UNIQUE_FLAG = 1
    int indexType = 0;      // RDB$INDEX_TYPE
    QString fieldName;      // trailing blanks removed
    QString constraintType; // trailing blanks removed; "PRIMARY KEY" for the primary key
};

// One index definition gathered from its segments.
struct TIBTableIndex {
    QString name;
    QString fields; // the segments in order, joined with ";"
    bool primary = false;
    bool unique = false;
    bool descending = false; // RDB$INDEX_TYPE = 1
};

// The indexes of consecutive segment rows (the query's order), one per index name.
std::vector<TIBTableIndex> GroupIndexSegments(const std::vector<TIBTableIndexSegment>& rows);
