/*
 * Lists triggers, tables or views, procedures, indices and constraints from the Firebird system
 * tables. The public functions check their parameters, empty the caller's lists and pass a
 * statement with its column names to ReadNames, directly or through ReadNameList for a single
 * column. ReadNames runs it on the default transaction and calls the reader once per row with the
 * names already quoted. The lists are emptied before the query runs, so an error there does not
 * leave the old names in place.
 */
#include "data/vexdbutils/schemalists.h"

#include "base/exception.h"
#include "base/stringlist.h"
#include "data/vexdbutils/cataloguequery.h"
#include "data/vexdbutils/identifiers.h"
#include "fbaccess/IBSQL.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace {

// In LIKE an underscore matches any character, so it is escaped: CHECK_1 is left out while
// CHECKING stays. The doubled backslashes reach the server as single ones.
const QString kTriggersSQL = QStringLiteral(
    "select RDB$TRIGGER_NAME, RDB$RELATION_NAME from RDB$TRIGGERS where "
    "UPPER(RDB$TRIGGER_NAME) not like 'CHECK\\_%' escape '\\' and UPPER(RDB$TRIGGER_NAME) "
    "not like 'RDB$%' and UPPER(RDB$TRIGGER_NAME) not like 'IBE$%' and (RDB$SYSTEM_FLAG is "
    "null or RDB$SYSTEM_FLAG = 0) order by RDB$TRIGGER_NAME ");
// "%1" is " not " for views, a blank for tables.
const QString kSystemTablesSQL =
    QStringLiteral("select RDB$RELATION_ID   as recno, ''                     as schema_name, "
                   "RDB$RELATION_NAME        as table_name, 0                        as table_type "
                   "from RDB$RELATIONS where (RDB$SYSTEM_FLAG > 0) and (RDB$VIEW_BLR is%1null) "
                   "order by RDB$RELATION_NAME");
// A null system flag counts as a user object, the same as 0; testing for 0 alone would drop those
// rows.
const QString kUserTablesSQL =
    QStringLiteral("select RDB$RELATION_ID   as recno, ''                     as schema_name, "
                   "RDB$RELATION_NAME        as table_name, 0                        as table_type "
                   "from RDB$RELATIONS where (RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is null) and "
                   "(RDB$VIEW_BLR is%1null) order by RDB$RELATION_NAME");
// There is no order by, so the names come in whatever order the server returns them. Procedures
// that belong to a package are left out.
const QString kProceduresSQL = QStringLiteral(
    "select RDB$PROCEDURE_ID         as recno, ''                     as "
    "schema_name, RDB$PROCEDURE_NAME       as proc_name, 0                        as "
    "proc_type, RDB$PROCEDURE_INPUTS     as in_params, RDB$PROCEDURE_OUTPUTS    as "
    "out_params from RDB$PROCEDURES where (RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is "
    "null) and RDB$PACKAGE_NAME is null");
// The left join with the null test keeps only indices that back no constraint, so the index of a
// primary, unique or foreign key is not listed.
const QString kIndicesSQL =
    QStringLiteral("select distinct a.RDB$INDEX_NAME as index_name from RDB$INDICES a left join "
                   "RDB$RELATION_CONSTRAINTS b on a.RDB$INDEX_NAME = b.RDB$INDEX_NAME where "
                   "(a.RDB$SYSTEM_FLAG = 0 or a.RDB$SYSTEM_FLAG is null) and b.RDB$CONSTRAINT_NAME "
                   "is null order by a.RDB$INDEX_NAME ");
// Unique, check and not-null constraints are left out.
const QString kConstraintsSQL =
    QStringLiteral("select a.RDB$RELATION_NAME as table_name, a.RDB$CONSTRAINT_NAME as "
                   "constraint_name from RDB$RELATION_CONSTRAINTS a where (a.RDB$CONSTRAINT_TYPE = "
                   "'PRIMARY KEY' or a.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY') order by "
                   "a.RDB$RELATION_NAME, a.RDB$CONSTRAINT_NAME ");

// Has to run before the lists are cleared, since Clear would go through the null pointer. The
// optional pairs list of GetTriggerNames is not checked.
void CheckParams(const TIBDatabase* database, const TStringList* names) {
    if (!database || !names)
        throw Exception(QStringLiteral("WRONG_PARAMETER"));
}

