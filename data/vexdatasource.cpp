/*
 * Turns filter and sort lines into whatever the served dataset understands. A change to a line
 * edits the lists first, then ApplyFiltros or ApplyOrden rebuilds the complete text and picks a
 * route by the dataset's class. The two filter lists are parallel: one index means the same filter
 * in both, with the field name in one and the select column in the other. A twin receives line
 * changes with noApply set, which also keeps it from sending them back. Applying may reopen the
 * dataset, so state changes can re-enter this object while a filter is being set.
 */
#include "data/vexdatasource.h"

#include "base/exception.h"
#include "base/properties.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "base/vexutils/programvars.h"
#include "data/filterflags.h"
#include "data/vexdatasourcetext.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/filterwhere.h"
#include "data/vexdbutils/keyviolation.h"
#include "data/vexibdataset/dataset.h"
#include "data/vexibdataset/dictionary.h"
#include "data/vexibdataset/fields.h"
#include "data/vexibquery.h"
#include "data/vexibtable.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/vexsqlparser/tokens.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

namespace {

const QString kUserPart = QStringLiteral("USR");
constexpr int kWherePart = 0;
constexpr int kOrderByPart = 1;

// Sets the user entry of the select's WHERE or ORDER BY additions; a refusal raises the
// given text and an analyser error its message after the request to report it.
void SetUserPart(TIBCustomDataSet* dataSet, int part, bool replace, const QString& text,
                 const QString& refusal) {
    try {
        if (!dataSet->SetParsedSQLPart(part, kUserPart, replace, text))
            throw Exception(refusal);
    } catch (const EVexParser& e) {
        // This handler takes parser errors and lets the refusal thrown just above pass through
        // unchanged, so the caller can tell a rejected condition from a select that could not be
        // analysed.
        throw Exception(
            QString::fromUtf8("Error al analizar la instrucción. Por favor, notifique Vexor.\r\n") +
            e.Message());
    }
}

bool Editing(const TDataSet* dataSet) {
    return dataSet->State() == dsEdit || dataSet->State() == dsInsert;
}

} // namespace

TVexDataSource::TVexDataSource(QObject* owner)
    : TDataSource(owner), filtroList_(std::make_unique<TStringList>()),
      filtroInternoList_(std::make_unique<TStringList>()),
      ordenList_(std::make_unique<TStringList>()) {}

TVexDataSource::~TVexDataSource() {
    // Unlinking here makes the twin drop its own link back. In a destructor the virtual call runs
    // this class's SetTwin, whatever class was derived from it.
    SetTwin(nullptr);
}

// --- Filters ---

void TVexDataSource::AddFiltro(const QString& fieldName, const QString& condition, bool insensitive,
                               bool noApply) {
    // The twin is called with noApply true, so its own copy of this test fails and the call does
    // not bounce back. A call that arrives with noApply set stays local to this object.
    if (twin_ && !noApply)
        twin_->AddFiltro(fieldName, condition, insensitive, true);
    // The expansion serves to decide whether the line is kept; the list stores the unexpanded
    // condition, so a variable is read again at each apply and follows later changes of its value.
    const QString expanded = ReplaceVariables(condition);
    // Returning here leaves the lists as they were, including an older line for the field. The
    // expanded text "=" is not empty, so without this test it would be stored as a condition.
    if (condition == QLatin1String("=@EMPRESA") && expanded == QLatin1String("="))
        return; // no current company: the filter waits for one
    SetFilterLine(fieldName, condition, !expanded.isEmpty(), FilterFlagObject(insensitive));
    if (!noApply)
        ApplyFiltros();
}

void TVexDataSource::AddFiltroLiteral(const QString& fieldName, const QString& value,
                                      bool noApply) {
    if (twin_ && !noApply)
        twin_->AddFiltroLiteral(fieldName, value, true);
    SetFilterLine(fieldName, value, !value.isEmpty(), FilterLiteralObject());
    if (!noApply)
        ApplyFiltros();
}

