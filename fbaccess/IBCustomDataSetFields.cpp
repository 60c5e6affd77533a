// TIBCustomDataSet: field definitions from the select's columns and the catalogue, and the
// field classes.

#include "base/trace.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBCustomDataSet.h"

#include <map>

namespace {
// Columns of a relation that have a computed expression or a default value. The column's
// own default (RDB$RELATION_FIELDS) counts as well as its domain's.
const char* const kRelationSQL =
    "Select F.RDB$COMPUTED_BLR, coalesce(R.RDB$DEFAULT_VALUE, F.RDB$DEFAULT_VALUE), "
    "R.RDB$FIELD_NAME from RDB$RELATION_FIELDS R, RDB$FIELDS F where R.RDB$RELATION_NAME = "
    ":RELATION and R.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME and ((not F.RDB$COMPUTED_BLR is NULL) "
    "or      (not F.RDB$DEFAULT_VALUE is NULL) or (not R.RDB$DEFAULT_VALUE is NULL)) ";

struct ColumnType {
    TFieldType type = ftUnknown;
    int size = 0;
    int precision = 0;
};

ColumnType TypeOfColumn(const XSQLVAR& var) {
    const short scale = var.sqlscale;
    const auto bcd = [scale](int precision) { return ColumnType{ftBCD, -scale, precision}; };
    switch (var.sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT:
        return {ftString, var.sqllen, 0};
    case SQL_DOUBLE:
    case SQL_FLOAT:
        return {ftFloat, 0, 0};
    case SQL_SHORT:
        return scale == 0 ? ColumnType{ftSmallint, 0, 0} : bcd(4);
    case SQL_LONG:
        return scale == 0    ? ColumnType{ftInteger, 0, 0}
               : scale >= -4 ? bcd(9)
                             : ColumnType{ftFloat};
    case SQL_INT64:
        return scale == 0    ? ColumnType{ftLargeint, 0, 0}
               : scale >= -4 ? bcd(18)
                             : ColumnType{ftFloat};
    case SQL_TIMESTAMP:
        return {ftDateTime, 0, 0};
    case SQL_TYPE_TIME:
        return {ftTime, 0, 0};
    case SQL_TYPE_DATE:
        return {ftDate, 0, 0};
    case SQL_BLOB:
        return {var.sqlsubtype == 1 ? ftMemo : ftBlob, 8, 0};
    case SQL_BOOLEAN:
        return {ftBoolean, 0, 0};
    default:
        return {}; // ARRAY, QUAD, D_FLOAT and the rest: no field
    }
}
} // namespace

// The computed and default-value columns of the relations asked about, read once each
// during one run of the field definitions.
struct TIBCustomDataSet::RelationCache {
    struct Column {
        bool computed = false;
        bool hasDefault = false;
    };

    explicit RelationCache(TIBSQL& query) : query(query) {}

    const Column* Find(const QString& relation, const QString& column) {
        auto it = relations.find(relation);
        if (it == relations.end())
            it = relations.emplace(relation, Read(relation)).first;
        const auto found = it->second.find(column);
        return found == it->second.end() ? nullptr : &found->second;
    }

    std::map<QString, Column> Read(const QString& relation) {
        std::map<QString, Column> columns;
        query.ParamByName(QStringLiteral("RELATION"))->SetAsString(relation);
        for (query.ExecQuery(); !query.Eof(); query.Next()) {
            const TIBSQLDA* row = query.Current();
            const QString name = row->Vars(2)->AsString().trimmed();
            columns[name] = {!row->Vars(0)->IsNull(), !row->Vars(1)->IsNull()};
        }
        query.Close();
        return columns;
    }

    TIBSQL& query;
    std::map<QString, std::map<QString, Column>> relations;
};

void TIBCustomDataSet::InternalInitFieldDefs() {
    if (!prepared_) {
        InternalPrepare(); // which comes back here
        return;
    }
    needsRefresh_ = false;
    TIBTransaction* internal = Database()->InternalTransaction();
    if (!internal->InTransaction())
        internal->StartTransaction();
    // Done also when a step fails: the statement goes, the transaction ends, the update
    // bracket closes.
    struct Finish {
        TIBCustomDataSet* ds;
        TIBTransaction* tr;
        std::unique_ptr<TIBSQL> query;
        ~Finish() {
            query.reset();
            try {
                if (tr->InTransaction())
                    tr->Commit();
            } catch (const std::exception& e) {
                Trace(tlError, QString::fromUtf8(e.what()));
            }
            ds->FieldDefs().EndUpdate();
        }
    } finish{this, internal, std::make_unique<TIBSQL>(nullptr)};
    FieldDefs().BeginUpdate();
    TIBSQL& query = *finish.query;
    query.SetDatabase(Database());
    query.SetTransaction(internal);
    query.SQL()->SetText(QString::fromLatin1(kRelationSQL));
    query.Prepare();
    FieldDefs().Clear();
    const XSQLDA* da = qSelect_->Current()->AsXSQLDA();
    const int columns = da ? da->sqld : 0;
    if (static_cast<int>(mappedPositions_.size()) < columns)
        mappedPositions_.resize(static_cast<std::size_t>(columns));
    Trace(tlAll, QStringLiteral("TIBCustomDataSet.InternalInitFieldDefs(") + objectName() +
                     QStringLiteral("): Codepage=") + QString::number(base_->GetCodePage()));
    RelationCache relations(query);
    int counter = 0;
    for (int i = 0; i < columns; ++i)
        AddFieldDef(da->sqlvar[i], i, counter, relations);
}

void TIBCustomDataSet::AddFieldDef(const XSQLVAR& var, int column, int& counter,
                                   RelationCache& relations) {
    const QString alias = base_->ConvertToSys(QByteArray(var.aliasname, var.aliasname_length));
    const QString relation = base_->ConvertToSys(QByteArray(var.relname, var.relname_length));
    const QString name = base_->ConvertToSys(QByteArray(var.sqlname, var.sqlname_length));
    const bool nullable = (var.sqltype & 1) != 0;
    const ColumnType t = TypeOfColumn(var);
    if (t.type == ftUnknown || alias == QStringLiteral("IB_INTERNAL_DBKEY"))
        return;
    ++counter;
    mappedPositions_[static_cast<std::size_t>(counter - 1)] = column + 1;
    TFieldDef* def = FieldDefs().AddFieldDef();
    def->SetName(alias);
    def->SetDataType(t.type);
    def->SetSize(t.size);
    def->SetPrecision(t.precision);
    def->SetRequired(!nullable);
    def->SetFieldNo(counter);
    def->SetCodePage(base_->GetCodePage());
    def->SetInternalCalcField(false);
    if (name.isEmpty() || relation.isEmpty())
        return;
    const RelationCache::Column* info = relations.Find(relation, name);
    if (info && info->computed) {
        def->SetAttributes(faReadonly);
        def->SetInternalCalcField(true);
        needsRefresh_ = true;
    } else if (info && info->hasDefault) {
        if (!nullable)
            def->SetAttributes(faRequired);
    } else {
        needsRefresh_ = true;
    }
}

const QMetaObject* TIBCustomDataSet::GetFieldClass(TFieldType type) const {
    switch (type) {
    case ftString:
        return &TIBStringField::staticMetaObject;
    case ftBCD:
        return &TIBBCDField::staticMetaObject;
    case ftMemo:
    case ftOraClob:
        return &TIBMemoField::staticMetaObject;
    case ftFmtMemo:
        return &TBlobField::staticMetaObject;
    case ftFixedWideChar:
        return nullptr;
    default:
        return TDataSet::GetFieldClass(type);
    }
}