// Runs the statement on the database's default transaction and hands every row's columns,
// quoted as names, to the reader. A plain statement reads the rows: a query's open would
// build fields and look up the catalogue facts of the system tables besides.
void ReadNames(TIBDatabase* database, const QString& sql, const QStringList& columns,
               const std::function<void(const QStringList& names)>& each) {
    CatalogueQuery catalogue(database, database->DefaultTransaction());
    TIBSQL statement;
    statement.SetDatabase(catalogue.Query()->Database());
    statement.SetTransaction(catalogue.Query()->Transaction());
    statement.SQL()->SetText(sql);
    statement.ExecQuery();
    // The columns are looked up once, after ExecQuery, and the same pointers are read again for
    // each row. Their order follows columns, so row[0] in a reader is the first name asked for.
    QList<const TIBSQLVAR*> fields;
    for (const QString& column : columns)
        fields << statement.FieldByName(column);
    // One list is reused for all rows and cleared each time; a reader must copy what it wants to
    // keep and not hold the reference.
    QStringList names;
    for (; !statement.Eof(); statement.Next()) {
        names.clear();
        for (const TIBSQLVAR* field : fields)
            names << QuoteName(field->AsString(), true);
        each(names);
    }
    // The statement is closed before Finish ends the work of the catalogue query whose transaction
    // it uses.
    statement.Close();
    catalogue.Finish(false);
}

void ReadNameList(TIBDatabase* database, TStringList* names, const QString& sql,
                  const QString& column) {
    ReadNames(database, sql, {column}, [names](const QStringList& row) { names->Add(row[0]); });
}

} // namespace

void GetTriggerNames(TIBDatabase* database, TStringList* names, TStringList* pairs) {
    CheckParams(database, names);
    names->Clear();
    if (pairs) {
        // dupIgnore takes effect only in a sorted list, so both settings are made before the first
        // Add. They stay on the caller's list afterwards.
        pairs->Clear();
        pairs->SetSorted(true);
        pairs->SetDuplicates(TDuplicates::dupIgnore);
    }
    ReadNames(database, kTriggersSQL,
              {QStringLiteral("RDB$TRIGGER_NAME"), QStringLiteral("RDB$RELATION_NAME")},
              [names, pairs](const QStringList& row) {
                  // names keeps the order of the statement, while pairs sorts itself and holds
                  // entries in the form trigger=table.
                  names->Add(row[0]);
                  if (pairs)
                      pairs->Add(row[0] + QLatin1Char('=') + row[1]);
              });
}

void GetTableNames(TIBDatabase* database, TStringList* names, bool systemTables, bool views) {
    CheckParams(database, names);
    names->Clear();
    const QString& sql = systemTables ? kSystemTablesSQL : kUserTablesSQL;
    // The placeholder sits between "is" and "null" without blanks, so the blanks come from the
    // argument: views gives "is not null" and tables "is null".
    ReadNameList(database, names, sql.arg(views ? QStringLiteral(" not ") : QStringLiteral(" ")),
                 QStringLiteral("table_name"));
}

void GetProcedureNames(TIBDatabase* database, TStringList* names) {
    CheckParams(database, names);
    names->Clear();
    ReadNameList(database, names, kProceduresSQL, QStringLiteral("proc_name"));
}

// Gives only the indices outside constraints; those that carry a primary or foreign key show up
// through GetConstraintNames, under the constraint's name.
void GetIndexNames(TIBDatabase* database, TStringList* names) {
    CheckParams(database, names);
    names->Clear();
    ReadNameList(database, names, kIndicesSQL, QStringLiteral("index_name"));
}

// Each entry is table:constraint, both parts quoted separately by ReadNames before they are
// joined, and the entries follow the statement's order by table and then constraint.
void GetConstraintNames(TIBDatabase* database, TStringList* names) {
    CheckParams(database, names);
    names->Clear();
    ReadNames(database, kConstraintsSQL,
              {QStringLiteral("table_name"), QStringLiteral("constraint_name")},
              [names](const QStringList& row) { names->Add(row[0] + QLatin1Char(':') + row[1]); });
}