// With the value "==A*" the field must equal the text A* itself; with "=A*" the star keeps its
// meaning in the filter notation. The twin is served by whichever method is called from here.
void TVexDataSource::AddFiltroPar(const QString& fieldName, const QString& pairValue,
                                  bool noApply) {
    QString value;
    if (ReadLiteralPairValue(pairValue, value))
        AddFiltroLiteral(fieldName, value, noApply);
    else
        AddFiltro(fieldName, pairValue, false, noApply);
}

// Replaces, adds or (when not kept) removes the field's line in both lists.
void TVexDataSource::SetFilterLine(const QString& fieldName, const QString& condition, bool keep,
                                   QObject* flag) {
    // The column name is worked out when the line is stored, from the dataset served at that
    // moment. A line added before the dataset has its fields keeps the plain field name.
    const QString internal = InternalName(fieldName);
    if (internal.toUpper() != fieldName.toUpper())
        Trace(tlInfo, QStringLiteral("TVexDataSource.AddFiltro: NombreCampo ") + fieldName +
                          QStringLiteral(" se trata internamente como ") + internal);
    // The index found in the first list is used for both, so each branch must change the two lists
    // together. If one gained or lost a line alone, later conditions would be built with another
    // field's column.
    const int line = filtroList_->IndexOfName(fieldName);
    if (line >= 0 && keep) {
        filtroList_->SetStrings(line, fieldName + u'=' + condition);
        filtroInternoList_->SetStrings(line, internal + u'=' + condition);
        filtroList_->SetObjects(line, flag);
        filtroInternoList_->SetObjects(line, flag);
    } else if (line >= 0) {
        filtroList_->Delete(line);
        filtroInternoList_->Delete(line);
    } else if (keep) {
        filtroList_->AddObject(fieldName + u'=' + condition, flag);
        filtroInternoList_->AddObject(internal + u'=' + condition, flag);
    }
}

void TVexDataSource::ClearFiltros(bool noApply) {
    if (!noApply && twin_)
        twin_->ClearFiltros(true);
    filtroList_->Clear();
    filtroInternoList_->Clear();
    if (!noApply)
        ApplyFiltros();
}

void TVexDataSource::GetFiltro(const QString& fieldName, QString& condition) const {
    const int line = filtroList_->IndexOfName(fieldName);
    condition = line < 0 ? QString() : filtroList_->ValueFromIndex(line);
}

// The select column of a field of a Firebird dataset over more than one table; else the
// field name.
QString TVexDataSource::InternalName(const QString& fieldName) const {
    auto* dataSet = qobject_cast<TIBCustomDataSet*>(DataSet());
    TDicInterno* dic = dataSet ? DataSetDictionary(dataSet) : nullptr;
    // With a single table a bare field name cannot be ambiguous, so it needs no table prefix. A
    // name that is not a field of the dataset is also returned as it came.
    if (!dic || dic->SelectedTableCount() <= 1 || !dataSet->FindField(fieldName))
        return fieldName;
    return InternalColumnName(dic->SelectedFields(), fieldName);
}

// Each line's condition in parentheses, joined with " AND ".
QString TVexDataSource::FilterText() const {
    QStringList parts;
    for (int i = 0; i < filtroList_->Count(); ++i) {
        // The parentheses keep an OR inside one condition from reaching into the next: conditions
        // c1 and c2 give "(c1) AND (c2)". A line that yields no condition is left out, so no empty
        // pair of parentheses gets into the text.
        const QString condition = LineCondition(i);
        if (!condition.isEmpty())
            parts << u'(' + condition + u')';
    }
    return parts.join(QStringLiteral(" AND "));
}

// The text comes from the internal list and the marker from the public one, both at the same
// index. The marker decides whether the text is taken as an exact value or read as filter
// notation; the field name goes along with the column to either builder.
QString TVexDataSource::LineCondition(int line) const {
    const QString field = filtroList_->Names(line);
    const QString column = filtroInternoList_->Names(line);
    const QString text = filtroInternoList_->ValueFromIndex(line);
    if (FilterLiteralOf(*filtroList_, line))
        return BuildLiteralWhere(DataSet(), field, column, text);
    return BuildFilterWhere(DataSet(), field, column, text, FilterFlagOf(*filtroList_, line));
}

