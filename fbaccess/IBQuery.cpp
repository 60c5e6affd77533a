/*
 * Runs one SQL text as a dataset or as a plain statement. A change of the text closes and
 * unprepares the query, rebuilds the parameter list and passes the text to the base class's select
 * statement. InternalOpen and ExecSQL then follow the same order: prepare, fill unbound parameters
 * from the master dataset, copy values into the statement, execute.
 */
#include "fbaccess/IBQuery.h"

#include "fbaccess/IB.h"
#include "fbaccess/IBQueryParams.h"
#include "platform/dataset/TParams.h"

TIBQuery::TIBQuery(QObject* owner)
    : TIBCustomDataSet(owner), sql_(new TStringList(this)), params_(new TParams(this)) {
    SetParamCheck(true);
    sql_->OnChange = [this](QObject* sender) { QueryChanged(sender); };
}

TIBQuery::~TIBQuery() {
    // sql_ is a child object and outlives this destructor's body, so its handler, which captures
    // this, is removed first.
    sql_->OnChange = nullptr;
    try {
        Disconnect();
    } catch (...) {
        // the base class traces what closing raises; nothing may leave a destructor
    }
}

void TIBQuery::SetSQL(const TStringList& lines) {
    if (sql_->Text() == lines.Text())
        return;
    Disconnect();
    sql_->BeginUpdate();
    sql_->Assign(lines);
    sql_->EndUpdate();
}

void TIBQuery::SetParams(const TParams& params) {
    params_->AssignValues(params);
}

TParam* TIBQuery::ParamByName(const QString& name) const {
    return params_->ParamByName(name);
}

int TIBQuery::ParamCount() const {
    return params_->Count();
}

void TIBQuery::QueryChanged(QObject*) {
    Disconnect();
    text_ = ParamCheck() ? ReadQueryParams(sql_->Text(), *params_) : sql_->Text();
    DataEvent(dePropertyChange, 0);
    // The statement receives the SQL with its parameter names, not text_ with "?", because values
    // are later matched by name.
    QSelect()->SQL()->Assign(*sql_);
}

void TIBQuery::Disconnect() {
    // Closing comes first: SetPrepared raises while the dataset is active.
    Close();
    SetPrepared(false);
}

void TIBQuery::SetPrepared(bool value) {
    if (Active())
        IBError(ibeDatasetOpen);
    if (value == prepared_)
        return;
    lastRowsAffected_ = -1;
    if (value) {
        if (text_.size() < 2)
            IBError(ibeEmptySQLStatement);
        InternalPrepare();
    } else {
        InternalUnPrepare();
    }
    // Set last, so that a failed prepare leaves the query unprepared.
    prepared_ = value;
}

int TIBQuery::RowsAffected() {
    if (!prepared_)
        return -1;
    return QSelect()->HasHandle() ? QSelect()->RowsAffected() : lastRowsAffected_;
}

void TIBQuery::SetFiltered(bool value) {
    SetFilteredReopening(value);
}

void TIBQuery::InternalOpen() {
    ActivateConnection();
    ActivateTransaction();
    SetPrepared(true);
    if (GetDataSource())
        SetParamsFromMaster();
    CopyParamsToStatement(*params_, *QSelect()->Params());
    TIBCustomDataSet::InternalOpen();
}

void TIBQuery::ExecSQL() {
    CheckInactive();
    if (sql_->Count() == 0)
        IBError(ibeEmptySQLStatement);
    RunInTransaction([this] {
        SetPrepared(true);
        if (GetDataSource())
            SetParamsFromMaster();
        if (params_->Count() > 0)
            CopyParamsToStatement(*params_, *QSelect()->Params());
        InternalExecQuery();
        // Read inside the transaction, while the statement still has its handle; RowsAffected
        // falls back on this copy afterwards.
        lastRowsAffected_ = QSelect()->RowsAffected();
    });
}

// Parameters still unbound take the master's field of their name (and stay unbound, so
// that the next master record gives them its value); without a master dataset an unbound
// parameter is an error.
void TIBQuery::SetParamsFromMaster() {
    TDataSet* master = MasterDataSet();
    if (master)
        master->FieldDefs().Update();
    for (int i = 0; i < params_->Count(); ++i) {
        TParam* param = params_->Items(i);
        if (param->Bound())
            continue;
        if (!master)
            IBError(ibeRequiredParamNotSet);
        // A parameter whose name the master lacks is passed over without an error and keeps its
        // present value.
        if (TField* field = master->FindField(param->Name())) {
            param->AssignField(field);
            param->SetBound(false);
        }
    }
}
