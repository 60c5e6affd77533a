// TIBCustomDataSet: statements, connection and transaction, preparing, opening and closing.

#include "fbaccess/IBCustomDataSet.h"

#include "base/trace.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBCatalogueCache.h"
#include "fbaccess/IBClient.h"
#include "platform/dataset/TDataSource.h"

// The dataset's binding to its connection and transaction: their notices close the
// dataset and fire its events.
class TIBCustomDataSet::Binding : public TIBBase {
public:
    explicit Binding(TIBCustomDataSet* dataSet) : TIBBase(dataSet), ds_(dataSet) {}

    void DoBeforeDatabaseDisconnect() override {
        if (ds_->Active())
            ds_->Close();
        // Cleared so that the next InternalPrepare does its full work on the new connection.
        ds_->prepared_ = false;
        Fire(ds_->BeforeDatabaseDisconnect);
    }
    void DoAfterDatabaseDisconnect() override { Fire(ds_->AfterDatabaseDisconnect); }
    void DoDatabaseFree() override {
        Fire(ds_->DatabaseFree);
        TIBBase::DoDatabaseFree();
    }
    // Ends everything that depends on the transaction: the open cursor first, then the handles of
    // all six statements. prepared_ may stay true, but InternalPrepare also asks
    // qSelect_->Prepared() and so prepares again.
    void DoBeforeTransactionEnd() override {
        if (ds_->Active())
            ds_->Close();
        ds_->ForEachStatement([](TIBSQL* s) {
            if (s->HasHandle())
                s->FreeHandle();
        });
        Fire(ds_->BeforeTransactionEnd);
    }
    void DoAfterTransactionEnd() override { Fire(ds_->AfterTransactionEnd); }
    // The connection catalogue's Drops() when the select was last prepared here.
    quint64 preparedAt = 0;
    void DoTransactionFree() override {
        Fire(ds_->TransactionFree);
        TIBBase::DoTransactionFree();
    }

private:
    void Fire(const TNotifyEvent& event) const {
        if (event)
            event(ds_);
    }
    TIBCustomDataSet* ds_;
};

// The comma expression loads the client library before the binding and the statements are built,
// base_ being the first member. Without a client the constructor raises and no dataset comes into
// being.
TIBCustomDataSet::TIBCustomDataSet(QObject* owner)
    : TDataSet(owner), base_((CheckIBLoaded(), std::make_unique<Binding>(this))),
      qSelect_(NewStatement()), qInsert_(NewStatement()), qModify_(NewStatement()),
      qDelete_(NewStatement()), qRefresh_(NewStatement()), qPrint_(NewStatement()),
      generator_(new TIBGenerator(this)), dataLink_(std::make_unique<TIBDataLink>(this)),
      primaryKeyFields_(std::make_unique<TStringList>()),
      paramValues_(std::make_unique<TVexVarSL>()) {
    if (auto* db = qobject_cast<TIBDatabase*>(owner))
        SetDatabase(db);
    else if (auto* tr = qobject_cast<TIBTransaction*>(owner))
        SetTransaction(tr);
}

TIBCustomDataSet::~TIBCustomDataSet() {
    try {
        // Closing may commit a transaction and so raise, but an exception must not leave a
        // destructor; it is traced instead.
        Close();
    } catch (const std::exception& e) {
        Trace(tlError, QStringLiteral("TIBCustomDataSet.Destroy: ") + QString::fromUtf8(e.what()));
    }
    if (updateObject_ && updateObject_->GetDataSet() == this)
        updateObject_->SetDataSet(nullptr);
    // The link holds a plain pointer to this dataset, so it goes while the other members still
    // exist.
    dataLink_.reset();
}

TIBSQL* TIBCustomDataSet::NewStatement() {
    auto* statement = new TIBSQL(this);
    // Executing leaves the first row unread, so the row source in OpenCursorOnSelect gets it with
    // its first Next().
    statement->GoToFirstRecordOnExecute = false;
    statement->OnSQLChanging = [this](QObject*) { SQLChanging(); };
    statement->OnSQLChanged = [this](QObject*) { SQLChanged(); };
    return statement;
}

bool TIBCustomDataSet::HasText(const TStringList* lines) {
    return lines && !lines->Text().trimmed().isEmpty();
}