void TVexDataSource::ApplyFiltros() {
    TDataSet* dataSet = DataSet();
    if (!dataSet)
        return;
    // The text is built before anything is changed, so an error while building it leaves the
    // dataset and its field defaults untouched.
    const QString text = FilterText();
    // Old defaults go first, because a field whose filter line was removed is not visited again by
    // SetFilterDefaults and would keep giving its former value to new records.
    ClearFilterDefaults();
    // The table test must precede the Firebird one: a table dataset that also passes the
    // TIBCustomDataSet cast would otherwise be filtered through its select instead of its own
    // Filter.
    if (qobject_cast<TVexIBTable*>(dataSet))
        ApplyToTable(text);
    else if (qobject_cast<TIBCustomDataSet*>(dataSet))
        ApplyToFirebird(text);
    else
        ApplyToOther(text);
    if (text.isEmpty())
        dataSet->SetFiltered(false);
    // Defaults are set after the dataset has taken the filter, on the fields it has then. An
    // exception on the way skips this step and leaves the fields without defaults.
    SetFilterDefaults();
}

void TVexDataSource::ClearFilterDefaults() {
    TDataSet* dataSet = DataSet();
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        if (auto* field = qobject_cast<TVexIBStringField*>(dataSet->Fields()[i]))
            field->SetValorPorDefecto(QString());
}

// The table puts its Filter into the statements it generates; it is reopened only when it
// was open.
void TVexDataSource::ApplyToTable(const QString& text) {
    auto* table = static_cast<TVexIBTable*>(DataSet());
    const bool wasOpen = table->Active();
    table->Close();
    try {
        // Filtering is switched off while the text changes, so the new text takes effect in one
        // step, when the flag is set again.
        table->SetFiltered(false);
        table->SetFilterText(text);
        if (!text.isEmpty())
            table->SetFiltered(true);
    } catch (...) {
        // A table that was open is opened again before the error goes on, so a refused filter does
        // not leave its user with a closed table.
        if (wasOpen)
            table->Open();
        throw;
    }
    if (wasOpen)
        table->Open();
}

void TVexDataSource::ApplyToFirebird(const QString& text) {
    auto* dataSet = static_cast<TIBCustomDataSet*>(DataSet());
    dataSet->WithControlsDisabled([&] {
        SetUserPart(dataSet, kWherePart, false, text, QStringLiteral("Filtro incorrecto."));
    });
    // The flag falls after the part was accepted: the real conditions have now taken the place of
    // "1=0". If SetUserPart raises, the flag stays set and TerminarAperturaSinFilas still has work
    // to do.
    sinFilas_ = false;
    // Unlike the table route, this opens the dataset even when it was closed before the filter was
    // applied.
    dataSet->Open();
    // This stands outside the block with disabled controls because NotifyDataLinks does nothing
    // while they are disabled.
    NotifyDataLinks();
}

bool TVexDataSource::PrepararAperturaSinFilas() {
    auto* dataSet = qobject_cast<TIBCustomDataSet*>(DataSet());
    // An open dataset already has its fields, and a table takes its filter by another route, so
    // both are declined and the flag is left alone.
    if (!dataSet || dataSet->Active() || qobject_cast<TVexIBTable*>(dataSet))
        return false;
    // "1=0" is false for every row, so the select returns its columns and no data. It uses the
    // same user entry as the filters, which is why the next filter text overwrites it.
    SetUserPart(dataSet, kWherePart, false, QStringLiteral("1=0"),
                QStringLiteral("Filtro incorrecto."));
    sinFilas_ = true;
    return true;
}

void TVexDataSource::TerminarAperturaSinFilas() {
    if (!sinFilas_)
        return;
    sinFilas_ = false;
    auto* dataSet = qobject_cast<TIBCustomDataSet*>(DataSet());
    if (!dataSet)
        return;
    // An open dataset goes through the full apply and is read again. A closed one just gets its
    // WHERE text, perhaps empty, and stays closed.
    if (dataSet->Active())
        ApplyFiltros();
    else
        SetUserPart(dataSet, kWherePart, false, FilterText(), QStringLiteral("Filtro incorrecto."));
}

