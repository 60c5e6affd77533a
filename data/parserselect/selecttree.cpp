/*
 * Turns a parsed SELECT into flat lists of its columns, tables and procedure parameters.
 * TSelectExpr answers a demand through its TQuerySpec, which walks the select list and finds the
 * FROM entry behind a column; TTablePrimary expands an entry into columns from its derived table,
 * a matching WITH item or the catalogue. Expansion can recurse, as derived tables and WITH items
 * hold a TSelectExpr of their own. Catalogue reads share the one query of the user data, so the
 * tree must not be resolved after that object is gone.
 */
#include "data/parserselect/selecttree.h"

#include "base/exception.h"
#include "base/trace.h"
#include "base/vexutilsbase/texthelpers.h"
#include "fbaccess/IBQuery.h"

#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <functional>
#include <typeinfo>

namespace {

// Relaxed order is enough: the flag stands alone and no other data is published through it.
std::atomic<bool> traceOn{false};

bool Tracing() {
    return traceOn.load(std::memory_order_relaxed) && TraceEnabled(tlTrace);
}

// The caller builds the line even when tracing is off, so this suits fixed texts; code that
// formats arguments tests Tracing() first.
void TraceStep(const QString& line) {
    if (Tracing())
        Trace(tlTrace, line);
}

[[noreturn]] void Fail(const QString& message) {
    throw Exception(message);
}

// The class name of a node as its messages show it.
QString ClassNameOf(const TParserBaseObject* node) {
    // Dereferencing gives the node's run-time class rather than TParserBaseObject. typeid throws
    // std::bad_typeid for a null pointer, so callers pass a node they have already checked.
    const char* mangled = typeid(*node).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the mangled name when demangling fails. The text is copied before the free
    // below, because __cxa_demangle returns a malloc buffer that the caller owns.
    const QString name = QString::fromLatin1(status == 0 && plain ? plain : mangled);
    std::free(plain);
    return name;
}

// The value as a T; null stays null, any other class raises the message.
template <class T> T* Typed(TParserBaseObject* value, const char* message) {
    if (!value)
        return nullptr;
    auto* typed = dynamic_cast<T*>(value);
    if (!typed)
        Fail(QString::fromLatin1(message));
    return typed;
}

// An absent token and one with empty text both give an empty string, which later code reads as "no
// name"; in a TColumnName an empty column means a star.
QString NameOf(TParserBaseObject* value, const char* message) {
    const TParserVar* var = Typed<TParserVar>(value, message);
    return var ? var->Value() : QString();
}

// Fills a descriptor list once; a failure empties it so that the next demand starts
// afresh instead of appending to what the failed run left.
void ComputeOnce(bool& computed, const std::function<void()>& clear,
                 const std::function<void()>& compute) {
    if (computed)
        return;
    try {
        compute();
    } catch (...) {
        // Drops what was appended before the failure. If the third of five select items raises,
        // the first two would otherwise be in the list twice after a retry.
        clear();
        throw;
    }
    // Set only once compute has returned, so a raise leaves the next call to try again. An empty
    // result counts as computed too.
    computed = true;
}

// With 3 items, indexes 0 to 2 give an item, while -1 and 3 give null without reaching Items.
template <class T> T* ItemOrNull(TObjectList<T>& list, int index) {
    return index >= 0 && index < list.Count() ? list.Items(index) : nullptr;
}

// Chooses whether FromEntry's message carries the position: Shown gives "fromList item 2 is of
// type ...", Hidden gives "fromList item is of type ...".
enum class ItemIndex { Shown, Hidden };

// The FROM entry at the index (null stays null); another class raises "<where>: fromList
// item [index] is of type <class>".
TTablePrimary* FromEntry(TParserObjectList* fromList, int index, const char* where,
                         ItemIndex shown = ItemIndex::Shown) {
    TParserBaseObject* entry = fromList->Items(index);
    if (!entry)
        return nullptr;
    auto* table = dynamic_cast<TTablePrimary*>(entry);
    if (!table)
        Fail(QString::fromLatin1(where) + QStringLiteral(": fromList item ") +
             (shown == ItemIndex::Shown ? QString::number(index) + u' ' : QString()) +
             QStringLiteral("is of type ") + ClassNameOf(entry));
    return table;
}

// Runs in TTablePrimary's base initialiser, so absent user data raises before any member of the
// node is built.
TIBQuery* QueryOf(TSelectParserUserData* userData) {
    if (!userData)
        Fail(QStringLiteral("TTablePrimary.Create: aIBDBObject is not assigned or is of wrong "
                            "type"));
    return userData->Query();
}

// Catalogue statements. Packaged procedures are left out: their names may repeat a
// procedure's own.
const QString kFieldsSql =
    QStringLiteral("select RDB$FIELD_NAME, RDB$FIELD_POSITION from RDB$RELATION_FIELDS where "
                   "RDB$RELATION_NAME = :tableName UNION ALL select RDB$PARAMETER_NAME as "
                   "RDB$FIELD_NAME, RDB$PARAMETER_NUMBER from RDB$PROCEDURE_PARAMETERS where "
                   "RDB$PROCEDURE_NAME = :procName and RDB$PARAMETER_TYPE = 1 and "
                   "RDB$PACKAGE_NAME IS NULL order by 2 ");
// Parameter type 0 selects the inputs, where the statement above takes 1, the outputs. The
// parameter is spelled tableName although it receives a procedure name, and GetProcParams must
// pass that same spelling.
const QString kProcParamsSql =
    QStringLiteral("select RDB$PARAMETER_NAME from RDB$PROCEDURE_PARAMETERS where "
                   "RDB$PROCEDURE_NAME = :tableName and RDB$PARAMETER_TYPE = 0 and "
                   "RDB$PACKAGE_NAME IS NULL order by RDB$PARAMETER_NUMBER ");

} // namespace

