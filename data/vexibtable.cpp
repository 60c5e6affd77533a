/*
 * Extends a table dataset with excluded fields, descending sort fields, the data dictionary, a
 * line counter and inserts that name only the columns in use. The exclusions are two lists split
 * at ";" and paired by position: they restrict the generated select, and after opening they hide
 * and lock the fields. StatementGenerated adapts the select and the insert; the insert step also
 * fills the column lists that ChooseInsertSQL and KeepInsertConstant depend on. Opening resets the
 * generator name to "-" when it loads the dictionary, and the next insert resolves it.
 */
#include "data/vexibtable.h"

#include "base/exception.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "base/variants.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/condition.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexibdataset/dictionary.h"
#include "data/vexibdataset/fields.h"
#include "data/vexibtablesql.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBTableSQL.h"

namespace {

QStringList Words(const QString& text) {
    return text.split(QLatin1Char(';'));
}

TExclusionKind ExclusionKindOf(const TFieldDefs& defs, const QString& name) {
    const int i = defs.IndexOf(name);
    // A column that is not among the definitions is treated as text.
    if (i < 0)
        return TExclusionKind::Text;
    switch (defs.Items(i)->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftMemo:
    case ftWideMemo:
        return TExclusionKind::Text;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return TExclusionKind::Date;
    default:
        return TExclusionKind::Number;
    }
}

} // namespace

TVexIBTable::TVexIBTable(QObject* owner) : TFrameworkDataSet(owner) {}

TVexIBTable::~TVexIBTable() {
    CloseForDestroy(QStringLiteral("TVexIBTable.Destroy: "));
}

// --- Settings ---

int TVexIBTable::NroExcluir() const {
    // Splitting an empty text yields one empty word, so the empty list needs its own answer of 0.
    return excluirCampos_.isEmpty() ? 0 : Words(excluirCampos_).size();
}

void TVexIBTable::SetDescFieldNames(const QString& value) {
    if (value == descFieldNames_)
        return;
    descFieldNames_ = value;
    if (Active())
        SwitchToIndex();
}

bool TVexIBTable::IsExcludedField(const QString& name) const {
    // The added separators make only whole names match: COD is not found in CODIGO;SERIE. The
    // comparison is case-sensitive.
    return (u';' + excluirCampos_ + u';').contains(u';' + name + u';');
}

QString TVexIBTable::ExclusionValue(const QString& name) const {
    const int at = Words(excluirCampos_).indexOf(name);
    const QStringList values = Words(excluirValores_);
    // A value list shorter than the field list is allowed: with fields EMPRESA;SERIE and values 1,
    // SERIE gets an empty text.
    return at >= 0 && at < values.size() ? values[at] : QString();
}

TStringList* TVexIBTable::InsertSQL() const {
    return QInsert()->SQL();
}

// --- Assign ---

void TVexIBTable::Assign(const QObject* source) {
    const auto* table = qobject_cast<const TIBTable*>(source);
    if (!table)
        RaiseAssignError(source, this);
    SetTableName(table->TableName());
    SetReadOnly(table->ReadOnly());
    DefaultIndex = table->DefaultIndex;
    TableTypes = table->TableTypes;
    // The sort is given either by field names or by an index name; the field names win when the
    // source has them.
    if (!table->IndexFieldNames().isEmpty())
        SetIndexFieldNames(table->IndexFieldNames());
    else
        SetIndexName(table->IndexName());
    SetMasterSource(table->MasterSource());
    SetMasterFields(table->MasterFields());
    SetBufferChunks(table->BufferChunks());
    SetCachedUpdates(table->CachedUpdates());
    SetUniDirectional(table->UniDirectional());
    SetUpdateObject(table->UpdateObject());
    SetFilterText(table->Filter());
    SetFiltered(table->Filtered());
    if (auto* vex = qobject_cast<const TVexIBTable*>(source))
        AssignFramework(*vex);
}

void TVexIBTable::AssignFramework(const TVexIBTable& source) {
    AssignSettings(source);
    excluirCampos_ = source.excluirCampos_;
    excluirValores_ = source.excluirValores_;
    // This goes last because on an open table it runs SwitchToIndex, by which time the exclusions
    // must be in place.
    SetDescFieldNames(source.descFieldNames_);
}

// --- The generated statements ---

void TVexIBTable::StatementGenerated(TIBSQL* statement) {
    if (statement == QSelect())
        RewriteSelect(statement);
    else if (statement == QInsert())
        RewriteInsert();
}