// A memory table evaluates the lines itself; any other dataset gets the condition in the
// plain form of filter expressions (our engine stores it and interprets none).
void TVexDataSource::ApplyToOther(const QString& text) {
    // With no conditions there is nothing to hand over; ApplyFiltros switches the filtering off
    // after this returns.
    if (text.isEmpty())
        return;
    TDataSet* dataSet = DataSet();
    if (auto* memory = qobject_cast<TVexMemoryTable*>(dataSet))
        memory->SetFiltros(filtroList_.get());
    else
        dataSet->SetFilterText(PlainFilterText(text));
    dataSet->SetFiltered(true);
}

// A new record under an equality filter starts with the filtered value; the last key field
// never takes one (every field when the key is not known).
void TVexDataSource::SetFilterDefaults() {
    TDataSet* dataSet = DataSet();
    const auto* ib = qobject_cast<TIBCustomDataSet*>(dataSet);
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        // Fields of other classes, and fields without a filter line, are passed over and get no
        // default.
        auto* field = qobject_cast<TVexIBStringField*>(dataSet->Fields()[i]);
        const int line = field ? filtroList_->IndexOfName(field->FieldName()) : -1;
        if (line < 0)
            continue;
        // With the key EMPRESA;CODIGO, CODIGO has index 1 and 1 + 1 equals the count 2, so it is
        // skipped; EMPRESA gives 1 and takes its default. A field outside the key has index -1,
        // giving 0, which equals the count just when the key list is empty.
        if (ib && ib->PrimaryKeyFields()->IndexOf(field->FieldName()) + 1 ==
                      ib->PrimaryKeyFields()->Count())
            continue;
        const QString text = filtroList_->ValueFromIndex(line);
        field->SetValorPorDefecto(
            FilterLiteralOf(*filtroList_, line)
                ? LiteralDefaultValue(text)
                : FilterDefaultValue(ReplaceVariables(text), field->Codigo()));
    }
}

// --- Order ---

void TVexDataSource::AddOrden(const QString& fieldName, bool ascending) {
    // The order is fixed when the dataset has a CampoInc, does not fill it by generator and has an
    // insert statement. The check precedes any change to the list, so a refused call leaves the
    // current sort intact.
    if (const auto* vex = qobject_cast<TVexIBDataSet*>(DataSet());
        vex && !vex->CampoInc().isEmpty() && !vex->IncGenerador() &&
        !vex->InsertSQL()->Text().trimmed().isEmpty())
        throw Exception(
            QString::fromUtf8("Esta rejilla tiene una ordenación fija, no se puede cambiar."));
    // A field already in the list is removed whatever direction is asked for. Turning an ascending
    // field into a descending one therefore takes two calls: the first removes it, the second adds
    // it at the end with the new direction.
    const int line = ordenList_->IndexOf(fieldName);
    if (line >= 0)
        ordenList_->Delete(line);
    else
        ordenList_->AddObject(fieldName, FilterFlagObject(ascending));
    ApplyOrden();
}

void TVexDataSource::ClearOrden() {
    ordenList_->Clear();
    ApplyOrden();
}

// As in ApplyFiltros, the table class is tested before the general Firebird one. With no dataset,
// or one of another class, the list is kept and nothing is sorted.
void TVexDataSource::ApplyOrden() {
    TDataSet* dataSet = DataSet();
    if (qobject_cast<TVexIBTable*>(dataSet))
        OrderTable();
    else if (qobject_cast<TIBCustomDataSet*>(dataSet))
        OrderFirebird();
    else if (qobject_cast<TVexMemoryTable*>(dataSet))
        OrderMemoryTable();
}