// Stands between two unnamed namespaces because the header declares it for use elsewhere, while
// the constant itself stays local.
const QString& SelectCatalogueFieldsSql() {
    return kFieldsSql;
}

namespace {

// Runs a catalogue statement with every named parameter set to the name and hands each
// row's first column, trimmed, to the callback. The statement stays prepared for the next
// call; the query is closed however the call ends.
void ForEachCatalogueName(TIBQuery* query, const QString& sql, const QStringList& params,
                          const QString& name, const std::function<void(const QString&)>& row) {
    TStringList* lines = query->SQL();
    // The text is replaced only when the query holds another statement, so the columns of several
    // tables in a row run on one prepared statement with new parameter values. The test counts on
    // each statement being a single line; a text with line breaks would not match its first line
    // and would be set again on every call.
    if (lines->Count() != 1 || lines->Strings(0) != sql)
        lines->SetText(sql);
    if (!query->Prepared())
        query->Prepare();
    // One name goes into all parameters: the fields statement searches relations and procedures
    // together, so :tableName and :procName both stand for the name being looked up.
    for (const QString& param : params)
        query->ParamByName(param)->SetAsString(name);
    // Declared before Open, so a failing Open, a failing callback and a normal end all pass
    // through Close. The catch is needed because an exception that leaves a destructor ends the
    // program.
    struct Closer {
        TIBQuery* query;
        ~Closer() {
            try {
                query->Close();
            } catch (...) {
                // the error that ended the read is the one to report
            }
        }
    } closer{query};
    query->Open();
    TField* field = query->Fields()[0];
    // The query is still open while row runs, so a callback must not start another catalogue read
    // on it. Trimming matters because the catalogue pads names with blanks, and padded names would
    // not equal those from the statement.
    for (; !query->Eof(); query->Next())
        row(TrimText(field->AsString()));
}

} // namespace

void SetSelectParserTrace(bool on) {
    traceOn.store(on, std::memory_order_relaxed);
}

bool SelectParserTrace() {
    return traceOn.load(std::memory_order_relaxed);
}

TSelectParserUserData::TSelectParserUserData() : query_(std::make_unique<TIBQuery>()) {}

// Defaulted here, where IBQuery.h is included, because unique_ptr needs the complete TIBQuery to
// delete it.
TSelectParserUserData::~TSelectParserUserData() = default;