void TVexIBTable::RewriteSelect(TIBSQL* select) {
    const QString original = select->SQL()->Text();
    QString text = original;
    if (!excluirCampos_.isEmpty()) {
        QList<TExclusion> exclusions;
        for (const QString& name : Words(excluirCampos_))
            exclusions.append({name, ExclusionValue(name), ExclusionKindOf(FieldDefs(), name)});
        text = AddConditionToSelect(text, ExclusionCondition(exclusions));
    }
    if (!IndexFieldNames().isEmpty() && !descFieldNames_.isEmpty()) {
        const int dialect = Database() ? Database()->SQLDialect() : 3;
        // Plain and formatted names run in parallel: the plain ones are there to compare with the
        // descending list, the formatted ones to be written into the statement.
        const QStringList fields = SplitFieldList(IndexFieldNames());
        QStringList formatted;
        for (const QString& field : fields)
            formatted << FormatIdentifier(dialect, field);
        const QString list = DescendingOrderList(fields, formatted, Words(descFieldNames_));
        if (!list.isEmpty())
            text = ReplaceOrderBy(text, list);
    }
    // The text is set only when it differs, so an unaffected select is not touched.
    if (text != original)
        select->SQL()->SetText(text);
}

bool TVexIBTable::IsBaseInsertColumn(const QString& column) const {
    return baseInsertColumns_.contains(column, Qt::CaseInsensitive);
}

// Splits the writable columns in two: the base columns, which are the keys and the excluded fields
// and go into every insert, and the rest, which ChooseInsertSQL adds when they have a value. With
// key ID, excluded EMPRESA and a further NOMBRE, the base is ID and EMPRESA. Without any base
// column the generated insert stays as it is and both later methods do nothing.
void TVexIBTable::RewriteInsert() {
    const QStringList keys = SplitFieldList(PrimaryIndexFields());
    baseInsertColumns_.clear();
    insertableColumns_.clear();
    for (int i = 0; i < FieldDefs().Count(); ++i) {
        const TFieldDef* def = FieldDefs().Items(i);
        if (def->InternalCalcField() || def->Attributes().testFlag(faReadonly) ||
            def->DataType() == ftUnknown)
            continue;
        insertableColumns_ << def->Name();
        if (IsExcludedField(def->Name()) || keys.contains(def->Name(), Qt::CaseInsensitive))
            baseInsertColumns_ << def->Name();
    }
    if (!baseInsertColumns_.isEmpty())
        QInsert()->SQL()->SetText(ReducedInsertSQL(TableName(), baseInsertColumns_));
}

// The result tells whether the constant was taken. It is refused when inserts are not reduced, for
// a base column and for a column that cannot be inserted. A second call for the same column
// replaces the value, so a column is listed once.
bool TVexIBTable::KeepInsertConstant(const QString& column, const QString& value) {
    if (baseInsertColumns_.isEmpty() || IsBaseInsertColumn(column) ||
        !insertableColumns_.contains(column, Qt::CaseInsensitive))
        return false;
    for (auto& constant : insertConstants_)
        if (constant.first.compare(column, Qt::CaseInsensitive) == 0) {
            constant.second = SQLLiteral(value);
            return true;
        }
    insertConstants_.append({column, SQLLiteral(value)});
    return true;
}

void TVexIBTable::ChooseInsertSQL(TRecordBuffer buffer) {
    if (baseInsertColumns_.isEmpty())
        return;
    QStringList columns = baseInsertColumns_;
    for (const QString& column : insertableColumns_) {
        TField* field = IsBaseInsertColumn(column) ? nullptr : FindField(column);
        // A null column is left out of the statement instead of being sent as null, which lets the
        // database apply the column's default.
        if (field && !VarIsClear(GetFieldData(field, buffer)))
            columns << column;
    }
    QList<QPair<QString, QString>> constants;
    // A value in the record beats a constant. If NOMBRE is null and has a constant, the constant
    // goes in; if NOMBRE is filled, it is already among the columns and the constant is dropped.
    for (const auto& constant : insertConstants_)
        if (!columns.contains(constant.first, Qt::CaseInsensitive))
            constants << constant;
    const QString text = ReducedInsertSQL(TableName(), columns, constants);
    // The same column set keeps the prepared statement.
    if (QInsert()->SQL()->Text().trimmed() != text)
        QInsert()->SQL()->SetText(text);
}

// --- Opening and closing ---