// The sort goes to the index fields after the exclusion fields; an empty sort gives back
// the table's own index and descending fields.
void TVexDataSource::OrderTable() {
    auto* table = static_cast<TVexIBTable*>(DataSet());
    if (ordenList_->Count() == 0) {
        table->SetOrdenadoPorUsuario(false);
        table->SetIndexFieldNames(QString());
        if (!savedIndexName_.isEmpty())
            table->SetIndexName(savedIndexName_);
        table->SetDescFieldNames(savedDescFieldNames_);
    } else {
        // The descending fields are saved on the change from the table's own order to a user sort.
        // On a second sort they already hold the user's fields, and saving them again would lose
        // the originals.
        if (!table->OrdenadoPorUsuario())
            savedDescFieldNames_ = table->DescFieldNames();
        table->SetOrdenadoPorUsuario(true);
        // An empty index name does not overwrite the saved one, so the name survives further sorts
        // made while the table works by index fields.
        if (!table->IndexName().isEmpty())
            savedIndexName_ = table->IndexName();
        QStringList names, descending;
        for (int i = 0; i < ordenList_->Count(); ++i) {
            names << ordenList_->Strings(i);
            if (!FilterFlagOf(*ordenList_, i))
                descending << ordenList_->Strings(i);
        }
        table->SetDescFieldNames(descending.join(u';'));
        const QString fields = names.join(u';');
        // With EMPRESA excluded and a sort on NOMBRE ascending and FECHA descending, the index
        // fields become "EMPRESA;NOMBRE;FECHA" and the descending fields "FECHA".
        table->SetIndexFieldNames(
            !table->ExcluirCampos().isEmpty() ? table->ExcluirCampos() + u';' + fields : fields);
    }
    if (table->Active())
        table->Refresh();
}

void TVexDataSource::OrderFirebird() {
    auto* dataSet = static_cast<TIBCustomDataSet*>(DataSet());
    QList<QPair<QString, bool>> entries;
    // Column names are looked up at each apply, unlike those of the filters, so the sort follows
    // the select the dataset has now.
    for (int i = 0; i < ordenList_->Count(); ++i)
        entries.append({InternalName(ordenList_->Strings(i)), FilterFlagOf(*ordenList_, i)});
    const QString order = UserOrderBy(entries);
    // An empty sort list gives an empty order text, which both clears the user's ORDER BY entry
    // and takes the mark off the dataset.
    if (auto* vex = qobject_cast<TVexIBDataSet*>(dataSet))
        vex->SetOrdenadoPorUsuario(!order.isEmpty());
    dataSet->WithControlsDisabled([&] {
        SetUserPart(dataSet, kOrderByPart, true, order,
                    QString::fromUtf8("Ordenación incorrecta."));
    });
    dataSet->Open();
}

void TVexDataSource::OrderMemoryTable() {
    // There is no earlier order to go back to here: clearing the sort leaves the rows as they were
    // last arranged.
    if (ordenList_->Count() == 0)
        return;
    QList<bool> ascending;
    // The directions are passed by position, the first flag for the first name, so both must be
    // read from the list in the same order.
    for (int i = 0; i < ordenList_->Count(); ++i)
        ascending << FilterFlagOf(*ordenList_, i);
    static_cast<TVexMemoryTable*>(DataSet())->SortOnFields(ordenList_->ToQStringList().join(u';'),
                                                           ascending, true);
}

// --- Twins ---

void TVexDataSource::SetTwin(TVexDataSource* other) {
    if (other == twin_)
        return;
    if (TVexDataSource* old = twin_) {
        // The own link is cleared before the old twin is told. Its SetTwin calls back with null,
        // finds nothing to change here and the exchange ends.
        twin_ = nullptr;
        old->SetTwin(nullptr);
    }
    twin_ = other;
    // For A.SetTwin(B), A links to B, copies B's filters and calls B.SetTwin(A). B leaves its
    // former twin, links to A and sees that A already points to it, so it neither copies nor calls
    // again. The filters of the object called first are thus the ones replaced.
    if (other && other->twin_ != this) {
        CopyFiltros(*other);
        other->SetTwin(this);
    }
}

void TVexDataSource::CopyFiltros(const TVexDataSource& other) {
    filtroList_->Assign(*other.filtroList_);
    filtroInternoList_->Assign(*other.filtroInternoList_);
    // Twins that serve the same dataset share its filter too, so applying the copied lines would
    // just reopen it a second time.
    if (DataSet() && DataSet() != other.DataSet())
        ApplyFiltros();
}

