/*
 * Runs the editable dataset's life cycle around the framework base class: an open applies the data
 * dictionary and the field order, and a post completes a new record before the base class writes
 * it. The dictionary is read on the first open and later only when a reload is asked for, while
 * applying and ordering happen at every open. A line counter is prepared before the insert and may
 * be completed while posting. The insert statement can be swapped per record for one without empty
 * columns that have a database default; insertCompleto_ and insertElegido_ carry that choice from
 * one insert to the next.
 */
#include "data/vexibdataset/dataset.h"

#include "base/exception.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "base/variants.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/condition.h"
#include "data/vexdbutils/recordhelpers.h"
#include "data/vexibdataset/dictionary.h"
#include "data/vexibdataset/dictionaryplan.h"
#include "data/vexibdataset/fields.h"
#include "data/vexibtablesql.h"
#include "fbaccess/IBDatabase.h"

TVexIBDataSet::TVexIBDataSet(QObject* owner)
    : TFrameworkDataSet(owner), dictionaryPlan_(std::make_unique<TDictionaryPlan>()) {}

TVexIBDataSet::~TVexIBDataSet() {
    // Closes while the members of this class still exist and virtual calls still reach its
    // overrides; in the base destructors neither holds.
    CloseForDestroy(QStringLiteral("TVexIBDataSet.Destroy: "));
}

void TVexIBDataSet::SetTableName(const QString& value) {
    if (value != tableName_)
        tableName_ = value;
}

void TVexIBDataSet::AddCampoProtegido(const QString& condition, TField* field) {
    camposProtegidos_->AddObject(condition, field);
}

void TVexIBDataSet::ClearCamposProtegidos() {
    camposProtegidos_->Clear();
}

// --- Assign ---

void TVexIBDataSet::Assign(const QObject* source) {
    const auto* ib = qobject_cast<const TIBDataSet*>(source);
    // A null source fails the cast too. The call must not return, because ib is dereferenced right
    // after it.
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
    // A plain TIBDataSet ends here and leaves this object's framework settings as they were.
    if (auto* vex = qobject_cast<const TVexIBDataSet*>(source))
        AssignFramework(*vex);
}

void TVexIBDataSet::AssignFramework(const TVexIBDataSet& source) {
    AssignSettings(source);
    SetTableName(source.GetTableName());
    // The header dataset is shared, not copied, and the QPointer turns null when it is destroyed.
    dataSetCabecera_ = source.dataSetCabecera_;
    columnasConDefecto_ = source.columnasConDefecto_;
}

// --- Opening and closing ---

void TVexIBDataSet::InternalOpen() {
    TFrameworkDataSet::InternalOpen();
    // Taken before the flag is set below. If the open or the dictionary read throws, the flag
    // stays false and the next open still captures the ORDER BY tail.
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
    orderByText_ = OrderByTail(SelectSQL()->Text());
}

// --- The after-handlers ---

void TVexIBDataSet::DoAfterCancel() {
    TFrameworkDataSet::DoAfterCancel();
    // Cancel, close and post all clear the flag, so a manual insertion does not carry over to the
    // next record.
    insercionManual_ = false;
}

void TVexIBDataSet::DoAfterClose() {
    TFrameworkDataSet::DoAfterClose();
    insercionManual_ = false;
}

void TVexIBDataSet::DoAfterPost() {
    TFrameworkDataSet::DoAfterPost();
    insercionManual_ = false;
}

// --- Inserting and posting ---

void TVexIBDataSet::DoBeforeInsert() {
    TFrameworkDataSet::DoBeforeInsert();
    if (campoInc_.isEmpty())
        return;
    PrepareLineCounter(this, Transaction(), LineCounterRequest(GetTableName()), nombreGenerador_,
                       campoIncValor_);
}

void TVexIBDataSet::ChooseInsertSQL(TRecordBuffer buffer) {
    if (columnasConDefecto_.isEmpty())
        return;
    // Trimmed because Text() ends with a line break, which would make the comparison with
    // insertElegido_ fail.
    const QString actual = QInsert()->SQL()->Text().trimmed();
    // A text other than the one chosen last was set (or rewritten by the dictionary) since.
    if (actual != insertElegido_)
        insertCompleto_ = actual;
    QStringList vacias;
    for (const QString& column : columnasConDefecto_)
        if (TField* field = FindField(column); field && VarIsClear(GetFieldData(field, buffer)))
            vacias << column;
    // Starts from the full statement, so a column left out for one record returns for the next:
    // with C empty, (A, B, C) becomes (A, B), and a later record with C filled gets (A, B, C)
    // again.
    insertElegido_ = InsertWithoutColumns(insertCompleto_, vacias);
    if (insertElegido_ != actual)
        ReplaceInsertText(QInsert(), insertElegido_);
    // The row shows what the database gave the columns left out.
    if (!vacias.isEmpty())
        SetNeedsRefresh(true);
}

void TVexIBDataSet::Post() {
    if (State() != dsEdit && State() != dsInsert) {
        TFrameworkDataSet::Post();
        return;
    }
    TakeCampoCausante();
    // Remembered now, because after the post the state no longer tells an insert from an edit.
    const bool inserting = State() == dsInsert;
    if (inserting) {
        // Pending control edits reach the record first, then the event runs. InicRegistro comes
        // last and fills only null key fields, so values set before it stay.
        UpdateRecord();
        if (OnInicRegistro)
            OnInicRegistro(this);
        InicRegistro(this, true);
    }
    TFrameworkDataSet::Post();
    CommitAfterPost();
    if (inserting && !campoInc_.isEmpty() && !incGenerador_)
        RefreshKeepingPosition(this, true);
}
