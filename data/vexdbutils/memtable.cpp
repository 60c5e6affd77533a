/*
 * Gives an in-memory table the columns of a statement, query or dataset, taken from its rows or
 * its parameters, and can copy the data too. CrearMemTabFromDataset checks the source, merges the
 * dictionaries, lists the source's columns as SourceColumn values and makes one field definition
 * per list entry. The same list then feeds RowWriter, whose closures read the source's current row
 * at the moment a record is written. The order matters: definitions are built while the table is
 * closed, the table is opened next, and the writer then looks up the fields that opening has made
 * available.
 */
#include "data/vexdbutils/dsutils.h"

#include "base/asciicase.h"
#include "base/format.h"
#include "base/properties.h"
#include "base/trace.h"
#include "base/variants.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/dicloader.h"
#include "data/vexdbutils/fieldtypes.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TParams.h"

#include <ibase.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// One column the memory table takes: how the source describes it, and how to read its
// value (none for an extra field).
struct SourceColumn {
    enum Kind { Param, Field, Var, Unknown };
    Kind kind = Unknown;
    QString name;
    TFieldType type = ftUnknown;
    int size = 0;
    int precision = 0;
    // Set for Var columns; it points into the statement's own descriptor area, so the statement
    // must outlive the column list.
    const XSQLVAR* var = nullptr;
    std::function<QVariant()> value;
};

// A field definition's type, size and precision.
struct MemoryType {
    TFieldType type = ftString;
    int size = 0;
    int precision = 0;
    // Comes from a dictionary entry of CHAR type and ends up as faFixed on the definition; types
    // reduced from the source leave it false.
    bool fixed = false;
};

// After CheckSource one of statement and dataSet is set, which is why Open and Prepared can use
// dataSet without a test once statement is null. For a TIBQuery, query and dataSet point to the
// same object; the query's own type is needed to reach its Prepared and its TParams.
struct Source {
    TIBSQL* statement = nullptr;
    TIBCustomDataSet* dataSet = nullptr; // a TIBQuery or TIBDataSet
    TIBQuery* query = nullptr;

    bool Open() const { return statement ? statement->Open() : dataSet->Active(); }
    bool Prepared() const {
        if (statement)
            return statement->Prepared();
        return query ? query->Prepared() : dataSet->Prepared();
    }
};

Source CheckSource(QObject* object, bool fromParams) {
    Source s;
    s.statement = qobject_cast<TIBSQL*>(object);
    s.query = qobject_cast<TIBQuery*>(object);
    s.dataSet =
        s.query ? static_cast<TIBCustomDataSet*>(s.query) : qobject_cast<TIBDataSet*>(object);
    if (!s.statement && !s.dataSet)
        throw Exception(QStringLiteral("Solo se puede crear una tabla en memoria desde un TIBSQL, "
                                       "TIBQuery o TIBDataSet y sus descendentes."));
    if (!fromParams && !s.Open())
        throw Exception(QStringLiteral(
            "Solo se puede crear una tabla en memoria desde un dataset/ibsql abierto"));
    // Parameters are known once the source is prepared, so this mode asks for no open cursor;
    // reading columns from rows does, as tested above.
    if (fromParams && !s.Prepared())
        throw Exception(QStringLiteral("Solo se puede crear una tabla en memoria para los "
                                       "parametros de un dataset si este está preparado"));
    return s;
}

QString TypeText(TFieldType type, int size, int precision) {
    return QStringLiteral("%1(%2,%3)").arg(FieldTypeName(type)).arg(size).arg(precision);
}

// Goes by the name alone, ignoring ASCII case. "Fecha_Alta" and "fec_baja" match by a part of the
// name, while DESDE and HASTA must be the whole name, so "DESDE_KM" does not match.
bool IsDateName(const QString& name) {
    const QString upper = UpperCaseAscii(name);
    return upper.contains(QLatin1String("FECHA")) || upper.contains(QLatin1String("FEC_")) ||
           upper == QLatin1String("DESDE") || upper == QLatin1String("HASTA");
}