// While the dataset's controls are disabled the links wait: enabling them tells them.
void TVexDataSource::NotifyDataLinks() {
    if (DataSet() && DataSet()->ControlsDisabled())
        return;
    NotifyLinks(deDataSetChange, 0);
}

// --- Notifications ---

void TVexDataSource::DoStateChange() {
    TDataSet* dataSet = DataSet();
    // The dataset must be browsing, since its fields are needed to build filters. Just one dataset
    // is remembered, so going to another and back counts as a first sight again.
    if (dataSet && dataSet->State() == dsBrowse && dataSet != lastDataSet_) {
        // Remembered before any filter is applied: applying can reopen the dataset and bring its
        // state back to dsBrowse, which would otherwise start this block again from inside itself.
        lastDataSet_ = dataSet;
        if (twin_)
            CopyFiltros(*twin_);
        else
            AddDefaultFilters(dataSet);
    }
    TDataSource::DoStateChange();
}

void TVexDataSource::DoDataChange(TField* field) {
    TDataSource::DoDataChange(field);
}

// The dictionary's default filter of each field, applied once for all of them: applying
// reopens the dataset.
void TVexDataSource::AddDefaultFilters(TDataSet* dataSet) {
    const auto* query = qobject_cast<TVexIBQuery*>(dataSet);
    const auto* framework = qobject_cast<TVexIBDataSet*>(dataSet);
    if (!query && !framework)
        return;
    QStringList names;
    for (int i = 0; i < dataSet->FieldCount(); ++i)
        names << dataSet->Fields()[i]->FieldName();
    // Comparing the whole text before and after avoids a reopening when no default changed a line.
    // A default does replace a line already stored for the same field.
    const QString before = filtroList_->Text();
    for (const QString& name : names) {
        QString filter;
        if (query)
            query->GetFiltroPorDefecto(name, filter);
        else
            framework->GetFiltroPorDefecto(name, filter);
        if (!filter.isEmpty())
            AddFiltro(name, filter, false, true);
    }
    if (filtroList_->Text() != before)
        ApplyFiltros();
}

// --- Posting when the focus leaves a field ---

void TVexDataSource::PostFieldIfNeeded(TField* field, TField* nextField) {
    TDataSet* dataSet = field ? field->DataSet() : nullptr;
    if (!dataSet || !Editing(dataSet))
        return;
    // A null next field, or one of another dataset, counts as leaving the record; the delay
    // settings then have no say.
    const bool sameRecord = nextField && nextField->DataSet() == dataSet;
    if (sameRecord && nextField->FieldName() == field->FieldName())
        return;
    bool delay = GetBoolProp(field, QStringLiteral("DelayPost"));
    // The field's own setting is asked first; the dataset's is a fallback that can switch the
    // delay on but not off.
    if (!delay)
        if (const auto* vex = qobject_cast<const TVexIBDataSet*>(dataSet))
            delay = vex->DelayPost();
    if (sameRecord && delay)
        return;
    // Passing through an empty field of a new record must not post it half filled;
    // ForzarPostAlInsertar on the field lifts this. A record in dsEdit is posted even if the field
    // was emptied.
    if (dataSet->State() == dsInsert && field->AsString().isEmpty() &&
        !GetBoolProp(field, QStringLiteral("ForzarPostAlInsertar")))
        return;
    try {
        dataSet->Post();
        // Commit-retaining makes the post permanent but keeps the transaction going, so datasets
        // open in it are not closed. It is skipped when no transaction is active.
        if (auto* ib = qobject_cast<TIBCustomDataSet*>(dataSet);
            ib && ib->Transaction() && ib->Transaction()->InTransaction())
            ib->Transaction()->CommitRetaining();
    } catch (const Exception& error) {
        const QString message = KeyViolationMessage(error, field->FieldName(), field->AsString());
        // An empty message means the error is not a key violation; the bare throw passes on the
        // original exception with its own type.
        if (message.isEmpty())
            throw;
        RaiseAgainWithMessage(error, message);
    }
}