// --- TSelectExpr

TSelectExpr::TSelectExpr(TParserObjectKey key, TParserBaseObject* aWithList,
                         TParserBaseObject* aQuerySpec)
    : TParserBaseObject(key),
      withList_(Typed<TParserObjectList>(aWithList, "TSelectExpr.Create: aWithList wrong type")),
      querySpec_(Typed<TQuerySpec>(aQuerySpec, "TSelectExpr.Create: aQuerySpec wrong type")) {}

// The list is computed before it is counted, so the first call may read the catalogue and raise;
// once that has succeeded, later calls only return the count.
int TSelectExpr::SelectedFieldCount() {
    ComputeSelectedFields();
    return selectedFields_.Count();
}

TVexorFieldDesc* TSelectExpr::GetSelectedField(int index) {
    ComputeSelectedFields();
    return ItemOrNull(selectedFields_, index);
}

int TSelectExpr::SelectedTableCount() {
    ComputeSelectedTables();
    return selectedTables_.Count();
}

TVexorTableDesc* TSelectExpr::GetSelectedTable(int index) {
    ComputeSelectedTables();
    return ItemOrNull(selectedTables_, index);
}

int TSelectExpr::ProcParamCount() {
    ComputeProcParams();
    return procParams_.Count();
}

TVexorFieldDesc* TSelectExpr::GetProcParam(int index) {
    ComputeProcParams();
    return ItemOrNull(procParams_, index);
}

void TSelectExpr::ComputeSelectedFields() {
    ComputeOnce(
        selectedFieldsComputed_, [this] { selectedFields_.Clear(); },
        [this] {
            // Without a query block the list stays empty and counts as computed. The expression's
            // own WITH list goes along so that names in its FROM list can match the items.
            if (querySpec_)
                querySpec_->AddSelectedFields(selectedFields_, withList_);
        });
}

// Lists the FROM entries of this block only. It does not go down into derived tables or WITH items
// and needs no catalogue read.
void TSelectExpr::ComputeSelectedTables() {
    ComputeOnce(
        selectedTablesComputed_, [this] { selectedTables_.Clear(); },
        [this] {
            TParserObjectList* fromList = querySpec_ ? querySpec_->FromList() : nullptr;
            for (int i = 0; fromList && i < fromList->Count(); ++i) {
                const TTablePrimary* entry =
                    FromEntry(fromList, i, "TSelectExpr.ComputeSelectedTables");
                // Skipped entries leave no gap: if entry 1 of three is null, selected table 1 is
                // FROM entry 2.
                if (!entry)
                    continue;
                auto* table = new TVexorTableDesc;
                selectedTables_.Add(table);
                table->TableName = entry->TableName();
                table->CorrelationName = entry->CorrelationName();
            }
        });
}

// Parameters of several procedures follow one another in FROM order. The result of GetProcParams
// can be ignored, since an entry without arguments simply adds nothing.
void TSelectExpr::ComputeProcParams() {
    ComputeOnce(
        procParamsComputed_, [this] { procParams_.Clear(); },
        [this] {
            TParserObjectList* fromList = querySpec_ ? querySpec_->FromList() : nullptr;
            for (int i = 0; fromList && i < fromList->Count(); ++i) {
                TTablePrimary* entry = FromEntry(fromList, i, "TSelectExpr.ComputeSelectedTables");
                if (entry)
                    entry->GetProcParams(procParams_);
            }
        });
}

// --- TWithItem, TQuerySpec, TSelectItem, TColumnName, TVariable: construction

TWithItem::TWithItem(TParserObjectKey key, TParserBaseObject* aAliasName,
                     TParserBaseObject* aDerivedColumnList, TParserBaseObject* aSelectExpr)
    : TParserBaseObject(key),
      aliasName_(NameOf(aAliasName, "TWithItem.Create: aAliasName is of wrong type")),
      derivedColumnList_(Typed<TParserObjectList>(
          aDerivedColumnList, "TWithItem.Create: aDerivedColumnList is of wrong type")),
      selectExpr_(
          Typed<TSelectExpr>(aSelectExpr, "TWithItem.Create: aSelectExpr is of wrong type")) {}