// The memory type of a column typed from the source. Large integers keep their 64 bits
// and Booleans stay Booleans.
MemoryType Reduce(const QString& name, MemoryType t) {
    switch (t.type) {
    case ftSmallint:
    case ftInteger:
        return {ftInteger, 0, 0};
    case ftLargeint:
    case ftBoolean:
        return {t.type, 0, 0};
    // Blob kinds keep the size and precision they came with, unlike the numeric and date cases,
    // which reset both to 0.
    case ftBlob:
    case ftMemo:
    case ftGraphic:
        return t;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return {ftFloat, 0, 0};
    case ftDate:
    case ftTime:
    case ftDateTime:
        return {ftDateTime, 0, 0};
    default:
        break;
    }
    // Strings and unknown types reach this test. A text column FECHA_ALTA therefore becomes a
    // date-time, whereas an integer column of that name has already returned as ftInteger.
    if (IsDateName(name)) {
        Trace(tlTrace, QStringLiteral("...cambiar tipo a ftDateTime por el nombre del campo..."));
        return {ftDateTime, 0, 0};
    }
    // A size below 1 would give a string field no room, so 80 stands in; an extra field with no
    // type and no date-like name ends up as ftString of 80.
    return {ftString, t.size < 1 ? 80 : t.size, t.precision};
}

// The type the source gives the column, traced, then reduced.
MemoryType TypeFromColumn(const SourceColumn& c) {
    // Indexed by Kind, where Param is 0 and Field is 1. Var and Unknown take the earlier branches,
    // so a reordered enum must keep these two first.
    static const QString kinds[] = {QStringLiteral("Param"), QStringLiteral("Field")};
    MemoryType source{c.type, c.size, c.precision};
    QString from;
    if (c.kind == SourceColumn::Var) {
        // VarColumn leaves the type and size at their defaults, so they are worked out here from
        // the descriptor.
        source.type = SQLTypeToFieldType(c.var->sqltype, c.var->sqlsubtype, c.var->sqllen,
                                         c.var->sqlscale, source.size, source.precision);
        from = QStringLiteral("XSQLVAR %1 %2/%3(%4,%5)")
                   .arg(c.name)
                   .arg(c.var->sqltype & ~1)
                   .arg(c.var->sqlsubtype)
                   .arg(c.var->sqllen)
                   .arg(c.var->sqlscale);
    } else if (c.kind == SourceColumn::Unknown) {
        source = {ftUnknown, 0, 0};
        from = QStringLiteral("UNKNOWN ") + c.name;
    } else {
        from = kinds[c.kind] + QLatin1Char(' ') + c.name + QLatin1Char(' ') +
               TypeText(c.type, c.size, c.precision);
    }
    const MemoryType t = Reduce(c.name, source);
    Trace(tlTrace, from + QStringLiteral(" -> ") + TypeText(t.type, t.size, t.precision));
    return t;
}

// The dictionary entry's catalogue type, CHAR with a fixed length; unknown when the entry
// has none.
MemoryType TypeFromEntry(const TCampo& entry) {
    MemoryType t;
    t.type = RDBTypeToFieldType(entry.RDBFieldType, entry.RDBFieldSubType, entry.RDBFieldLength,
                                entry.RDBFieldScale, t.size, t.precision);
    t.fixed = entry.RDBFieldType == blr_text;
    return t;
}

// The entry's catalogue type wins and is used without passing through Reduce. With no entry, or
// one whose type is unknown, the whole MemoryType is replaced by the source's reduced one, which
// also clears the fixed flag.
void AddDefinition(TFieldDefs& defs, const SourceColumn& c, const TCampo* entry) {
    MemoryType t = entry ? TypeFromEntry(*entry) : MemoryType{ftUnknown};
    if (t.type == ftUnknown)
        t = TypeFromColumn(c);
    TFieldDef* def = defs.Add(c.name, t.type, t.size);
    def->SetPrecision(t.precision);
    if (t.fixed)
        def->SetAttributes(def->Attributes() | faFixed);
}

SourceColumn VarColumn(TIBSQLVAR* var) {
    SourceColumn c;
    c.kind = SourceColumn::Var;
    c.name = var->Name();
    c.var = var->GetXSQLVAR();
    // Captures the variable's pointer and reads it when called, so one closure serves row after
    // row as the statement advances.
    c.value = [var] { return var->IsNull() ? Null() : var->AsVariant(); };
    return c;
}

