/*
 * Reads a table's columns, indexes and relation data from the database's system catalogue. Each
 * reader opens a transaction scope, runs one query with the table's name as its parameter and
 * turns the rows into plain structures, leaving type mapping and index grouping to helpers. The
 * scope is declared before the query, so the query is destroyed first and the commit comes after
 * it; keep that order.
 */
#include "fbaccess/IBTableCatalog.h"

#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"

namespace {

// Starts the database's internal transaction when it is not active and commits what it
// started on every way out.
class InternalTransactionScope {
public:
    explicit InternalTransactionScope(TIBDatabase* database)
        : transaction_(database->InternalTransaction()) {
        // A transaction that is already running belongs to whoever started it, so started_ stays
        // false and the destructor leaves it open.
        if (!transaction_->InTransaction()) {
            transaction_->StartTransaction();
            started_ = true;
        }
    }
    ~InternalTransactionScope() {
        if (!started_)
            return;
        try {
            transaction_->Commit();
        } catch (...) {
            // a commit that fails after a failed reading must not hide the first error
        }
    }
    // A copy would carry started_ along and commit the same transaction a second time.
    InternalTransactionScope(const InternalTransactionScope&) = delete;
    InternalTransactionScope& operator=(const InternalTransactionScope&) = delete;

    TIBTransaction* Transaction() const { return transaction_; }

private:
    TIBTransaction* transaction_;
    bool started_ = false;
};

// A catalogue query for one relation, executed and ready to read.
class CatalogQuery {
public:
    CatalogQuery(TIBDatabase* database, TIBTransaction* transaction, const char* sql,
                 const QString& tableName) {
        statement_.SetDatabase(database);
        statement_.SetTransaction(transaction);
        // Leaves the first row to the first call of Next; otherwise the reading loops would begin
        // at the second row.
        statement_.GoToFirstRecordOnExecute = false;
        statement_.SQL()->SetText(QString::fromLatin1(sql));
        // Each query text passed in must have a RELATION parameter. The name is first turned into
        // the form the catalogue stores, which depends on the dialect.
        statement_.ParamByName(QStringLiteral("RELATION"))
            ->SetAsString(TableMetadataName(database->SQLDialect(), tableName));
        statement_.ExecQuery();
    }
    // The next row, null at the end.
    TIBSQLDA* Next() { return statement_.Next(); }

private:
    TIBSQL statement_;
};

// Catalogue names can come padded with blanks, which would spoil comparisons, so they are trimmed.
QString Text(TIBSQLDA* row, int column) {
    return row->Vars(column)->AsString().trimmed();
}

int Integer(TIBSQLDA* row, int column) {
    return row->Vars(column)->AsLong();
}

bool IsNull(TIBSQLDA* row, int column) {
    return row->Vars(column)->IsNull();
}

} // namespace

std::vector<TIBTableFieldDef> ReadTableFieldDefs(TIBDatabase* database, const QString& tableName) {
    InternalTransactionScope scope(database);
    CatalogQuery query(database, scope.Transaction(), kTableFieldsSQL, tableName);
    std::vector<TIBTableFieldDef> defs;
    while (TIBSQLDA* row = query.Next()) {
        TIBTableFieldRow field;
        // Column numbers follow the select list of kTableFieldsSQL and must change with it.
        // Columns 2 and 3 matter only by being null or not: a value there marks a computed column
        // or a default.
        field.name = Text(row, 0);
        field.computed = !IsNull(row, 2);
        field.hasDefault = !IsNull(row, 3);
        field.notNull = Integer(row, 4) == 1;
        field.length = Integer(row, 5);
        field.scale = Integer(row, 6);
        field.fieldType = Integer(row, 7);
        field.subType = Integer(row, 8);
        defs.push_back(TableFieldDef(field));
    }
    return defs;
}

std::vector<TIBTableIndex> ReadTableIndexes(TIBDatabase* database, const QString& tableName) {
    InternalTransactionScope scope(database);
    CatalogQuery query(database, scope.Transaction(), kTableIndexesSQL, tableName);
    std::vector<TIBTableIndexSegment> segments;
    // One row is one index segment, so an index over two fields gives two rows, which
    // GroupIndexSegments joins into one entry.
    while (TIBSQLDA* row = query.Next())
        segments.push_back(
            {Text(row, 0), Integer(row, 1) == 1, Integer(row, 2), Text(row, 4), Text(row, 5)});
    return GroupIndexSegments(segments);
}

TIBTableRelation ReadTableRelation(TIBDatabase* database, const QString& tableName) {
    InternalTransactionScope scope(database);
    CatalogQuery query(database, scope.Transaction(), kTableRelationSQL, tableName);
    TIBTableRelation relation;
    // At most one row is read. Without a row, the structure goes back with its initial values, and
    // found tells the two cases apart.
    if (TIBSQLDA* row = query.Next()) {
        relation.found = true;
        relation.system = Integer(row, 0) != 0;
        relation.dbKeyLength = Integer(row, 1);
    }
    return relation;
}