bool TIBCustomDataSet::HasText(const TIBSQL* statement) {
    return HasText(statement->SQL());
}

void TIBCustomDataSet::CheckSelectText() const {
    if (!HasText(qSelect_))
        IBError(ibeEmptyQuery);
}

void TIBCustomDataSet::ForEachStatement(const std::function<void(TIBSQL*)>& fn) const {
    for (TIBSQL* s : {qSelect_, qDelete_, qInsert_, qRefresh_, qModify_, qPrint_})
        fn(s);
}

// --- connection ---

void TIBCustomDataSet::SetDatabase(TIBDatabase* database) {
    // Assigning the current database again is harmless even while open; only a real change is
    // refused.
    if (database == Database())
        return;
    if (Active())
        IBError(ibeDatasetOpen);
    base_->SetDatabase(database);
    // Each statement keeps its own connection, so all six must follow the dataset's.
    ForEachStatement([database](TIBSQL* s) { s->SetDatabase(database); });
}

void TIBCustomDataSet::SetTransaction(TIBTransaction* transaction) {
    if (transaction == Transaction())
        return;
    if (Active())
        IBError(ibeDatasetOpen);
    base_->SetTransaction(transaction);
    ForEachStatement([transaction](TIBSQL* s) { s->SetTransaction(transaction); });
}

void TIBCustomDataSet::SetUniDirectional(bool value) {
    if (Active())
        IBError(ibeDatasetOpen);
    uniDirectional_ = value;
}

void TIBCustomDataSet::ActivateConnection() {
    if (!Database())
        IBError(ibeDatabaseNotAssigned);
    if (!Transaction())
        IBError(ibeTransactionNotAssigned);
    if (!Database()->Connected())
        Database()->Open();
}

// True only when this call started the transaction. didActivate_ keeps that fact for a later
// InternalClose; a transaction already running is left to whoever started it.
bool TIBCustomDataSet::ActivateTransaction() {
    if (!Transaction())
        IBError(ibeTransactionNotAssigned);
    if (Transaction()->InTransaction())
        return false;
    Transaction()->StartTransaction();
    didActivate_ = true;
    return true;
}

// True when a statement (or dataset) bound to the transaction belongs to an open dataset.
bool TIBCustomDataSet::StatementOfOpenDataSet() const {
    TIBTransaction* tr = Transaction();
    for (int i = 0; i < tr->SQLObjectSlots(); ++i) {
        TIBBase* object = tr->SQLObjects(i);
        if (!object)
            continue;
        QObject* owner = object->Owner();
        auto* ds = qobject_cast<TIBCustomDataSet*>(owner);
        // A bound object's owner is either a dataset itself or a statement whose parent is the
        // dataset.
        if (!ds && qobject_cast<TIBSQL*>(owner))
            ds = qobject_cast<TIBCustomDataSet*>(owner->parent());
        if (ds && ds->Active())
            return true;
    }
    return false;
}

void TIBCustomDataSet::DeactivateTransaction() {
    if (!didActivate_)
        return;
    // Cleared before the commit, whose notice can close this dataset and lead back here; the
    // second call then returns at once. It also stays cleared when another open dataset keeps the
    // transaction running, so this one no longer ends it.
    didActivate_ = false;
    if (!Transaction() || StatementOfOpenDataSet())
        return;
    prepared_ = false;
    if (Transaction()->InTransaction())
        Transaction()->Commit();
}

// --- preparing ---

void TIBCustomDataSet::RunInTransaction(const std::function<void()>& work) {
    ActivateConnection();
    // Calls may nest: InternalExecQuery reaches InternalPrepare inside its own work, where the
    // transaction is already running, so started is false and only the outer call ends it.
    const bool started = ActivateTransaction();
    try {
        work();
    } catch (...) {
        // A failure also ends the transaction through DeactivateTransaction, which commits what
        // was done before the raise.
        if (started)
            DeactivateTransaction();
        throw;
    }
    if (started)
        DeactivateTransaction();
}