void AddVars(std::vector<SourceColumn>& columns, TIBSQLDA* area) {
    for (int i = 0; i < area->Count(); ++i)
        columns.push_back(VarColumn(area->Vars(i)));
}

std::vector<SourceColumn> Columns(const Source& s, bool fromParams) {
    std::vector<SourceColumn> columns;
    // A query describes its parameters through TParam objects. Statements and the other datasets
    // keep them in a descriptor area, which AddVars reads the same way as a row.
    if (fromParams && s.query) {
        TParams* params = s.query->Params();
        for (int i = 0; i < params->Count(); ++i) {
            TParam* p = params->Items(i);
            columns.push_back({SourceColumn::Param, p->Name(), p->DataType(), p->Size(),
                               p->Precision(), nullptr, [p] { return p->Value(); }});
        }
    } else if (fromParams) {
        AddVars(columns, s.statement ? s.statement->Params() : s.dataSet->Params());
    } else if (s.statement) {
        AddVars(columns, s.statement->Current());
    } else {
        for (TField* f : s.dataSet->Fields()) {
            SourceColumn c{SourceColumn::Field,
                           f->FieldName(),
                           f->DataType(),
                           f->Size(),
                           VarToInt(GetPropValue(f, QStringLiteral("Precision"))),
                           nullptr,
                           [f] { return f->IsNull() ? Null() : f->Value(); }};
            columns.push_back(std::move(c));
        }
    }
    return columns;
}

// One column per extra field. An entry that names a source column describes that column (its
// label, its default) and adds no second field of that name: a twin typed as text, since the
// entry has no catalogue type, would stand beside the column's own.
void AddExtraColumns(std::vector<SourceColumn>& columns, const TDicInterno* extraFields) {
    for (int i = 0; extraFields && i < extraFields->Count(); ++i) {
        const QString name = extraFields->GetCampo(i)->Campo();
        // The search covers the columns added by this loop too, so two extra entries named "Total"
        // and "TOTAL" give a single column.
        if (std::none_of(columns.begin(), columns.end(), [&](const SourceColumn& c) {
                return c.name.compare(name, Qt::CaseInsensitive) == 0;
            }))
            columns.push_back({SourceColumn::Unknown, name, ftUnknown, 0, 0, nullptr, {}});
    }
}

// The table's dictionary: the source's, then the extra fields.
TDicInterno* FillDictionary(TVexMemoryTable* table, TDicInterno* sourceDic, TDicInterno* extra) {
    // The table's own dictionary is reused when it has one, so the pointer returned here is also
    // the one the table holds.
    TDicInterno* dic = table->DicInterno();
    if (!dic) {
        dic = new TDicInterno;
        table->SetDicInterno(dic);
    }
    dic->Reset();
    if (sourceDic) {
        dic->Assign(sourceDic);
        for (int i = 0; extra && i < extra->Count(); ++i)
            dic->Add()->Assign(extra->GetCampo(i));
    } else {
        // The caller comes here with at least one dictionary, so without a source dictionary extra
        // is not null.
        dic->Assign(extra);
    }
    table->SetDicLeido(true);
    return dic;
}

// Writes one record per call to Write. The constructor looks the fields up once by name, so it
// must run after the table is opened, and the field pointers it keeps must stay valid until the
// last Write.
class RowWriter {
public:
    RowWriter(TVexMemoryTable* table, const std::vector<SourceColumn>& columns, TDicInterno* extra)
        : table_(table) {
        // Columns that came from extra fields have no closure and get no target; they are filled
        // by a default below or left as the new record has them.
        for (const SourceColumn& c : columns)
            if (c.value)
                targets_.push_back({table->FieldByName(c.name), c.value});
        for (int i = 0; extra && i < extra->Count(); ++i) {
            const TCampo* campo = extra->GetCampo(i);
            // An unassigned default is skipped rather than written over the field.
            if (!VarIsEmpty(campo->ValorDefecto()))
                defaults_.push_back({table->FieldByName(campo->Campo()), campo->ValorDefecto()});
        }
    }