TQuerySpec::TQuerySpec(TParserObjectKey key, TParserBaseObject* aSelectList,
                       TParserBaseObject* aFromList)
    : TParserBaseObject(key), selectList_(Typed<TParserObjectList>(
                                  aSelectList, "TQuerySpec.Create: aSelectList is of wrong type")),
      fromList_(
          Typed<TParserObjectList>(aFromList, "TQuerySpec.Create: aFromList is of wrong type")) {}

// A value of another class is no error here, unlike the parts checked through Typed: anything but
// a column reference leaves column_ null, and AddSelectItem then describes the item by its alias
// alone.
TSelectItem::TSelectItem(TParserObjectKey key, TParserBaseObject* aValue,
                         TParserBaseObject* aAliasName)
    : TParserBaseObject(key), column_(dynamic_cast<TColumnName*>(aValue)),
      aliasName_(NameOf(aAliasName, "TSelectItem.Create: aAliasName is of wrong type")) {}

TColumnName::TColumnName(TParserObjectKey key, TParserBaseObject* aAliasTableName,
                         TParserBaseObject* aColumnName)
    : TParserBaseObject(key),
      aliasTableName_(
          NameOf(aAliasTableName, "TColumnName.Create: aAliasTableName is of wrong type")),
      columnName_(NameOf(aColumnName, "TColumnName.Create: aColumnName is of wrong type")) {}

TVariable::TVariable(TParserObjectKey key, TParserBaseObject* aVariableName)
    : TParserBaseObject(key),
      variableName_(NameOf(aVariableName, "TVariable.Create: aVariableName is of wrong type")) {}

// --- TQuerySpec: resolution

void TQuerySpec::AddSelectedFields(TVexorFieldDescList& aFields, TParserObjectList* aWithList) {
    TraceStep(QStringLiteral("TQuerySpec.AddSelectedFields: Start..."));
    // Only a null list means a star. A list that exists but has no items adds nothing.
    if (selectList_) {
        TraceStep(QStringLiteral("TQuerySpec.AddSelectedFields: ...working on a selectList..."));
        for (int i = 0; i < selectList_->Count(); ++i)
            AddSelectItem(aFields, aWithList, i);
        return;
    }
    TraceStep(QStringLiteral("TQuerySpec.AddSelectedFields: ...no selectList (select * from "
                             "...)..."));
    if (!fromList_)
        Fail(QStringLiteral("TQuerySpec.AddSelectedFields: fromList is empty"));
    // Columns come out in FROM order: for "select * from A, B" all columns of A precede those of
    // B.
    for (int i = 0; i < fromList_->Count(); ++i) {
        TTablePrimary* entry =
            FromEntry(fromList_, i, "TQuerySpec.AddSelectedFields", ItemIndex::Hidden);
        // A null entry raises here although the lookups skip it, since leaving it out would drop
        // its columns and shift the positions of those after it.
        if (!entry)
            Fail(QStringLiteral("TQuerySpec.AddSelectedFields: fromList item is empty"));
        entry->GetFullSelectFields(aFields, aWithList);
    }
}

