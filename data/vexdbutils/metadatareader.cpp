/*
 * Fills a TIBFBTable from Firebird's system tables and, where the database has it, from
 * Z_FKS_VIRTUALES. The constructor calls ReadInfo, which creates a Reader, asks it what kind of
 * object the name stands for and runs the steps for a procedure or a table. The steps share one
 * cache of statements keyed by their text, so a step has to finish with a result and close it
 * before the same text is run again. Values are fetched by column position: a change to a select
 * list must be matched in the code that reads it.
 */
#include "base/exception.h"
#include "base/trace.h"
#include "data/vexdbutils/connection.h"
#include "data/vexdbutils/metadata.h"

#include "fbaccess/IBSQL.h"

#include <QVariant>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

// Reading a TIBFBTable from the catalogue: plain statements, each prepared once, on one
// read-committed transaction of the reading's own, all freed (the transaction rolled back)
// whichever way the reading ends. Plain statements rather than queries: a query's open
// would build fields and read the catalogue facts of the system tables besides.

namespace {

// Procedures inside packages are left out here and in the other procedure queries, because
// different packages may hold procedures of the same name.
const char* const kKindSQL =
    "select 1 as TAB_O_PROC from RDB$RELATIONS where RDB$RELATION_NAME = :tableName union all "
    "select 2 as TAB_O_PROC from RDB$PROCEDURES where RDB$PROCEDURE_NAME = :tableName and "
    "RDB$PACKAGE_NAME is null ";

// The part common to the two field queries. ParamsSQL and ColumnsSQL put the name and its source
// in front as columns 0 and 1, so these are columns 2 to 18, the positions FillField uses, with
// RDB$DIMENSIONS at 12. The text ends in "from " for the table name to follow.
const char* const kFieldColumns =
    "       a.RDB$DEFAULT_SOURCE as FLD_DEFAULT_SOURCE, a.RDB$NULL_FLAG as FLD_NULL_FLAG,"
    "        b.RDB$DEFAULT_SOURCE as DOM_DEFAULT_SOURCE, b.RDB$NULL_FLAG as DOM_NULL_FLAG,"
    "        b.RDB$FIELD_TYPE, b.RDB$FIELD_SUB_TYPE,        b.RDB$FIELD_LENGTH, "
    "b.RDB$FIELD_PRECISION, b.RDB$FIELD_SCALE, b.RDB$SEGMENT_LENGTH,        b.RDB$DIMENSIONS, "
    "b.RDB$VALIDATION_SOURCE, b.RDB$COMPUTED_SOURCE,        c.RDB$COLLATION_NAME as "
    "FLD_COLL_NAME, d.RDB$COLLATION_NAME as DOM_COLL_NAME, e.RDB$CHARACTER_SET_NAME, "
    "b.RDB$CHARACTER_LENGTH from ";

// A collation number is unique only within its character set, so both are compared. The left joins
// keep columns such as integers, which have no character set or collation and would otherwise
// vanish from the result.
const char* const kFieldJoins =
    " a join RDB$FIELDS b on a.RDB$FIELD_SOURCE = b.RDB$FIELD_NAME left join RDB$COLLATIONS c "
    "on a.RDB$COLLATION_ID = c.RDB$COLLATION_ID and b.RDB$CHARACTER_SET_ID = "
    "c.RDB$CHARACTER_SET_ID left join RDB$COLLATIONS d on b.RDB$COLLATION_ID = "
    "d.RDB$COLLATION_ID and b.RDB$CHARACTER_SET_ID = d.RDB$CHARACTER_SET_ID left join "
    "RDB$CHARACTER_SETS e on b.RDB$CHARACTER_SET_ID = e.RDB$CHARACTER_SET_ID where ";

QString ParamsSQL() {
    return QStringLiteral("select a.RDB$PARAMETER_NAME, a.RDB$FIELD_SOURCE, ") +
           QLatin1String(kFieldColumns) + QStringLiteral("RDB$PROCEDURE_PARAMETERS") +
           QLatin1String(kFieldJoins) +
           QStringLiteral("a.RDB$PARAMETER_TYPE = :paramType and trim(a.RDB$PROCEDURE_NAME) = "
                          ":tableName and a.RDB$PACKAGE_NAME is null order by "
                          "a.RDB$PARAMETER_NUMBER ");
}

QString ColumnsSQL() {
    return QStringLiteral("select a.RDB$FIELD_NAME, a.RDB$FIELD_SOURCE, ") +
           QLatin1String(kFieldColumns) + QStringLiteral("RDB$RELATION_FIELDS") +
           QLatin1String(kFieldJoins) +
           QStringLiteral("trim(a.RDB$RELATION_NAME) = :tableName order by a.RDB$FIELD_POSITION ");
}

const char* const kSourceSQL =
    "select RDB$PROCEDURE_SOURCE, RDB$PROCEDURE_TYPE from RDB$PROCEDURES where "
    "RDB$PROCEDURE_NAME = :tableName and RDB$PACKAGE_NAME is null ";

const char* const kDimensionsSQL = "select RDB$LOWER_BOUND, RDB$UPPER_BOUND from "
                                   "RDB$FIELD_DIMENSIONS where RDB$FIELD_NAME = :fieldName ";

// Gives one row per key column, matching the detail's and the master's index segments by position
// so that composite keys pair up correctly. relc is the foreign key and relc2 the constraint it
// refers to: filtering on relc finds the keys a table declares, on relc2 those that point at it.
// Column 4 is the master table and column 6 the detail table. The order keeps the rows of one key
// together, as ReadDeclaredKeys needs.
QString KeysSQL(const char* relation) {
    return QStringLiteral(
               "select relc.rdb$constraint_name, relc.rdb$index_name,ise.rdb$field_name, "
               "ise.rdb$field_position,relc2.rdb$relation_name,ise2.rdb$field_name,"
               "relc.rdb$relation_name from rdb$index_segments ise join rdb$relation_constraints "
               "relc on relc.rdb$index_name=ise.rdb$index_name join rdb$ref_constraints rec on "
               "rec.rdb$constraint_name=relc.rdb$constraint_name join rdb$relation_constraints "
               "relc2 on relc2.rdb$constraint_name=rec.rdb$const_name_uq join rdb$index_segments "
               "ise2 on relc2.rdb$index_name=ise2.rdb$index_name and "
               "ise2.rdb$field_position=ise.rdb$field_position where ") +
           QLatin1String(relation) +
           QStringLiteral(".rdb$relation_name=:tableName order by relc.rdb$index_name, "
                          "ise.rdb$field_position");
}

const char* const kVirtualColumnsSQL =
    "select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'Z_FKS_VIRTUALES' and "
    "RDB$FIELD_NAME in ('ID', 'POSICION', 'NOMBRE_CAMPO_DET', 'NOMBRE_TABLA_CAB', "
    "'NOMBRE_CAMPO_CAB', 'CONDICION') ";

// The side is a column name, which cannot be a parameter, so it is put into the text. The order by
// ID keeps the rows of one key adjacent for ReadVirtualKeys.
QString VirtualKeysSQL(const char* side) {
    return QStringLiteral("select ID, POSICION, NOMBRE_CAMPO_DET, NOMBRE_TABLA_CAB, "
                          "NOMBRE_CAMPO_CAB, CONDICION, NOMBRE_TABLA_DET from Z_FKS_VIRTUALES "
                          "where ") +
           QLatin1String(side) + QStringLiteral(" = :tableName order by ID, POSICION ");
}

const char* const kColumnExistsSQL = "select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME "
                                     "= :tableName and RDB$FIELD_NAME = :fieldName ";

const char* const kPrimaryKeySQL =
    "select a.RDB$FIELD_NAME from RDB$INDEX_SEGMENTS a join RDB$RELATION_CONSTRAINTS b on "
    "a.RDB$INDEX_NAME = b.RDB$INDEX_NAME where b.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' and "
    "b.RDB$RELATION_NAME = :tableName order by a.RDB$FIELD_POSITION ";

// Firebird implements a check with more than one trigger, so the rows are grouped and min takes a
// single source per constraint. The join to RDB$TRIGGERS also leaves out NOT NULL constraints,
// whose rows name a column instead of a trigger.
const char* const kChecksSQL =
    "select a.RDB$CONSTRAINT_NAME, min(c.RDB$TRIGGER_SOURCE) from RDB$RELATION_CONSTRAINTS a "
    "join RDB$CHECK_CONSTRAINTS b on a.RDB$CONSTRAINT_NAME = b.RDB$CONSTRAINT_NAME join "
    "RDB$TRIGGERS c on b.RDB$TRIGGER_NAME = c.RDB$TRIGGER_NAME where a.RDB$RELATION_NAME = "
    ":tableName group by a.RDB$CONSTRAINT_NAME ";

// System names may come padded with blanks from CHAR columns; they are trimmed so that they can be
// compared and quoted.
QString Text(const TIBSQL& q, int column) {
    return q.Fields(column)->AsString().trimmed();
}
// For source texts and conditions, whose own spacing is kept.
QString RawText(const TIBSQL& q, int column) {
    return q.Fields(column)->AsString();
}
// Null reads as 0, so a null RDB$NULL_FLAG means the column accepts nulls and a missing character
// length becomes 0.
int Number(const TIBSQL& q, int column) {
    const TIBSQLVAR* f = q.Fields(column);
    return f->IsNull() ? 0 : f->AsLong();
}

// The statements of one reading, each prepared once on the reader's transaction and run
// again with new values.
class Statements {
public:
    Statements(TIBDatabase* database, TIBTransaction* transaction)
        : database_(database), transaction_(transaction) {}