// The field definitions describe the select being run only while its handle is kept (a
// transaction's end drops it) and no metadata changed through the connection since.
void TIBCustomDataSet::InternalPrepare() {
    // The cast holds because the constructor puts a Binding into base_.
    quint64& preparedAt = static_cast<Binding&>(*base_).preparedAt;
    TIBDatabase* database = Database();
    const bool current =
        qSelect_->Prepared() && database && preparedAt == database->Catalogue().Drops();
    // An open dataset keeps what its cursor was opened with.
    if (prepared_ && (Active() || current))
        return;
    // When the transaction is started just for this, DeactivateTransaction commits it and clears
    // prepared_ again, while the field definitions remain. Callers that need the prepared select
    // afterwards, such as InternalOpen, start the transaction first.
    RunInTransaction([this, &preparedAt] {
        base_->CheckDatabase();
        base_->CheckTransaction();
        CheckSelectText();
        // Read before preparing, so a metadata change during the work still shows as a difference
        // next time. With preparedAt 3 and Drops() now 4, all handles are freed and the select is
        // prepared anew.
        const quint64 drops = Database()->Catalogue().Drops();
        if (preparedAt != drops) // prepared before a metadata change
            ForEachStatement([](TIBSQL* s) {
                if (s->HasHandle())
                    s->FreeHandle();
            });
        // Stays false if preparing raises, so the next call tries again.
        prepared_ = false;
        qSelect_->ParamCheck = paramCheck_;
        // The other statements are prepared when first sent: an open prepares only what it runs.
        if (!qSelect_->Prepared())
            qSelect_->Prepare();
        preparedAt = drops;
        prepared_ = true;
        InternalInitFieldDefs();
    });
}

void TIBCustomDataSet::InternalUnPrepare() {
    if (!prepared_)
        return;
    if (Active())
        IBError(ibeDatasetOpen);
    FieldDefs().Clear();
    // The select keeps its handle; while that stays valid, the next InternalPrepare only rebuilds
    // the field definitions.
    prepared_ = false;
}

void TIBCustomDataSet::InternalBatchInput(TIBBatchInput& input) {
    qSelect_->BatchInput(input);
}

void TIBCustomDataSet::InternalBatchOutput(TIBBatchOutput& output) {
    // This statement has no OnSQLChanging hook, so assigning its text does not close the dataset.
    TIBSQL statement(nullptr);
    statement.SetDatabase(Database());
    statement.SetTransaction(Transaction());
    statement.SQL()->Assign(*qSelect_->SQL());
    statement.BatchOutput(output);
}

void TIBCustomDataSet::InternalExecQuery() {
    RunInTransaction([this] {
        CheckSelectText();
        InternalPrepare();
        // The statement type is known only after preparing, so a select is refused here and not
        // earlier.
        if (qSelect_->SQLType() == sstSelect)
            IBError(ibeIsASelectStatement);
        qSelect_->ExecQuery();
    });
}

void TIBCustomDataSet::Disconnect() {
    // Closing comes first because InternalUnPrepare raises on an open dataset.
    Close();
    InternalUnPrepare();
}

// Runs for a change to any of the six texts, not only the select's, and closes before unpreparing.
void TIBCustomDataSet::SQLChanging() {
    if (cache_.IsOpen())
        Close();
    if (prepared_)
        InternalUnPrepare();
}

TIBSQLDA* TIBCustomDataSet::GetSQLParams() {
    if (!prepared_) {
        ActivateConnection();
        ActivateTransaction(); // kept: the caller goes on to open or execute
        InternalPrepare();
    }
    return qSelect_->Params();
}

TIBSQLVAR* TIBCustomDataSet::ParamByName(const QString& name) {
    ActivateConnection();
    ActivateTransaction();
    // Called even when prepared_ is set, so a metadata change is noticed before the parameter is
    // looked up.
    InternalPrepare();
    return qSelect_->ParamByName(name);
}

// --- opening and closing ---

void TIBCustomDataSet::InternalOpen() {
    ActivateConnection();
    ActivateTransaction();
    CheckSelectText();
    InternalPrepare();
    const TIBSQLStatementType type = qSelect_->SQLType();
    // A procedure with output columns opens like a select. Anything else is only executed: the
    // cache stays closed, and IsCursorOpen() answers false.
    if (type == sstSelect || (type == sstExecProcedure && qSelect_->GetFieldCount() > 0)) {
        if (DefaultFields())
            CreateFields();
        BindFields(true);
        OpenCursorOnSelect();
    } else {
        qSelect_->ExecQuery();
    }
}