// Sorts an item into three cases: no column reference, a named column, or an empty column name,
// which means "qualifier.*". The first two add one descriptor, the last as many as the entry has
// columns. With two columns in A, the list "A.*, B.X, F(Y)" gives 2 + 1 + 1 = 4 descriptors.
void TQuerySpec::AddSelectItem(TVexorFieldDescList& aFields, TParserObjectList* aWithList,
                               int index) {
    const auto step = [index](const char* kind) {
        if (Tracing())
            Trace(tlTrace,
                  QStringLiteral("TQuerySpec.AddSelectedFields: ...selectItem %1").arg(index) +
                      QLatin1String(kind));
    };
    TParserBaseObject* value = selectList_->Items(index);
    if (!value)
        Fail(QStringLiteral("TQuerySpec.AddSelectedFields: item %1 of selectList is not assigned")
                 .arg(index));
    const auto* item = dynamic_cast<TSelectItem*>(value);
    if (!item)
        Fail(QStringLiteral("TQuerySpec.AddSelectedFields: selectList item is of type ") +
             ClassNameOf(value));
    const TColumnName* column = item->Column();
    if (!column) {
        step(" is anything else than a fieldName (eg. UDF)...");
        // No column to name it: its alias, when it has one, is the dataset's field.
        auto* field = new TVexorFieldDesc;
        field->ColumnAlias = item->AliasName();
        aFields.Add(field);
        return;
    }
    if (!column->ColumnName().isEmpty()) {
        step(" is a normal fieldName ...");
        // Put into the list before GetTableForField runs, because that call can raise; the
        // descriptor is then dropped with the rest of the list instead of being lost.
        auto* field = new TVexorFieldDesc;
        aFields.Add(field);
        field->ColumnName = column->ColumnName();
        field->ColumnAlias = item->AliasName();
        // Writes straight into the descriptor. If no FROM entry fits, both names stay empty and
        // the column is still delivered.
        GetTableForField(column->ColumnName(), column->AliasTableName(), aWithList,
                         field->TableName, field->CorrelationName);
        return;
    }
    step(" is of type a.* ...");
    // With both names empty there is nothing to search for. A bare star is expressed by a null
    // select list, not by an item.
    if (column->AliasTableName().isEmpty())
        Fail(QStringLiteral("TQuerySpec.AddSelectedFields: selectItem of type a.* but without "
                            "aliasTableName given"));
    AddQualifiedStar(aFields, aWithList, column->AliasTableName());
}

// The qualifier may be a table name or a correlation name, and the first entry that fits is the
// only one expanded. With "from EMP E, EMP F", F passes over entry 0 and expands entry 1, while
// EMP expands entry 0 alone.
void TQuerySpec::AddQualifiedStar(TVexorFieldDescList& aFields, TParserObjectList* aWithList,
                                  const QString& qualifier) {
    for (int i = 0; fromList_ && i < fromList_->Count(); ++i) {
        TTablePrimary* entry =
            FromEntry(fromList_, i, "TQuerySpec.AddSelectedFields", ItemIndex::Hidden);
        // QString equality is case-sensitive, so the names must already agree in case when they
        // get here.
        if (entry && (entry->TableName() == qualifier || entry->CorrelationName() == qualifier)) {
            entry->GetFullSelectFields(aFields, aWithList);
            return;
        }
    }
    // An unmatched qualifier raises here, whereas GetTableForField leaves its outputs empty:
    // without the entry, not even the number of columns is known.
    Fail(QStringLiteral("TQuerySpec.AddSelectedFields: selectItem of type a.* but without "
                        "corresponding entry in fromList"));
}

// Uses the cheapest way that applies. A qualifier is matched against the names in the FROM list, a
// lone entry is taken without checking that it has the column, and only an unqualified name with
// several entries needs their column lists, which may mean catalogue reads.
void TQuerySpec::GetTableForField(const QString& aFieldName, const QString& aAliasTableName,
                                  TParserObjectList* aWithList, QString& aOutTableName,
                                  QString& aOutAliasTableName) {
    if (Tracing())
        Trace(tlTrace, QStringLiteral("TQuerySpec.GetTableForField: Start... (aFieldName: %1; "
                                      "aAliasTableName: %2)")
                           .arg(aFieldName, aAliasTableName));
    aOutTableName.clear();
    aOutAliasTableName.clear();
    if (aFieldName.isEmpty()) {
        TraceStep(QStringLiteral("TQuerySpec.GetTableForField: ...end (afieldName empty)"));
        return;
    }
    if (!fromList_)
        Fail(QStringLiteral("TQuerySpec.GetTableForField: fromList is empty"));
    if (!aAliasTableName.isEmpty()) {
        for (int i = 0; i < fromList_->Count(); ++i) {
            const TTablePrimary* entry = FromEntry(fromList_, i, "TQuerySpec.GetTableForField");
            if (entry && (entry->TableName() == aAliasTableName ||
                          entry->CorrelationName() == aAliasTableName)) {
                // Both names come from the entry, not from the qualifier: with "from EMP E",
                // E.NAME and EMP.NAME both give EMP and E.
                aOutTableName = entry->TableName();
                aOutAliasTableName = entry->CorrelationName();
                break;
            }
        }
    } else if (fromList_->Count() == 1) {
        if (const TTablePrimary* entry = FromEntry(fromList_, 0, "TQuerySpec.GetTableForField")) {
            aOutTableName = entry->TableName();
            aOutAliasTableName = entry->CorrelationName();
        }
    } else {
        // An empty FROM list also ends up here; the search then has nothing to walk and both
        // outputs stay empty.
        FindByFullColumns(aFieldName, aWithList, aOutTableName, aOutAliasTableName);
    }
    if (Tracing())
        Trace(tlTrace, QStringLiteral("TQuerySpec.GetTableForField: ...end (aOutTableName: %1; "
                                      "aOutAliasTableName: %2)")
                           .arg(aOutTableName, aOutAliasTableName));
}