    // The statement of the text, run with the values bound by name; its first row current.
    TIBSQL& Run(const QString& sql,
                std::initializer_list<std::pair<const char*, QVariant>> values) {
        // The reference returned belongs to the cache. Running the same text again replaces the
        // result, so the earlier one must be finished with.
        TIBSQL& q = Prepared(sql);
        for (const auto& [name, value] : values) {
            TIBSQLVAR* param = q.ParamByName(QLatin1String(name));
            if (value.typeId() == QMetaType::Int)
                param->SetAsLong(value.toInt());
            else
                param->SetAsString(value.toString());
        }
        q.ExecQuery();
        return q;
    }

private:
    TIBSQL& Prepared(const QString& sql) {
        // Looking up a new text creates an empty slot, which is then filled and prepared; later
        // runs skip that work. The statements live on the heap, so a reference already handed out
        // stays good while others are added.
        std::unique_ptr<TIBSQL>& q = statements_[sql];
        if (!q) {
            q = std::make_unique<TIBSQL>();
            q->SetDatabase(database_);
            q->SetTransaction(transaction_);
            q->SQL()->SetText(sql);
            q->Prepare();
        }
        return *q;
    }

    TIBDatabase* database_;
    TIBTransaction* transaction_;
    std::map<QString, std::unique_ptr<TIBSQL>> statements_;
};

// A read-committed transaction of the reader's own, rolled back whichever way the reading
// ends.
std::unique_ptr<TIBTransaction> ReadTransaction(TIBDatabase* database) {
    // A closed database is opened here and is left open when the reading ends.
    if (!database->Connected())
        database->Open();
    auto transaction = std::make_unique<TIBTransaction>();
    transaction->SetDefaultDatabase(database);
    transaction->Params()->AddStrings(DBTransactionParams(true, false));
    transaction->StartTransaction();
    return transaction;
}

} // namespace

