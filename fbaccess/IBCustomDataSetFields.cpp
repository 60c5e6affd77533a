// TIBCustomDataSet: field definitions from the select's columns and the catalogue, and the
// field classes.

#include "base/trace.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBCatalogueCache.h"
#include "fbaccess/IBCustomDataSet.h"

namespace {
// Builds the dataset's field definitions from the columns of its prepared select.
// InternalInitFieldDefs prepares the select first if needed, loads the catalogue facts of the
// tables involved, then passes each column to AddFieldDef. That takes the field type from
// TypeOfColumn and the computed and default facts from the catalogue cache. Columns without a
// usable type get no field, so field numbers and column numbers can differ; mappedPositions_ links
// the two. GetFieldClass then gives the class for a field type.
struct ColumnType {
    TFieldType type = ftUnknown;
    int size = 0;
    int precision = 0;
};

// A scale is zero or negative and counts decimals; for ftBCD, size holds that count. A SQL_LONG
// with scale -2 gives ftBCD, size 2, precision 9, while scale -6 is past the four-decimal limit
// and gives ftFloat.
ColumnType TypeOfColumn(const XSQLVAR& var) {
    const short scale = var.sqlscale;
    const auto bcd = [scale](int precision) { return ColumnType{ftBCD, -scale, precision}; };
    // The low bit of sqltype only says whether the column may be null, so it is masked off before
    // the type is compared.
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
        // Subtype 1 is text; every other subtype stays binary.
        return {var.sqlsubtype == 1 ? ftMemo : ftBlob, 8, 0};
    case SQL_BOOLEAN:
        return {ftBoolean, 0, 0};
    default:
        return {}; // ARRAY, QUAD, D_FLOAT and the rest: no field
    }
}

// The relations of the table columns of the description.
QStringList RelationsOf(const XSQLDA* da, const TIBBase& base) {
    // A relation is listed once for each of its columns, so repeats are normal here. A null
    // description gives an empty list.
    QStringList relations;
    for (int i = 0; da && i < da->sqld; ++i) {
        const XSQLVAR& var = da->sqlvar[i];
        // An expression has no base table or column and adds nothing.
        if (var.relname_length > 0 && var.sqlname_length > 0)
            relations << base.ConvertToSys(QByteArray(var.relname, var.relname_length));
    }
    return relations;
}

} // namespace

void TIBCustomDataSet::InternalInitFieldDefs() {
    if (!prepared_) {
        InternalPrepare(); // which comes back here
        // The nested call has already built the definitions; going on would build them twice.
        return;
    }
    // Cleared first, because AddFieldDef only ever sets it.
    needsRefresh_ = false;
    // The update bracket closes also when a step fails.
    struct EndUpdate {
        TFieldDefs& defs;
        ~EndUpdate() { defs.EndUpdate(); }
    } endUpdate{FieldDefs()};
    FieldDefs().BeginUpdate();
    FieldDefs().Clear();
    const XSQLDA* da = qSelect_->Current()->AsXSQLDA();
    const int columns = da ? da->sqld : 0;
    // Sized for the case that each column gets a field, so AddFieldDef can store without checking.
    // It only grows.
    if (static_cast<int>(mappedPositions_.size()) < columns)
        mappedPositions_.resize(static_cast<std::size_t>(columns));
    Trace(tlAll, QStringLiteral("TIBCustomDataSet.InternalInitFieldDefs(") + objectName() +
                     QStringLiteral("): Codepage=") + QString::number(base_->GetCodePage()));
    // The catalogue facts of every relation of the columns, read at once in the dataset's
    // own transaction.
    const QStringList relations = RelationsOf(da, *base_);
    // A select made of expressions alone never touches the catalogue.
    if (!relations.isEmpty())
        Database()->Catalogue().Learn(relations, Transaction());
    // Counts the fields made, not the columns read; AddFieldDef advances it.
    int counter = 0;
    for (int i = 0; i < columns; ++i)
        AddFieldDef(da->sqlvar[i], i, counter);
}

void TIBCustomDataSet::AddFieldDef(const XSQLVAR& var, int column, int& counter) {
    const QString alias = base_->ConvertToSys(QByteArray(var.aliasname, var.aliasname_length));
    const QString relation = base_->ConvertToSys(QByteArray(var.relname, var.relname_length));
    const QString name = base_->ConvertToSys(QByteArray(var.sqlname, var.sqlname_length));
    const bool nullable = (var.sqltype & 1) != 0;
    const ColumnType t = TypeOfColumn(var);
    // Leaving before the counter moves means that a skipped column uses up no field number.
    if (t.type == ftUnknown || alias == QStringLiteral("IB_INTERNAL_DBKEY"))
        return;
    ++counter;
    // Both numbers count from 1. If the second of three columns is an array, the first gets field
    // 1 and the third gets field 2, so the entries are 1 and 3.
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
    // An expression has no catalogue entry, so its definition is complete here.
    if (name.isEmpty() || relation.isEmpty())
        return;
    const IBCatalogueCache::Columns& facts = Database()->Catalogue().ColumnsOf(relation);
    const auto found = facts.constFind(name);
    // Null when the catalogue does not know the column; the tests below allow for that.
    const IBColumnFacts* info = found == facts.constEnd() ? nullptr : &*found;
    // The server works out a computed column, so the field is read only and its new value has to
    // be read back.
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

// TypeOfColumn yields only ftString, ftBCD and ftMemo of the types named here. The base class
// decides for the types not listed.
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