void TVexIBTable::InternalOpen() {
    TFrameworkDataSet::InternalOpen();
    if (!dicLeido_ || recargaDic_) {
        // Reading the dictionary again also makes the next insert search for its generator or
        // procedure anew.
        nombreGenerador_ = QStringLiteral("-");
        PreparaDiccionario(this);
        dicLeido_ = true;
    }
    if (!orderByCaptured_) {
        const QString text = QSelect()->SQL()->Text();
        const qsizetype at = FindKeyword(text, QLatin1StringView(" ORDER BY "));
        // The keyword with its two outer blanks is 10 characters long, so a select ending in ORDER
        // BY A, B leaves "A, B".
        orderByText_ = at < 0 ? QString() : text.mid(at + 10).trimmed();
        orderByCaptured_ = true;
    }
    AplicaDiccionario(this);
    OrdenaCampos(this);
    // Exclusions come after the dictionary, so its settings cannot show or unlock an excluded
    // field again.
    ApplyExclusions();
}

bool TVexIBTable::HasCaptionRow() const {
    return !IsEmpty();
}

void TVexIBTable::ApplyExclusions() {
    if (excluirCampos_.isEmpty())
        return;
    for (const QString& name : Words(excluirCampos_)) {
        TField* field = FindField(name);
        if (!field)
            continue;
        // Not every field class publishes this property; those that do receive the exclusion value
        // in it.
        if (IsPublishedProp(field, QStringLiteral("ValorPorDefecto")))
            SetPropValue(field, QStringLiteral("ValorPorDefecto"), ExclusionValue(name));
        field->SetVisible(false);
        field->SetReadOnly(true);
    }
}

// --- Inserting and posting ---

void TVexIBTable::DoBeforeInsert() {
    // Follows the order of PrepareLineCounter with its own rules: a missing generator raises
    // nothing, the last key is passed with its current value, and a procedure without output does
    // not lead on to the rules.
    TFrameworkDataSet::DoBeforeInsert();
    if (campoInc_.isEmpty())
        return;
    if (OnGetGenerador) {
        // The handler goes before everything else and needs no transaction.
        int value = 0;
        OnGetGenerador(campoInc_, value);
        campoIncValor_ = QString::number(value);
        return;
    }
    TIBTransaction* tr = Transaction();
    if (incGenerador_) {
        if (!tr)
            return;
        if (nombreGenerador_ == QLatin1String("-"))
            nombreGenerador_ =
                FindCounterObject(tr, GeneratorCandidates(TableName(), campoInc_), true);
        // No generator is not an error: nothing is prepared.
        if (!nombreGenerador_.isEmpty())
            campoIncValor_ = QString::number(NextCounterValue(tr, nombreGenerador_));
        return;
    }
    const TLineCounterRequest request = LineCounterRequest(TableName());
    // The empty name is kept when nothing is found, so later inserts skip the search and use
    // CounterFromRules.
    if (nombreGenerador_ == QLatin1String("-"))
        nombreGenerador_ =
            request.Keys.isEmpty() || !tr
                ? QString()
                : FindCounterObject(tr, ProcedureCandidates(TableName(), campoInc_), false);
    if (!nombreGenerador_.isEmpty() && tr) {
        QVariantList inputs;
        for (const QString& key : request.Keys) {
            TField* field = FindField(key);
            inputs << (field ? field->Value() : Null());
        }
        const QVariantList outputs = ExecuteProcedure(tr, nombreGenerador_, inputs, false).toList();
        // Without an output the previous campoIncValor_ stays.
        if (!outputs.isEmpty())
            campoIncValor_ = QString::number(VarToInt64(outputs.first()));
        return;
    }
    campoIncValor_ = CounterFromRules(this, request);
    // The manual placement serves one insert (the dataset keeps it until the post).
    if (!campoIncValor_.startsWith(QLatin1String("lastVal:")))
        insercionManual_ = false;
}

void TVexIBTable::Post() {
    if (State() != dsEdit && State() != dsInsert) {
        TFrameworkDataSet::Post();
        return;
    }
    // Both steps run while the record is still open for changes, so what they set is part of the
    // post. OnInicRegistro is called for new records only.
    TakeCampoCausante();
    if (State() == dsInsert && OnInicRegistro)
        OnInicRegistro(this);
    TFrameworkDataSet::Post();
    // Reached only when the base post did not raise, so a refused record leads to no commit here.
    CommitAfterPost();
}
