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

TVexIBTable::TVexIBTable(QObject* owner)
    : TIBTable(owner), rels_(std::make_unique<TRels>()),
      camposProtegidos_(std::make_unique<TStringList>()) {
    RegisterEventType<TNotifyEvent>();
    RegisterEventType<TGetGeneradorEvent>();
}

TVexIBTable::~TVexIBTable() {
    try {
        Close();
    } catch (const std::exception& e) {
        Trace(tlError, QStringLiteral("TVexIBTable.Destroy: ") + MessageOf(e));
    }
    rels_->Clear();
}

// --- Settings ---

void TVexIBTable::SetCondicionCampo(const QString& value) {
    condicionCampo_ = value;
    if (Active())
        AfterOpenProcessing();
}

int TVexIBTable::NroExcluir() const {
    return Words(excluirCampos_).size();
}

void TVexIBTable::SetDescFieldNames(const QString& value) {
    if (value == descFieldNames_)
        return;
    descFieldNames_ = value;
    if (Active())
        SwitchToIndex();
}

bool TVexIBTable::IsExcludedField(const QString& name) const {
    return (u';' + excluirCampos_ + u';').contains(u';' + name + u';');
}

QString TVexIBTable::ExclusionValue(const QString& name) const {
    const int at = Words(excluirCampos_).indexOf(name);
    const QStringList values = Words(excluirValores_);
    return at >= 0 && at < values.size() ? values[at] : QString();
}

void TVexIBTable::GetFiltroPorDefecto(const QString& fieldName, QString& filter) const {
    const TCampo* e = GetCampoDic(this, fieldName);
    filter = e ? e->FiltroPorDefecto : QString();
}

TStringList* TVexIBTable::InsertSQL() const {
    return QInsert()->SQL();
}

const QMetaObject* TVexIBTable::GetFieldClass(TFieldType type) const {
    return VexFieldClass(type);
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
    OnSiguiente = source.OnSiguiente;
    OnAnterior = source.OnAnterior;
    OnInicRegistro = source.OnInicRegistro;
    granTabla_ = source.granTabla_;
    insercionManual_ = source.insercionManual_;
    condicionCampo_ = source.condicionCampo_;
    titulo_ = source.titulo_;
    delayCommit_ = source.delayCommit_;
    delayPost_ = source.delayPost_;
    postSoloAlCambiar_ = source.postSoloAlCambiar_;
    claveAuto_ = source.claveAuto_;
    campoInc_ = source.campoInc_;
    recargaDic_ = source.recargaDic_;
    commitOnPost_ = source.commitOnPost_;
    excluirCampos_ = source.excluirCampos_;
    excluirValores_ = source.excluirValores_;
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
        const QStringList fields = SplitFieldList(IndexFieldNames());
        QStringList formatted;
        for (const QString& field : fields)
            formatted << FormatIdentifier(dialect, field);
        const QString list = DescendingOrderList(fields, formatted, Words(descFieldNames_));
        if (!list.isEmpty())
            text = ReplaceOrderBy(text, list);
    }
    if (text != original)
        select->SQL()->SetText(text);
}

bool TVexIBTable::IsBaseInsertColumn(const QString& column) const {
    return baseInsertColumns_.contains(column, Qt::CaseInsensitive);
}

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
        if (field && !VarIsClear(GetFieldData(field, buffer)))
            columns << column;
    }
    QList<QPair<QString, QString>> constants;
    for (const auto& constant : insertConstants_)
        if (!columns.contains(constant.first, Qt::CaseInsensitive))
            constants << constant;
    const QString text = ReducedInsertSQL(TableName(), columns, constants);
    // The same column set keeps the prepared statement.
    if (QInsert()->SQL()->Text().trimmed() != text)
        QInsert()->SQL()->SetText(text);
}

// --- Opening and closing ---

void TVexIBTable::SetActive(bool value) {
    const bool saved = delayCommit_;
    delayCommit_ = true;
    try {
        TIBTable::SetActive(value);
    } catch (...) {
        delayCommit_ = saved;
        throw;
    }
    delayCommit_ = saved;
}

void TVexIBTable::InternalOpen() {
    TIBTable::InternalOpen();
    if (!dicLeido_ || recargaDic_) {
        nombreGenerador_ = QStringLiteral("-");
        PreparaDiccionario(this);
        dicLeido_ = true;
    }
    if (!orderByCaptured_) {
        const QString text = QSelect()->SQL()->Text();
        const int at = text.toUpper().indexOf(QLatin1String(" ORDER BY "));
        orderByText_ = at < 0 ? QString() : text.mid(at + 10).trimmed();
        orderByCaptured_ = true;
    }
    AplicaDiccionario(this);
    OrdenaCampos(this);
    ApplyExclusions();
}