    void Write(bool insert) {
        if (insert)
            table_->Insert();
        else
            table_->Append();
        for (const Target& t : targets_)
            t.field->SetValue(t.value());
        // Defaults follow the copied values, so where an extra entry names a source column its
        // default replaces the value just copied.
        for (const Default& d : defaults_)
            d.field->SetValue(d.value);
        table_->Post();
    }

private:
    struct Target {
        TField* field;
        std::function<QVariant()> value;
    };
    struct Default {
        TField* field;
        QVariant value;
    };
    TVexMemoryTable* table_;
    std::vector<Target> targets_;
    std::vector<Default> defaults_;
};

void CopyStatement(TIBSQL* statement, RowWriter& writer) {
    // RecordCount counts the rows fetched so far. At 1 and before the end, the statement still
    // stands on its first row and can be copied from there. In another position, say 3 rows in,
    // earlier rows cannot be reached again because the cursor runs forward, so the statement is
    // executed anew.
    if (statement->RecordCount() != 1 || statement->Eof()) {
        statement->Close();
        statement->ExecQuery();
    }
    // A count of 0 means the first row has not been fetched yet. A result without rows then leaves
    // the loop nothing to copy.
    if (statement->RecordCount() == 0)
        statement->Next();
    for (; !statement->Eof(); statement->Next())
        writer.Write(false);
}

void CopyDataSet(TIBCustomDataSet* ds, RowWriter& writer) {
    // The copy moves the dataset's cursor, so its place is remembered first and linked controls
    // are held still meanwhile. Both ways out call EnableControls, because each DisableControls
    // needs its match.
    const TBookmark mark = ds->GetBookmark();
    ds->DisableControls();
    try {
        for (ds->First(); !ds->Eof(); ds->Next())
            writer.Write(false);
        // Without a usable bookmark, for instance from an empty dataset, the cursor stays where
        // the loop left it, at the end.
        if (!mark.isEmpty() && ds->BookmarkValid(mark))
            ds->GotoBookmark(mark);
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

} // namespace

void CrearMemTabFromDataset(TVexMemoryTable* table, QObject* source, bool fromParams, bool copyData,
                            TDicInterno* extraFields) {
    Trace(tlTrace, QStringLiteral("CrearMemTabFromDataset..."));
    const Source s = CheckSource(source, fromParams);
    table->Close();
    // Fields that survive the closing and clearing would not correspond to the definitions about
    // to be built, so the call stops instead of mixing the two.
    if (table->FieldDefs().Count() > 0) {
        table->FieldDefs().Clear();
        if (table->FieldCount() > 0)
            throw Exception(
                QStringLiteral("Existen campos a pesar de haber borrado las definiciones"));
    }
    // CheckSource lets an inactive dataset through when the columns come from parameters;
    // LeeDicInterno runs for it before its dictionary is taken below.
    if (s.dataSet && !s.dataSet->Active())
        LeeDicInterno(s.dataSet, false);
    auto* sourceDic = s.dataSet ? qobject_cast<TDicInterno*>(s.dataSet->DicInterno()) : nullptr;
    TDicInterno* dic = nullptr;
    if (sourceDic || extraFields)
        dic = FillDictionary(table, sourceDic, extraFields);

    std::vector<SourceColumn> columns = Columns(s, fromParams);
    AddExtraColumns(columns, extraFields);
    // With neither a source dictionary nor extra fields dic is null, and the types come from the
    // source alone.
    for (const SourceColumn& c : columns)
        AddDefinition(table->FieldDefs(), c, dic ? dic->FindCampo(c.name) : nullptr);

    if (copyData) {
        table->Open();
        RowWriter writer(table, columns, extraFields);
        // Parameters hold one set of values and have no cursor to walk, so they make exactly one
        // record.
        if (fromParams)
            writer.Write(true);
        else if (s.statement)
            CopyStatement(s.statement, writer);
        else
            CopyDataSet(s.dataSet, writer);
    }
    Trace(tlTrace, QStringLiteral("...CrearMemTabFromDataset"));
}