// The reading steps; each step leaves its statements closed.
class TIBFBTable::Reader {
public:
    Reader(TIBFBTable& table, TIBDatabase* database)
        : t_(table), transaction_(ReadTransaction(database)),
          statements_(std::make_unique<Statements>(database, transaction_.get())) {}
    ~Reader() {
        statements_.reset(); // before the transaction they run on
        // A destructor that threw while another exception was on its way would end the program, so
        // a failed rollback is traced instead.
        try {
            transaction_->Rollback();
        } catch (const std::exception& e) {
            Trace(tlError, QStringLiteral("TIBFBTable.ReadInfo: ") + QString::fromUtf8(e.what()));
        }
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    int Kind() {
        TIBSQL& q = ByTable(QString::fromLatin1(kKindSQL));
        // A name that is in neither system table gives no row, so Eof is tested before the column
        // is read.
        const int kind = q.Eof() ? 0 : (Number(q, 0) == 1 ? 1 : 2);
        q.Close();
        return kind;
    }

    void ReadProcedure() {
        // Parameter type 0 is input and 1 is output. The outputs become fields, so the columns of
        // a selectable procedure look like those of a table. They must be read before FieldCount
        // is used below.
        ReadFields(ParamsSQL(), 0, [this] { return t_.AddParam(); });
        ReadFields(ParamsSQL(), 1, [this] { return t_.AddField(); });
        TIBSQL& q = ByTable(QString::fromLatin1(kSourceSQL));
        // Kind has just found the name, but under read committed another transaction may have
        // dropped the procedure since.
        if (q.Eof())
            throw Exception(QStringLiteral("Procedure ") + t_.TableName() +
                            QStringLiteral(" not found in RDB$PROCEDURES"));
        const QString source = RawText(q, 0);
        // Type 1 is a selectable procedure. When the type is null, having output columns and a
        // SUSPEND in the body decides.
        const bool typeKnown = !q.Fields(1)->IsNull();
        const bool selectable =
            typeKnown ? Number(q, 1) == 1 : t_.FieldCount() > 0 && SourceHasSuspend(source);
        q.Close();
        t_.SetProcedure(source, selectable);
    }

    void ReadTable() {
        // Columns go first because AddVirtualRow looks names up among them.
        ReadFields(ColumnsSQL(), -1, [this] { return t_.AddField(); });
        // The number is the column holding the other table: the master (4) for keys this table
        // declares, the detail (6) for keys that point at it.
        ReadDeclaredKeys(KeysSQL("relc"), 4,
                         [this](const QString& n, const QString& o) { return t_.AddFK(n, o); });
        const bool virtualKeys = HasVirtualKeys();
        if (virtualKeys)
            ReadVirtualKeys(true);
        ReadDeclaredKeys(KeysSQL("relc2"), 6,
                         [this](const QString& n, const QString& o) { return t_.AddDepFK(n, o); });
        if (virtualKeys)
            ReadVirtualKeys(false);
        ReadPrimaryKey();
        ReadChecks();
    }

private:
    TIBSQL& ByTable(const QString& sql) {
        return statements_->Run(sql, {{"tableName", t_.TableName()}});
    }

    // One field per row; paramType < 0 reads a table's columns.
    void ReadFields(const QString& sql, int paramType, const std::function<TIBFBField*()>& add) {
        // paramType is bound only for the parameter query, since the column query has no parameter
        // of that name.
        TIBSQL& q =
            paramType >= 0
                ? statements_->Run(sql, {{"paramType", paramType}, {"tableName", t_.TableName()}})
                : ByTable(sql);
        for (; !q.Eof(); q.Next()) {
            TIBFBField* f = add();
            FillField(q, f);
            // RDB$DIMENSIONS is null unless the column is an array, which spares the others a
            // query. The inner query has a different text, so q keeps its row.
            if (!q.Fields(12)->IsNull())
                ReadDimensions(f);
        }
        q.Close();
    }

    static void FillField(const TIBSQL& q, TIBFBField* f) {
        f->Name = Text(q, 0);
        f->Domain = Text(q, 1);
        f->FieldDefaultSource = RawText(q, 2);
        f->FieldNotNull = Number(q, 3) == 1;
        f->DomainDefaultSource = RawText(q, 4);
        f->DomainNotNull = Number(q, 5) == 1;
        f->FieldType = Number(q, 6);
        f->SubType = Number(q, 7);
        f->Length = Number(q, 8);
        f->Precision = Number(q, 9);
        f->Scale = Number(q, 10);
        f->SegmentLength = Number(q, 11);
        f->ValidationSource = RawText(q, 13);
        // A domain's check calls the value VALUE; with the column's name in its place, "CHECK
        // (VALUE > 0)" on IMPORTE reads "CHECK (IMPORTE > 0)".
        f->ValidationSource.replace(QStringLiteral("value"), f->Name, Qt::CaseInsensitive);
        f->ComputedSource = RawText(q, 14);
        f->FieldCollation = Text(q, 15);
        f->DomainCollation = Text(q, 16);
        f->CharacterSet = Text(q, 17);
        f->CharacterLength = Number(q, 18);
    }

    void ReadDimensions(TIBFBField* f) {
        // Bounds are filed under the domain's name, not the column's. A dimension of [1:10]
        // appends 1 and then 10.
        TIBSQL& q =
            statements_->Run(QString::fromLatin1(kDimensionsSQL), {{"fieldName", f->Domain}});
        for (; !q.Eof(); q.Next())
            f->Dimensions << Number(q, 0) << Number(q, 1);
        q.Close();
    }

    using AddKey = std::function<TIBFBFK*(const QString&, const QString&)>;

    void ReadDeclaredKeys(const QString& sql, int otherColumn, const AddKey& add) {
        TIBSQL& q = ByTable(sql);
        TIBFBFK* key = nullptr;
        for (; !q.Eof(); q.Next()) {
            const QString name = Text(q, 0);
            // Rows of one constraint are adjacent, so a change of name starts the next key. A
            // two-column key arrives as two rows and becomes one object with two pairs.
            if (!key || key->Name != name)
                key = add(name, Text(q, otherColumn));
            // The detail column comes before the sign and the master column after it in both
            // directions; which side is this table depends on the list the key was added to.
            key->Pairs << Text(q, 2) + u'=' + Text(q, 5);
        }
        q.Close();
    }

    bool HasVirtualKeys() {
        TIBSQL& q = statements_->Run(QString::fromLatin1(kVirtualColumnsSQL), {});
        // The count reaches 6 when the table exists and has the six columns the query names.
        // Otherwise the virtual keys are skipped and reading goes on, as selecting from a table
        // that is not there would fail.
        const bool found = !q.Eof() && Number(q, 0) == 6;
        q.Close();
        return found;
    }

    bool ColumnExists(const QString& table, const QString& column) {
        // Runs while ReadVirtualKeys is still walking its rows; the texts differ, so the two use
        // separate statements.
        TIBSQL& q = statements_->Run(QString::fromLatin1(kColumnExistsSQL),
                                     {{"tableName", table}, {"fieldName", column}});
        const bool found = !q.Eof();
        q.Close();
        return found;
    }

    // Rows of one ID make one key; a bad row drops its whole key.
    void ReadVirtualKeys(bool detailSide) {
        TIBSQL& q = ByTable(VirtualKeysSQL(detailSide ? "NOMBRE_TABLA_DET" : "NOMBRE_TABLA_CAB"));
        std::unique_ptr<TIBFBFK> key;
        QString currentId;
        bool dropped = false;
        // Closes the key under construction: a good one passes to the table's list, a dropped one
        // is destroyed by the reset. It runs at each change of ID and again after the loop,
        // without which the last key would be lost.
        auto finish = [&] {
            if (key && !dropped)
                detailSide ? t_.AddVirtualFK(key.release()) : t_.AddVirtualDepFK(key.release());
            key.reset();
        };
        for (; !q.Eof(); q.Next()) {
            const QString id = Text(q, 0);
            // A dropped key stays in place until the ID changes, so that its remaining rows are
            // recognised and skipped. With IDs 7, 7, 7, 8 and a bad second row, key 7 is traced
            // once and dropped, and 8 starts afresh.
            if (!key || id != currentId) {
                finish();
                currentId = id;
                dropped = false;
                key = std::make_unique<TIBFBFK>(&t_, id, Text(q, detailSide ? 3 : 6));
            }
            if (dropped)
                continue;
            if (!AddVirtualRow(q, *key, detailSide)) {
                Trace(tlWarning, QStringLiteral("Ignorar FK virtual nº ") + id);
                dropped = true;
            }
        }
        finish();
        q.Close();
    }

    bool AddVirtualRow(const TIBSQL& q, TIBFBFK& key, bool detailSide) {
        const QString detailColumn = Text(q, 2);
        const QString masterTable = Text(q, 3);
        const QString masterColumn = Text(q, 4);
        const QString condition = RawText(q, 5);
        const QString detailTable = Text(q, 6);
        // A row may leave the detail column empty and give a condition instead, which then stands
        // where the detail column would.
        const bool conditionOnly = detailColumn.isEmpty() && !condition.trimmed().isEmpty();
        bool valid;
        // This table's own column is checked against the fields already read, the other table's
        // against the catalogue. The two branches mirror each other, as this table is the detail
        // in one and the master in the other.
        if (detailSide)
            valid = !masterTable.isEmpty() && !masterColumn.isEmpty() &&
                    ColumnExists(masterTable, masterColumn) &&
                    (t_.FieldByName(detailColumn) || conditionOnly);
        else
            valid = t_.FieldByName(masterColumn) &&
                    ((!detailColumn.isEmpty() && ColumnExists(detailTable, detailColumn)) ||
                     conditionOnly);
        if (!valid)
            return false;
        if (detailColumn.isEmpty()) {
            // With the condition 'V' in quotes and the master column TIPO, the pair is "'V'=TIPO".
            // The condition is used up here and is not added to Conditions.
            key.Pairs << condition.trimmed() + u'=' + masterColumn;
        } else {
            key.Pairs << detailColumn + u'=' + masterColumn;
            if (!condition.isEmpty())
                key.Conditions << condition;
        }
        return true;
    }

    void ReadPrimaryKey() {
        TIBSQL& q = ByTable(QString::fromLatin1(kPrimaryKeySQL));
        // Rows come in index position order, and the generated PRIMARY KEY clause and where
        // conditions follow that order.
        for (; !q.Eof(); q.Next())
            t_.AddPKField(Text(q, 0));
        q.Close();
    }

    void ReadChecks() {
        TIBSQL& q = ByTable(QString::fromLatin1(kChecksSQL));
        for (; !q.Eof(); q.Next())
            t_.AddCheck(Text(q, 0), RawText(q, 1));
        q.Close();
    }

    TIBFBTable& t_;
    // Members are initialised in the order declared, and statements_ is given this transaction's
    // pointer, so it has to come after it.
    std::unique_ptr<TIBTransaction> transaction_;
    std::unique_ptr<Statements> statements_;
};
// The other constructor runs first and stores the unquoted name the queries bind. The object then
// counts as constructed, so if ReadInfo throws, the destructor frees what was read so far. Virtual
// calls made during the reading reach this class's own versions, not a descendant's.
TIBFBTable::TIBFBTable(TIBDatabase* database, const QString& name) : TIBFBTable(name) {
    ReadInfo(database);
}

void TIBFBTable::ReadInfo(TIBDatabase* database) {
    ClearDescription();
    if (!database)
        throw Exception(QStringLiteral("TIBFBTable.ReadInfo: error en los parámetros"));
    // The transaction starts here and ends when reader goes out of scope, on a normal return or an
    // exception.
    Reader reader(*this, database);
    TabOProc = reader.Kind();
    // An unknown name raises nothing: the description stays empty and TabOProc stays 0, which
    // callers have to check.
    if (TabOProc == 0)
        Trace(tlWarning, TableName() + QStringLiteral(" no existe."));
    else if (TabOProc == 2)
        reader.ReadProcedure();
    else
        reader.ReadTable();
}