void TVexIBTable::ApplyExclusions() {
    if (excluirCampos_.isEmpty())
        return;
    for (const QString& name : Words(excluirCampos_)) {
        TField* field = FindField(name);
        if (!field)
            continue;
        if (IsPublishedProp(field, QStringLiteral("ValorPorDefecto")))
            SetPropValue(field, QStringLiteral("ValorPorDefecto"), ExclusionValue(name));
        field->SetVisible(false);
        field->SetReadOnly(true);
    }
}

void TVexIBTable::InternalClose() {
    camposProtegidos_->Clear();
    TIBTable::InternalClose();
}

void TVexIBTable::DoAfterOpen() {
    AfterOpenProcessing();
}

void TVexIBTable::AfterOpenProcessing() {
    ProtectFields(true);
    TIBTable::DoAfterOpen();
    if (DicInterno() && comprobarEtiqueta_ && Active() && !IsEmpty()) {
        comprobarEtiqueta_ = false;
        TakeCaptions();
    }
}

void TVexIBTable::TakeCaptions() {
    TakeDictionaryCaptions(this);
}

void TVexIBTable::ProtectFields(bool skipReadOnly) {
    ::ProtectFields(this, *camposProtegidos_, skipReadOnly);
}

// --- Commits ---

void TVexIBTable::CommitUnlessDelayed() {
    CommitRetainingUnlessDelayed(Transaction(), delayCommit_);
}

void TVexIBTable::DoAfterScroll() {
    CommitUnlessDelayed();
    ProtectFields(false);
    TIBTable::DoAfterScroll();
}

void TVexIBTable::DoAfterRefresh() {
    DoAfterScroll();
}

void TVexIBTable::DoAfterInsert() {
    CommitUnlessDelayed();
    TIBTable::DoAfterInsert();
}

void TVexIBTable::DoAfterDelete() {
    CommitUnlessDelayed();
    TIBTable::DoAfterDelete();
}

// --- Inserting and posting ---

void TVexIBTable::DoBeforeInsert() {
    TIBTable::DoBeforeInsert();
    if (campoInc_.isEmpty())
        return;
    if (OnGetGenerador) {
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
    QStringList keys;
    for (int i = 0; i < PrimaryKeyFields()->Count(); ++i)
        keys << PrimaryKeyFields()->Strings(i);
    if (nombreGenerador_ == QLatin1String("-"))
        nombreGenerador_ =
            keys.isEmpty() || !tr
                ? QString()
                : FindCounterObject(tr, ProcedureCandidates(TableName(), campoInc_), false);
    if (!nombreGenerador_.isEmpty() && tr) {
        QVariantList inputs;
        for (const QString& key : keys) {
            TField* field = FindField(key);
            inputs << (field ? field->Value() : Null());
        }
        const QVariantList outputs = ExecuteProcedure(tr, nombreGenerador_, inputs, false).toList();
        if (!outputs.isEmpty())
            campoIncValor_ = QString::number(VarToInt64(outputs.first()));
        return;
    }
    TField* field = FindField(campoInc_);
    const qint64 current = !field || IsEmpty() || field->IsNull() ? 0 : field->AsLargeInt();
    if (ordenadoPorUsuario_ && !TableName().isEmpty() && !keys.isEmpty() &&
        keys.last().compare(campoInc_, Qt::CaseInsensitive) == 0) {
        campoIncValor_ = QStringLiteral("lastVal:") + QString::number(current);
    } else if (insercionManual_) {
        insercionManual_ = false;
        qint64 previous = 0;
        if (field) {
            QVariant value;
            GetPreviousRecordValue(field, value);
            previous = VarIsClear(value) ? 0 : VarToInt64(value);
        }
        campoIncValor_ = QString::number(CounterMidpoint(current, previous));
    } else {
        campoIncValor_ = QString::number(current + 10000);
    }
}

void TVexIBTable::DoOnNewRecord() {
    TIBTable::DoOnNewRecord();
    InicRegistro(this, false);
    if (claveAuto_ && !postSoloAlCambiar_)
        Post();
}

void TVexIBTable::Post() {
    if (State() != dsEdit && State() != dsInsert) {
        TIBTable::Post();
        return;
    }
    if (!campoCausante_.isEmpty()) {
        const TCampo* e = GetCampoDic(this, campoCausante_);
        if (e && !e->Refrescar)
            SetNeedsRefresh(false);
    }
    campoCausante_.clear();
    if (State() == dsInsert && OnInicRegistro)
        OnInicRegistro(this);
    TIBTable::Post();
    TIBTransaction* tr = Transaction();
    if (commitOnPost_ && tr && tr->InTransaction())
        tr->CommitRetaining();
}