// The first FROM entry, in order, whose full column list has the column.
void TQuerySpec::FindByFullColumns(const QString& aFieldName, TParserObjectList* aWithList,
                                   QString& aOutTableName, QString& aOutAliasTableName) {
    for (int i = 0; i < fromList_->Count(); ++i) {
        TTablePrimary* entry = FromEntry(fromList_, i, "TQuerySpec.GetTableForField");
        if (!entry)
            continue;
        // Lists are built only as the search reaches them, so a match in entry 0 spares the
        // expansion of entry 1. If both have a column ID, entry 0 is reported and the ambiguity
        // raises nothing.
        const TVexorFieldDescList& columns = FullColumns(i, entry, aWithList);
        for (int c = 0; c < columns.Count(); ++c) {
            const TVexorFieldDesc* column = columns.Items(c);
            if (column->ColumnName == aFieldName) {
                // Taken from the column's descriptor. For a derived table the table name is empty
                // there, and the correlation name alone tells where the column comes from.
                aOutTableName = column->TableName;
                aOutAliasTableName = column->CorrelationName;
                return;
            }
        }
    }
}

const TVexorFieldDescList& TQuerySpec::FullColumns(int index, TTablePrimary* entry,
                                                   TParserObjectList* aWithList) {
    // There is one slot per FROM entry, valid for one with-list, which is compared by pointer. The
    // size test covers the first call with a null with-list: that equals the initial
    // fullColumnsWith_, and without the test the index below would run past an empty vector.
    if (aWithList != fullColumnsWith_ || fullColumns_.size() != size_t(fromList_->Count())) {
        fullColumns_.clear();
        fullColumns_.resize(size_t(fromList_->Count()));
        fullColumnsWith_ = aWithList;
    }
    std::unique_ptr<TVexorFieldDescList>& columns = fullColumns_[size_t(index)];
    if (!columns) {
        auto built = std::make_unique<TVexorFieldDescList>();
        entry->GetFullSelectFields(*built, aWithList);
        columns = std::move(built); // a search that raised keeps nothing
    }
    // Refers into the cache, and a later call with another with-list frees it, so the caller must
    // not keep the reference.
    return *columns;
}

// --- TTablePrimary

TTablePrimary::TTablePrimary(TParserObjectKey key, TSelectParserUserData* aIBDBObject,
                             TParserBaseObject* aSelectExpr, TParserBaseObject* aTableName,
                             TParserBaseObject* aCorrelationName, TParserBaseObject* aColumnList,
                             TParserBaseObject* aProcParamList)
    : TParserIBDBObject(key, QueryOf(aIBDBObject)),
      selectExpr_(
          Typed<TSelectExpr>(aSelectExpr, "TTablePrimary.Create: aSelectExpr is of wrong type")),
      tableName_(NameOf(aTableName, "TTablePrimary.Create: aTableName is of wrong type")),
      correlationName_(
          NameOf(aCorrelationName, "TTablePrimary.Create: aCorrelationName is of wrong type")),
      columnList_(Typed<TParserObjectList>(aColumnList,
                                           "TTablePrimary.Create: aColumnList is of wrong type")),
      procParamList_(Typed<TParserObjectList>(
          aProcParamList, "TTablePrimary.Create: aProcParamList is of wrong type")) {}

