#include "data/vexibdataset/dataset.h"

#include "base/exception.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/condition.h"
#include "data/vexdbutils/recordhelpers.h"
#include "data/vexibdataset/dictionary.h"
#include "data/vexibdataset/dictionaryplan.h"
#include "data/vexibdataset/fields.h"
#include "fbaccess/IBDatabase.h"

namespace {

void RegisterDataSetEvents() {
    static const bool once = [] {
        RegisterEventType<TNotifyEvent>();
        RegisterEventType<TGetGeneradorEvent>();
        return true;
    }();
    (void)once;
}

} // namespace

TVexIBDataSet::TVexIBDataSet(QObject* owner)
    : TIBDataSet(owner), rels_(std::make_unique<TRels>()),
      dictionaryPlan_(std::make_unique<TDictionaryPlan>()),
      camposProtegidos_(std::make_unique<TStringList>()) {
    RegisterDataSetEvents();
}

TVexIBDataSet::~TVexIBDataSet() {
    try {
        Close();
    } catch (const std::exception& e) {
        Trace(tlError, QStringLiteral("TVexIBDataSet.Destroy: ") + MessageOf(e));
    }
    rels_->Clear();
}

void TVexIBDataSet::SetTableName(const QString& value) {
    if (value != tableName_)
        tableName_ = value;
}

void TVexIBDataSet::SetCondicionCampo(const QString& value) {
    condicionCampo_ = value;
    if (Active())
        AfterOpenProcessing();
}

void TVexIBDataSet::AddCampoProtegido(const QString& condition, TField* field) {
    camposProtegidos_->AddObject(condition, field);
}

void TVexIBDataSet::ClearCamposProtegidos() {
    camposProtegidos_->Clear();
}

void TVexIBDataSet::GetFiltroPorDefecto(const QString& fieldName, QString& filter) const {
    const TCampo* e = GetCampoDic(this, fieldName);
    filter = e ? e->FiltroPorDefecto : QString();
}

const QMetaObject* TVexIBDataSet::GetFieldClass(TFieldType type) const {
    return VexFieldClass(type);
}

// --- Assign ---

void TVexIBDataSet::Assign(const QObject* source) {
    const auto* ib = qobject_cast<const TIBDataSet*>(source);
    if (!ib)
        RaiseAssignError(source, this);
    for (TDataSetNotifyEvent TDataSet::*event :
         {&TDataSet::BeforeOpen,   &TDataSet::AfterOpen,     &TDataSet::BeforeClose,
          &TDataSet::AfterClose,   &TDataSet::BeforeInsert,  &TDataSet::AfterInsert,
          &TDataSet::BeforeEdit,   &TDataSet::AfterEdit,     &TDataSet::BeforePost,
          &TDataSet::AfterPost,    &TDataSet::BeforeCancel,  &TDataSet::AfterCancel,
          &TDataSet::BeforeDelete, &TDataSet::AfterDelete,   &TDataSet::BeforeScroll,
          &TDataSet::AfterScroll,  &TDataSet::BeforeRefresh, &TDataSet::AfterRefresh,
          &TDataSet::OnNewRecord,  &TDataSet::OnCalcFields})
        this->*event = ib->*event;
    OnPostError = ib->OnPostError;
    OnEditError = ib->OnEditError;
    OnDeleteError = ib->OnDeleteError;
    OnUpdateRecord = ib->OnUpdateRecord;
    SetSelectSQL(*ib->SelectSQL());
    SetInsertSQL(*ib->InsertSQL());
    SetModifySQL(*ib->ModifySQL());
    SetDeleteSQL(*ib->DeleteSQL());
    SetRefreshSQL(*ib->RefreshSQL());
    SetBufferChunks(ib->BufferChunks());
    SetCachedUpdates(ib->CachedUpdates());
    SetParamCheck(ib->ParamCheck());
    SetUniDirectional(ib->UniDirectional());
    SetFiltered(ib->Filtered());
    SetOnFilterRecord(ib->UserFilterRecord());
    BeforeDatabaseDisconnect = ib->BeforeDatabaseDisconnect;
    AfterDatabaseDisconnect = ib->AfterDatabaseDisconnect;
    DatabaseFree = ib->DatabaseFree;
    BeforeTransactionEnd = ib->BeforeTransactionEnd;
    AfterTransactionEnd = ib->AfterTransactionEnd;
    TransactionFree = ib->TransactionFree;
    if (auto* vex = qobject_cast<const TVexIBDataSet*>(source))
        AssignFramework(*vex);
}

void TVexIBDataSet::AssignFramework(const TVexIBDataSet& source) {
    OnSiguiente = source.OnSiguiente;
    OnAnterior = source.OnAnterior;
    granTabla_ = source.granTabla_;
    OnInicRegistro = source.OnInicRegistro;
    insercionManual_ = source.insercionManual_;
    condicionCampo_ = source.condicionCampo_;
    SetTableName(source.GetTableName());
    titulo_ = source.titulo_;
    delayCommit_ = source.delayCommit_;
    delayPost_ = source.delayPost_;
    postSoloAlCambiar_ = source.postSoloAlCambiar_;
    claveAuto_ = source.claveAuto_;
    campoInc_ = source.campoInc_;
    recargaDic_ = source.recargaDic_;
    commitOnPost_ = source.commitOnPost_;
    dataSetCabecera_ = source.dataSetCabecera_;
}