IBRecordLayout TIBCustomDataSet::LayoutOfSelect() const {
    std::vector<IBColumnDesc> columns;
    const XSQLDA* da = qSelect_->Current()->AsXSQLDA();
    for (int i = 0; da && i < da->sqld; ++i) {
        const XSQLVAR& v = da->sqlvar[i];
        // The alias is taken with its stated length, as the XSQLVAR name fields are not
        // zero-terminated.
        const QByteArray alias(v.aliasname, v.aliasname_length);
        columns.push_back({v.sqltype, v.sqlscale, v.sqllen, alias == "IB_INTERNAL_DBKEY"});
    }
    return IBRecordLayout(columns);
}

void TIBCustomDataSet::OpenCursorOnSelect() {
    qSelect_->ExecQuery();
    TIBSQL* select = qSelect_;
    IBRecordLayout layout = LayoutOfSelect();
    // The client writes each row into its record, except a procedure's one row, which came
    // with the execute into the area's own buffers. The area is looked up at every row: a
    // statement prepared again has a new one.
    const bool direct = select->SQLType() != sstExecProcedure;
    // The source uses cache_.Layout() because the local layout is moved into the cache by Open
    // below. Any answer but Stored makes it return false, except a value that cannot be converted,
    // which raises.
    IBRecordCache::RowSource source = [this, select, direct](std::byte* record, int n) {
        const IBRecordLayout::Fill fill =
            cache_.Layout().FetchRow(record, n, select->Current()->AsXSQLDA(), direct,
                                     [select] { return select->Next() != nullptr; });
        if (fill == IBRecordLayout::Fill::Unconvertible)
            IBError(ibeInvalidDataConversion);
        return fill == IBRecordLayout::Fill::Stored;
    };
    cache_.Open(std::move(layout), bufferChunks_, uniDirectional_, std::move(source),
                IBRecordCache::AheadRows);
}

void TIBCustomDataSet::InternalClose() {
    // The commit comes first and can already free the select's handle through
    // DoBeforeTransactionEnd, hence the check for a cursor that is still open.
    if (didActivate_)
        DeactivateTransaction();
    if (qSelect_->Open())
        qSelect_->Close();
    // Blob streams, the edit copy and the saved copies belong to the cached records and must not
    // survive them, as the next opening fills the cache with other rows.
    blobs_.Clear();
    oldBuffer_.clear();
    savedCopies_.clear();
    cache_.Close();
    // Fields are unbound before the default ones are destroyed; fields created by the user stay.
    BindFields(false);
    if (DefaultFields())
        DestroyFields();
    // A filter set while gridFiltered_ is on lasts for one opening only.
    if (Filtered() && gridFiltered_)
        SetFiltered(false);
}

// --- settings ---

void TIBCustomDataSet::SetUpdateRecordTypes(unsigned types) {
    cache_.SetUpdateRecordTypes(types);
    // The current record may be hidden under the new types, so the cursor starts over.
    if (Active())
        First();
}

void TIBCustomDataSet::SetUpdateObject(TIBDataSetUpdateObject* object) {
    if (object == updateObject_)
        return;
    if (updateObject_ && updateObject_->GetDataSet() == this)
        updateObject_->SetDataSet(nullptr);
    updateObject_ = object;
    if (!object)
        return;
    // An update object serves one dataset at a time. The former one lets go first, which sets the
    // object's dataset to null, so SetDataSet(this) has to come last.
    if (auto* other = qobject_cast<TIBCustomDataSet*>(object->GetDataSet()); other && other != this)
        other->SetUpdateObject(nullptr);
    object->SetDataSet(this);
}

void TIBCustomDataSet::SetDicInterno(QObject* dictionary) {
    // Resetting the pointer to the object it already holds would delete that object and keep a
    // dangling pointer.
    if (dictionary == dicInterno_.get())
        return;
    dicInterno_.reset(dictionary);
}

// --- master ---

TDataSource* TIBCustomDataSet::GetDataSource() const {
    return dataLink_->DataSource();
}

TDataSet* TIBCustomDataSet::MasterDataSet() const {
    const TDataSource* source = GetDataSource();
    return source ? source->DataSet() : nullptr;
}

void TIBCustomDataSet::SetDataSource(TDataSource* source) {
    // A null source skips the circle test and simply removes the master.
    if (source && IsLinkedTo(source))
        IBError(ibeCircularReference);
    dataLink_->SetDataSource(source);
}