// The entry's own expression comes first, then the WITH items in order, then the catalogue. A WITH
// item thus hides a table of the same name: with an item EMP in the list, "from EMP" takes the
// item's columns instead of looking EMP up.
void TTablePrimary::GetFullSelectFields(TVexorFieldDescList& aFields,
                                        TParserObjectList* aWithList) {
    TraceStep(QStringLiteral("TTablePrimary.GetFullSelectFields: Start..."));
    if (tableName_.isEmpty() && !selectExpr_)
        Fail(QStringLiteral("TTablePrimary.GetFullSelectFields: tableName AND selectExpr are "
                            "empty"));
    if (selectExpr_) {
        AddDerivedFields(aFields);
        return;
    }
    TraceStep(QStringLiteral("TTablePrimary.GetFullSelectFields: ...normal case: select ... "
                             "from tableName as correlationName..."));
    for (int i = 0; aWithList && i < aWithList->Count(); ++i) {
        TParserBaseObject* value = aWithList->Items(i);
        if (!value)
            continue;
        const auto* item = dynamic_cast<TWithItem*>(value);
        if (!item)
            Fail(QStringLiteral("TTablePrimary.GetFullSelectFields: item %1 of withList is of "
                                "type ")
                     .arg(i) +
                 ClassNameOf(value));
        if (item->AliasName() == tableName_) {
            AddWithItemFields(aFields, item, i);
            return;
        }
    }
    AddCatalogueFields(aFields);
}

// A derived table: its column list, or else the columns its expression selects.
void TTablePrimary::AddDerivedFields(TVexorFieldDescList& aFields) {
    TraceStep(QStringLiteral("TTablePrimary.GetFullSelectFields: ...subselect case: select ... "
                             "from (selectExpr) correlationName (columnList)..."));
    // An explicit column list renames the columns, so it replaces those of the expression, which
    // is not resolved at all. For "(select X, Y from T) D (A, B)" the fields are A and B.
    if (columnList_) {
        TraceStep(QStringLiteral("TTablePrimary.GetFullSelectFields: ...subselect case: add "
                                 "fields from columnList..."));
        for (int i = 0; i < columnList_->Count(); ++i) {
            TParserBaseObject* value = columnList_->Items(i);
            if (!value)
                Fail(QStringLiteral("TTablePrimary.GetFullSelectFields: item %1 of columnList is "
                                    "empty")
                         .arg(i));
            const auto* column = dynamic_cast<TSelectItem*>(value);
            if (!column)
                Fail(QStringLiteral("TTablePrimary.GetFullSelectFields: item %1 of columnList is "
                                    "of type ")
                         .arg(i) +
                     ClassNameOf(value));
            // The list is made of TSelectItem nodes that carry the name as their alias. The table
            // name is left empty, so the correlation name set by AddField identifies the source.
            AddField(aFields, QString(), column->AliasName());
        }
        return;
    }
    TraceStep(QStringLiteral("TTablePrimary.GetFullSelectFields: ...subselect case: add fields "
                             "from subSelect..."));
    // The first count resolves the inner expression and the later calls use its kept list. Since
    // the index stays below the count, GetSelectedField does not return null here.
    for (int i = 0; i < selectExpr_->SelectedFieldCount(); ++i)
        AddField(aFields, QString(), selectExpr_->GetSelectedField(i)->ColumnName);
}