// --- Opening and closing ---

void TVexIBDataSet::SetActive(bool value) {
    const bool saved = delayCommit_;
    delayCommit_ = true;
    try {
        TIBDataSet::SetActive(value);
    } catch (...) {
        delayCommit_ = saved;
        throw;
    }
    delayCommit_ = saved;
}

void TVexIBDataSet::InternalOpen() {
    TIBDataSet::InternalOpen();
    const bool firstOpen = !dicLeido_;
    ReadDictionaryWhenAsked();
    dicLeido_ = true;
    if (firstOpen)
        CaptureOrderBy();
    AplicaDiccionario(this);
    OrdenaCampos(this);
}

void TVexIBDataSet::ReadDictionaryWhenAsked() {
    const auto* dic = qobject_cast<const TDicInterno*>(DicInterno());
    if (dicLeido_ && !recargaDic_ && !(dic && dic->LeerSiempre))
        return;
    nombreGenerador_ = QStringLiteral("-");
    PreparaDiccionario(this);
}

void TVexIBDataSet::CaptureOrderBy() {
    const QString text = SelectSQL()->Text();
    const int at = text.toUpper().indexOf(QLatin1String("ORDER BY"));
    orderByText_ = at < 0 ? QString() : text.mid(at + 9);
    while (!orderByText_.isEmpty() && orderByText_.back().isSpace())
        orderByText_.chop(1);
}

void TVexIBDataSet::InternalClose() {
    camposProtegidos_->Clear();
    TIBDataSet::InternalClose();
}

void TVexIBDataSet::DoAfterOpen() {
    AfterOpenProcessing();
}

void TVexIBDataSet::AfterOpenProcessing() {
    ProtectFields(true);
    TIBDataSet::DoAfterOpen();
    if (DicInterno() && comprobarEtiqueta_ && Active() && !Eof()) {
        comprobarEtiqueta_ = false;
        TakeCaptions();
    }
}

void TVexIBDataSet::TakeCaptions() {
    TakeDictionaryCaptions(this);
}

void TVexIBDataSet::ProtectFields(bool skipReadOnly) {
    ::ProtectFields(this, *camposProtegidos_, skipReadOnly);
}

// --- Commits and the after-handlers ---

void TVexIBDataSet::CommitUnlessDelayed() {
    CommitRetainingUnlessDelayed(Transaction(), delayCommit_);
}

void TVexIBDataSet::DoAfterScroll() {
    CommitUnlessDelayed();
    ProtectFields(false);
    TIBDataSet::DoAfterScroll();
}

void TVexIBDataSet::DoAfterRefresh() {
    // The refresh runs the after-scroll processing; the AfterRefresh event never fires.
    DoAfterScroll();
}

void TVexIBDataSet::DoAfterInsert() {
    CommitUnlessDelayed();
    TIBDataSet::DoAfterInsert();
}

void TVexIBDataSet::DoAfterDelete() {
    CommitUnlessDelayed();
    TIBDataSet::DoAfterDelete();
}

void TVexIBDataSet::DoAfterCancel() {
    TIBDataSet::DoAfterCancel();
    insercionManual_ = false;
}

void TVexIBDataSet::DoAfterClose() {
    TIBDataSet::DoAfterClose();
    insercionManual_ = false;
}

void TVexIBDataSet::DoAfterPost() {
    TIBDataSet::DoAfterPost();
    insercionManual_ = false;
}

// --- Inserting and posting ---

void TVexIBDataSet::DoBeforeInsert() {
    TIBDataSet::DoBeforeInsert();
    if (campoInc_.isEmpty())
        return;
    TLineCounterRequest request;
    request.TableName = GetTableName();
    request.CampoInc = campoInc_;
    request.IncGenerador = incGenerador_;
    request.InsercionManual = insercionManual_;
    request.OrdenadoPorUsuario = ordenadoPorUsuario_;
    for (int i = 0; i < PrimaryKeyFields()->Count(); ++i)
        request.Keys << PrimaryKeyFields()->Strings(i);
    request.OnGetGenerador = OnGetGenerador;
    PrepareLineCounter(this, Transaction(), request, nombreGenerador_, campoIncValor_);
}

void TVexIBDataSet::DoOnNewRecord() {
    TIBDataSet::DoOnNewRecord();
    InicRegistro(this, false);
    if (!claveAuto_ || postSoloAlCambiar_)
        return;
    try {
        Post();
    } catch (...) {
        if (State() == dsInsert)
            Cancel();
        throw;
    }
}

void TVexIBDataSet::Post() {
    if (State() != dsEdit && State() != dsInsert) {
        TIBDataSet::Post();
        return;
    }
    if (!campoCausante_.isEmpty()) {
        const TCampo* e = GetCampoDic(this, campoCausante_);
        if (e && !e->Refrescar)
            SetNeedsRefresh(false);
    }
    campoCausante_.clear();
    const bool inserting = State() == dsInsert;
    if (inserting) {
        UpdateRecord();
        if (OnInicRegistro)
            OnInicRegistro(this);
        InicRegistro(this, true);
    }
    TIBDataSet::Post();
    TIBTransaction* tr = Transaction();
    if (commitOnPost_ && tr && tr->InTransaction())
        tr->CommitRetaining();
    if (inserting && !campoInc_.isEmpty() && !incGenerador_)
        RefreshKeepingPosition(this, true);
}