void TTablePrimary::AddWithItemFields(TVexorFieldDescList& aFields, const TWithItem* item,
                                      int itemIndex) {
    TraceStep(QStringLiteral("TTablePrimary.GetFullSelectFields: ...normal case: add fields "
                             "from CTE..."));
    // As with a derived table, the column list wins over the expression. The fields carry the
    // item's name as their table: for an item C (A) used as "from C Q", the descriptor has table
    // C, correlation name Q and column A.
    if (TParserObjectList* columns = item->DerivedColumnList()) {
        TraceStep(QStringLiteral("TTablePrimary.GetFullSelectFields: ...normal CTE case: add "
                                 "fields from derivedColumnList..."));
        for (int i = 0; i < columns->Count(); ++i) {
            TParserBaseObject* value = columns->Items(i);
            if (!value)
                Fail(QStringLiteral("TTablePrimary.GetFullSelectFields: item %1 of columnList of "
                                    "withList item %2 is empty")
                         .arg(i)
                         .arg(itemIndex));
            const auto* column = dynamic_cast<TSelectItem*>(value);
            if (!column)
                Fail(QStringLiteral("TTablePrimary.GetFullSelectFields: item %1 of "
                                    "derivedColumnList of withList item %2 is of type ")
                         .arg(i)
                         .arg(itemIndex) +
                     ClassNameOf(value));
            AddField(aFields, item->AliasName(), column->AliasName());
        }
        return;
    }
    TSelectExpr* expr = item->SelectExpr();
    // Tested only after the column list, because an item with a column list gets its fields
    // without the expression.
    if (!expr)
        Fail(QStringLiteral("TTablePrimary.GetFullSelectFields: item %1 of withList has no "
                            "selectExpr assigned")
                 .arg(itemIndex));
    TraceStep(QStringLiteral("TTablePrimary.GetFullSelectFields: ...normal CTE case: add fields "
                             "from select expression..."));
    for (int i = 0; i < expr->SelectedFieldCount(); ++i)
        AddField(aFields, item->AliasName(), expr->GetSelectedField(i)->ColumnName);
}

// A table, view or selectable procedure: its columns or output parameters in position
// order; a name the catalogue lacks delivers nothing.
void TTablePrimary::AddCatalogueFields(TVexorFieldDescList& aFields) {
    TraceStep(QStringLiteral("TTablePrimary.GetFullSelectFields: ...normal case: add fields "
                             "from table or procedure name..."));
    // The optional is set even when the read found no rows, so an unknown name is looked up once
    // rather than again for each column searched.
    if (!catalogueColumns_) {
        QStringList columns;
        ForEachCatalogueName(Query(), kFieldsSql,
                             {QStringLiteral("tableName"), QStringLiteral("procName")}, tableName_,
                             [&](const QString& column) { columns << column; });
        // Stored only after the read has ended, so one that raised midway leaves no partial list
        // to be taken for the whole.
        catalogueColumns_ = columns;
    }
    // Of the three sources only the catalogue sets Star; the derived table and WITH branches leave
    // it as the new descriptor had it.
    for (const QString& column : *catalogueColumns_)
        AddField(aFields, tableName_, column)->Star = true;
}

// The returned pointer lets the caller set further members. The descriptor is already in aFields,
// so the caller must not delete it.
TVexorFieldDesc* TTablePrimary::AddField(TVexorFieldDescList& aFields, const QString& table,
                                         const QString& column) const {
    auto* field = new TVexorFieldDesc;
    aFields.Add(field);
    field->TableName = table;
    field->CorrelationName = correlationName_;
    field->ColumnName = column;
    return field;
}

bool TTablePrimary::GetProcParams(TVexorFieldDescList& aParams) {
    // Entries without arguments, plain tables among them, cost no query. A true result means only
    // that the read was made; it may have found no parameters.
    if (!procParamList_ || procParamList_->Count() == 0)
        return false;
    int k = 0;
    ForEachCatalogueName(Query(), kProcParamsSql, {QStringLiteral("tableName")}, tableName_,
                         [&](const QString& parameter) {
                             TVexorFieldDesc* param = AddField(aParams, tableName_, parameter);
                             // Arguments pair with parameters by position, as the rows come in
                             // parameter order. For P(:A, 5) with inputs X, Y and Z, X gets the
                             // output name A, Y gets none because 5 is not a variable, and Z gets
                             // none because k is 2 and there are only two arguments.
                             if (k < procParamList_->Count())
                                 if (auto* var = dynamic_cast<TVariable*>(procParamList_->Items(k)))
                                     param->OutputName = var->VariableName();
                             // Advances for each row, whether or not the argument was a variable;
                             // otherwise later variables would pair with the wrong parameters.
                             ++k;
                         });
    return true;
}
