/*
 * Takes one SQL statement through the Firebird client: the text is scanned for named parameters,
 * prepared into a handle, described into a parameter and a result area, executed and fetched.
 * ExecQuery prepares on demand, then opens a cursor, runs a procedure or executes plainly,
 * according to the type the server reports. The handle and the flags prepared_, open_, eof_ and
 * bof_ carry the state between calls, so an open statement needs Close before it can run again.
 * Changing the text drops the handle and so forces a new prepare. Notices to the SQL monitor
 * follow a successful prepare, execution or fetch.
 */
#include "fbaccess/IBSQL.h"

#include "base/codepages.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBCatalogueCache.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBInfoReply.h"
#include "fbaccess/IBSQLMonitor.h"
#include "fbaccess/IBSQLParams.h"
#include "fbaccess/IBWriteReach.h"
#include "fbaccess/vexsqlparser.h"
#include "platform/dataset/TDataSet.h"

#include <algorithm>

namespace {

constexpr int kCursorNameDigits = 8;
constexpr int kStatementTypeInfoSize = 8;
constexpr int kPlanInfoSize = 16385;
constexpr int kRecordsInfoSize = 1049;
constexpr ISC_STATUS kFetchNoMoreRows = 100;

bool IsCursorType(TIBSQLStatementType type) {
    // A SELECT ... FOR UPDATE reads its rows through a cursor like any other select.
    return type == sstSelect || type == sstSelectForUpdate;
}

// These types get a described result area. A procedure has no server cursor, but its output row is
// read through the same area and Next.
bool HasResultRow(TIBSQLStatementType type) {
    return IsCursorType(type) || type == sstExecProcedure;
}

// A client integer of 1 to 4 bytes inside an information reply; 0 past its end.
ISC_LONG InfoInteger(const QByteArray& reply, int at, int length) {
    // The bounds test lets callers pass a length taken from the reply itself: a length that runs
    // past the buffer yields 0 instead of a read beyond it.
    if (at < 0 || length < 0 || length > 4 || at + length > reply.size())
        return 0;
    return IBClient().isc_vax_integer(reply.constData() + at, short(length));
}

} // namespace

// Runs after the body of ~TIBSQL, when the members go. FreeHandle zeroes the value, so a drop
// happens here only if that step was skipped; its status is ignored because a destructor has
// nobody to tell.
TIBSQL::StatementHandle::~StatementHandle() {
    if (value) {
        ISC_STATUS_ARRAY ignored;
        IBClient().isc_dsql_free_statement(ignored, &value, DSQL_drop);
    }
}

TIBSQL::TIBSQL(QObject* owner) : QObject(owner) {
    CheckIBLoaded();
    base_ = std::make_unique<TIBBase>(this);
    // Both hooks run before the connection or transaction goes, while the client calls can still
    // use it. A disconnect gives up the handle; the end of a transaction just closes the rows and
    // leaves the statement prepared.
    base_->OnBeforeDatabaseDisconnect = [this](QObject*) { DisconnectDatabase(); };
    base_->OnBeforeTransactionEnd = [this](QObject*) {
        if (open_)
            Close();
    };
    sql_ = new TStringList(this);
    sql_->OnChanging = [this](QObject*) { SQLChanging(); };
    sql_->OnChange = [this](QObject*) { SQLChanged(); };
    processedSQL_ = new TStringList(this);
    params_ = std::make_unique<TIBSQLDA>(this);
    record_ = std::make_unique<TIBSQLDA>(this);
    cursorName_ = objectName() + RandomDigits(kCursorNameDigits);
    if (auto* database = qobject_cast<TIBDatabase*>(owner))
        SetDatabase(database);
    else if (auto* transaction = qobject_cast<TIBTransaction*>(owner))
        SetTransaction(transaction);
}

TIBSQL::~TIBSQL() {
    // The handlers capture this, so they are detached before anything else is torn down; later
    // activity in the list can't call back into a half-destroyed statement.
    sql_->OnChanging = nullptr;
    sql_->OnChange = nullptr;
    try {
        // If Close raises, FreeHandle is skipped and the handle is left to the StatementHandle
        // member. No exception may leave a destructor.
        if (open_)
            Close();
        if (HasHandle())
            FreeHandle();
    } catch (const std::exception&) {
        // Nothing to report to; a handle still allocated is dropped by its owner.
    }
}

// ---- text

void TIBSQL::SetSQL(const TStringList& lines) {
    // Assigning an equal text is no change: the handle, the parameter values and the parsed form
    // all survive.
    if (lines.Text() == sql_->Text())
        return;
    sql_->BeginUpdate();
    try {
        sql_->Assign(lines);
    } catch (...) {
        // EndUpdate has to balance BeginUpdate on the failure path too, or the list would stay in
        // its updating state.
        sql_->EndUpdate();
        throw;
    }
    sql_->EndUpdate();
}

void TIBSQL::SQLChanging() {
    if (OnSQLChanging)
        OnSQLChanging(this);
    // The handler above runs first and still sees the old prepared statement. Dropping the handle
    // here makes the next ExecQuery prepare the new text, and it also ends an open cursor.
    if (HasHandle())
        FreeHandle();
}

void TIBSQL::SQLChanged() {
    // A parsed form keeps its additions only while it still describes the text.
    if (parsedSQL_ && parsedSQL_->Sql() != sql_->Text())
        parsedSQL_.reset();
    if (OnSQLChanged)
        OnSQLChanged(this);
}

// The statement owns the returned object. A pointer kept by a caller dies when SQL changes to a
// different text, because SQLChanged resets it.
TVexParsedSQL* TIBSQL::GetParsedSQL() {
    if (!parsedSQL_)
        parsedSQL_ = std::make_unique<TVexParsedSQL>(this, sql_->Text());
    return parsedSQL_.get();
}

QString TIBSQL::TextToPrepare() const {
    QString text = sql_->Text();
    if (text.isEmpty())
        IBError(ibeEmptyQuery);
    // An unmodified parsed form is ignored, so the text goes to the server as the user wrote it; a
    // modified one that rebuilds to nothing is an error, not a fallback to the old text.
    if (parsedSQL_ && parsedSQL_->Modified()) {
        text = parsedSQL_->ModSql();
        if (text.isEmpty())
            throw Exception(QStringLiteral("VexSQLParser error for sql: \"") + sql_->Text() +
                            QLatin1Char('"'));
    }
    return text;
}

// Turns the text into what the server accepts and sizes the parameter area from the names found.
// For "select NAME from T where ID = :ID" that is one entry named ID and a "?" in the text. With
// ParamCheck off the text passes unscanned, the area has no entries yet, and DescribeParams sizes
// it later.
void TIBSQL::Preprocess(const QString& text) {
    QString processed = text;
    QStringList names;
    if (ParamCheck) {
        TPreprocessedSQL result = PreprocessSQL(text, GenerateParamNames);
        processed = std::move(result.Text);
        names = std::move(result.Names);
    }
    // The prepare call passes length 0, which means zero-terminated text, so the server would stop
    // at an embedded zero anyway. Cutting here keeps ProcessedSQL equal to what is prepared.
    if (const qsizetype zero = processed.indexOf(QChar(0)); zero >= 0)
        processed.truncate(zero);
    if (processed.isEmpty())
        IBError(ibeEmptyQuery);
    // SetCount must come before AddName: it clears the old names, and AddName rejects an index
    // outside the count.
    params_->SetCount(int(names.size()));
    for (int i = 0; i < names.size(); ++i)
        params_->AddName(names[i], i);
    processedSQL_->SetText(processed);
    preparedText_ = base_->ConvertFromSys(processed);
}

// ---- prepare

void TIBSQL::Prepare() {
    CheckClosed();
    base_->CheckDatabase();
    base_->CheckTransaction();
    // The checks above run even for a prepared statement, so Prepare raises on an open cursor or
    // an unusable binding instead of returning silently.
    if (prepared_)
        return;
    Preprocess(TextToPrepare());
    try {
        PrepareOnServer();
    } catch (...) {
        // An allocated but unprepared handle must not survive, since HasHandle would report it as
        // usable. The inner catch keeps a failing free from replacing the original error, which is
        // rethrown below.
        if (HasHandle()) {
            try {
                FreeHandle();
            } catch (const std::exception&) {
                // the prepare's own error is the one to report
            }
        }
        throw;
    }
    prepared_ = true;
    failedSincePrepare_ = false;
    // Worked out once per prepare and reused by NoteDataChange after each execution; cursor
    // statements get an empty list.
    written_ = IsCursorType(statementType_) ? QStringList() : WrittenObjects(preparedText_);
    MonitorPrepare();
}

// The order is fixed: the type can be asked for only after the prepare, and it decides whether a
// result area is described. Each client call is evaluated before Call sees its status, so the
// details are already in the status vector.
void TIBSQL::PrepareOnServer() {
    const TIBClientAPI& api = IBClient();
    Call("isc_dsql_alloc_statement2",
         api.isc_dsql_alloc_statement2(StatusVector(), DBHandle(), Handle()), true);
    Call("isc_dsql_prepare",
         api.isc_dsql_prepare(StatusVector(), TRHandle(), Handle(), 0, preparedText_.constData(),
                              ushort(Dialect()), nullptr),
         true);
    ReadStatementType();
    switch (statementType_) {
    case sstGetSegment:
    case sstPutSegment:
    case sstStartTransaction:
        // Blob segment statements and SET TRANSACTION are refused. The handle is freed before
        // raising, so the handler in Prepare finds none left.
        FreeHandle();
        IBError(ibeNotPermitted);
    default:
        break;
    }
    // Types outside 1 to 13 count as prepared but are not described, so no buffers are set up for
    // them.
    if (statementType_ == sstUnknown || statementType_ > sstSetGenerator)
        return;
    DescribeParams();
    if (HasResultRow(statementType_))
        DescribeRecord();
}

void TIBSQL::ReadStatementType() {
    const QByteArray reply = SqlInfo(isc_info_sql_stmt_type, kStatementTypeInfoSize, false);
    if (reply.at(0) != isc_info_sql_stmt_type)
        IBError(ibeUnknownError);
    // The reply is the item byte, a two-byte length and then the value, low byte first. The bytes
    // 4, 0 after the item give length 4, and 1, 0, 0, 0 after those give 1, which is sstSelect.
    const int length = InfoInteger(reply, 1, 2);
    statementType_ = TIBSQLStatementType(InfoInteger(reply, 3, length));
}

void TIBSQL::DescribeParams() {
    if (ParamCheck) {
        // The parameter scan sized and named the area.
        if (params_->AsXSQLDA())
            Describe(*params_, "isc_dsql_describe_bind", IBClient().isc_dsql_describe_bind);
        params_->Initialize();
        return;
    }
    // Without the scan the server says how many "?" the text holds.
    DescribeSized(*params_, "isc_dsql_describe_bind", IBClient().isc_dsql_describe_bind);
}

void TIBSQL::DescribeRecord() {
    DescribeSized(*record_, "isc_dsql_describe", IBClient().isc_dsql_describe);
}

void TIBSQL::Describe(TIBSQLDA& area, const char* entryPoint, DescribeCall describe) {
    Call(entryPoint, describe(StatusVector(), Handle(), ushort(Dialect()), area.AsXSQLDA()), true);
}

void TIBSQL::DescribeSized(TIBSQLDA& area, const char* entryPoint, DescribeCall describe) {
    area.SetCount(1);
    Describe(area, entryPoint, describe);
    // Read sqld before SetCount, which overwrites it. A select of three columns reports 3 here
    // although just one entry was offered; the area grows to three and the second describe fills
    // them all. With one column the first describe was already complete.
    const int described = area.AsXSQLDA()->sqld;
    if (described > 1) {
        area.SetCount(described);
        Describe(area, entryPoint, describe);
    } else if (described == 0) {
        // An empty area makes AsXSQLDA return null, which tells the execute calls that there is no
        // area to pass.
        area.SetCount(0);
    }
    area.Initialize();
}

QByteArray TIBSQL::SqlInfo(char item, int bufferSize, bool raiseThroughStatement) {
    QByteArray reply(bufferSize, '\0');
    const char items[] = {item};
    const ISC_STATUS status = IBClient().isc_dsql_sql_info(
        StatusVector(), Handle(), short(sizeof items), items, short(bufferSize), reply.data());
    // Raising through the statement marks it as failed, after which Plan and RowsAffected give no
    // answer until the next prepare. The other way hands the status to the transaction, if there
    // is one.
    if (raiseThroughStatement) {
        if (status > 0)
            RaiseError("isc_dsql_sql_info");
    } else {
        Call("isc_dsql_sql_info", status, true);
    }
    return reply;
}

// ---- execute and fetch

void TIBSQL::ExecQuery() {
    CheckClosed();
    if (!prepared_)
        Prepare();
    CheckValidStatement();
    const TIBClientAPI& api = IBClient();
    if (IsCursorType(statementType_)) {
        OpenCursor();
    } else if (statementType_ == sstExecProcedure) {
        // A failed execution is reported as it is: executing again could repeat its work.
        Call("isc_dsql_execute2",
             api.isc_dsql_execute2(StatusVector(), TRHandle(), Handle(), ushort(Dialect()),
                                   params_->AsXSQLDA(), record_->AsXSQLDA()),
             true);
        // Reached only when the call above raised nothing, so a failed execution reports no
        // change.
        NoteDataChange();
        if (record_->Count() > 0) // the output row reads as a one-row cursor
            StartRows();
    } else {
        Call("isc_dsql_execute",
             api.isc_dsql_execute(StatusVector(), TRHandle(), Handle(), ushort(Dialect()),
                                  params_->AsXSQLDA()),
             true);
        NoteDataChange();
        if (statementType_ == sstDDL && Transaction())
            Transaction()->NoteMetadataChange(); // the datasets' catalogue facts may be old
    }
    MonitorExecute();
}

// Anything but a cursor may have written: a procedure, an insert, a DDL statement.
void TIBSQL::NoteDataChange() {
    if (TIBDatabase* database = Database())
        database->Catalogue().NoteDataChange(Transaction(), written_);
}

void TIBSQL::BatchInput(TIBBatchInput& input) {
    if (!prepared_)
        Prepare();
    // Set after the prepare, because the prepare is what sizes and names the area. Ready is called
    // even for a statement type that then reads no rows.
    input.SetArea(params_.get());
    input.Ready();
    switch (statementType_) {
    case sstInsert:
    case sstUpdate:
    case sstDelete:
    case sstExecProcedure:
        while (input.ReadParameters()) {
            ExecQuery();
            Close(); // a procedure's output row reads as an open cursor
        }
        break;
    default:
        break;
    }
}

void TIBSQL::BatchOutput(TIBBatchOutput& output) {
    CheckClosed();
    if (!prepared_)
        Prepare();
    // SELECT ... FOR UPDATE is left out here although it also reads through a cursor.
    if (statementType_ != sstSelect)
        return;
    try {
        ExecQuery();
        output.SetArea(record_.get());
        output.Ready();
        // With GoToFirstRecordOnExecute on, ExecQuery already stands on the first row and another
        // Next would lose it; with it off, the first row is fetched here.
        if (!GoToFirstRecordOnExecute)
            Next();
        while (!GetEOF() && output.WriteColumns())
            Next();
    } catch (...) {
        CloseQuietly();
        throw;
    }
    // On the normal path a failing close is reported, unlike the quiet one after an error.
    Close();
}

void TIBSQL::OpenCursor() {
    const TIBClientAPI& api = IBClient();
    // No output area is passed, so the server opens a cursor and the rows arrive through
    // isc_dsql_fetch.
    Call("isc_dsql_execute2",
         api.isc_dsql_execute2(StatusVector(), TRHandle(), Handle(), ushort(Dialect()),
                               params_->AsXSQLDA(), nullptr),
         true);
    const QByteArray cursor = cursorName_.toLatin1();
    Call("isc_dsql_set_cursor_name",
         api.isc_dsql_set_cursor_name(StatusVector(), Handle(), cursor.constData(), 0), true);
    StartRows();
}

void TIBSQL::StartRows() {
    ResetCursorState();
    // Must be set before Next: if the first fetch fails, Close frees the server's cursor only
    // while open_ is true.
    open_ = true;
    bof_ = true;
    if (GoToFirstRecordOnExecute)
        Next();
}

TIBSQLDA* TIBSQL::Next() {
    if (eof_)
        return nullptr;
    CheckValidStatement();
    // The execution already put the single output row into record_. The first call hands it out
    // and raises recordCount_ from 0 to 1; the second sets eof_. Nothing is fetched.
    if (statementType_ == sstExecProcedure) {
        if (recordCount_ == 0) {
            ++recordCount_;
            bof_ = false;
            return record_.get();
        }
        eof_ = true;
        return nullptr;
    }
    return FetchRow();
}

TIBSQLDA* TIBSQL::FetchRow() {
    const ISC_STATUS status =
        IBClient().isc_dsql_fetch(StatusVector(), Handle(), ushort(Dialect()), record_->AsXSQLDA());
    // Status 100 is the normal end of the rows. A cursor error is treated as the end as well, not
    // raised.
    if (status == kFetchNoMoreRows || (status != 0 && StatusVectorHasCode({isc_dsql_cursor_err}))) {
        eof_ = true;
        MonitorFetch();
        return nullptr;
    }
    if (status > 0) {
        try {
            RaiseError("isc_dsql_fetch");
        } catch (...) {
            // The cursor is closed before the error goes on, so the caller can execute again
            // without calling Close itself.
            CloseQuietly();
            throw;
        }
    }
    ++recordCount_;
    bof_ = false;
    MonitorFetch();
    return record_.get();
}

void TIBSQL::ResetCursorState() {
    eof_ = false;
    bof_ = false;
    open_ = false;
    recordCount_ = 0;
}

void TIBSQL::Close() {
    ISC_STATUS status = 0;
    // DSQL_close ends the cursor but keeps the statement prepared. A procedure's row has no server
    // cursor, so closing it changes local state alone.
    if (HasHandle() && IsCursorType(statementType_) && open_)
        status = IBClient().isc_dsql_free_statement(StatusVector(), Handle(), DSQL_close);
    // Reset before the status is examined, so the statement counts as closed even if an error is
    // raised below. Errors saying that the handle or cursor is already gone are ignored, since the
    // goal is reached.
    ResetCursorState();
    if (status > 0 && StatusVector()[0] == 1 &&
        !StatusVectorHasCode({isc_bad_stmt_handle, isc_dsql_cursor_close_err}))
        RaiseError("isc_dsql_free_statement");
}

void TIBSQL::CloseQuietly() {
    try {
        Close();
    } catch (const std::exception&) {
        // the error that made us close is the one to report
    }
}

void TIBSQL::FreeHandle() {
    record_->SetCount(0);
    params_->SetCount(0);
    ISC_STATUS status = 0;
    if (HasHandle())
        status = IBClient().isc_dsql_free_statement(StatusVector(), Handle(), DSQL_drop);
    // Zeroed whatever the status was, so that neither a later call nor the StatementHandle
    // destructor drops the handle twice. All state is cleared before an error can be raised.
    handle_.value = 0;
    prepared_ = false;
    failedSincePrepare_ = false;
    ResetCursorState(); // dropping the statement also closed its cursor
    if (status > 0 && StatusVector()[0] == 1 && !StatusVectorHasCode({isc_bad_stmt_handle}))
        RaiseError("isc_dsql_free_statement");
}

void TIBSQL::DisconnectDatabase() {
    if (!HasHandle())
        return;
    Close();
    FreeHandle();
}

// ---- columns and parameters

TIBSQLVAR* TIBSQL::GetFields(int index) const {
    if (index < 0 || index >= record_->Count())
        IBError(ibeFieldNotFound, {QString::number(index)});
    return record_->GetXSQLVAR(index);
}

int TIBSQL::FieldIndex(const QString& name) const {
    const TIBSQLVAR* var = record_->VarByName(name);
    return var ? var->Index() : -1;
}

TIBSQLVAR* TIBSQL::FieldByName(const QString& name) const {
    return record_->ByName(name);
}

TIBSQLDA* TIBSQL::GetSQLParams() {
    // Parameters exist only after a prepare, so asking for one by name is enough to trigger it;
    // errors in the SQL can therefore surface here.
    if (!prepared_)
        Prepare();
    return params_.get();
}

TIBSQLVAR* TIBSQL::ParamByName(const QString& name) {
    return GetSQLParams()->ByName(name);
}

// ---- information

QString TIBSQL::Plan() {
    const bool hasPlan = statementType_ == sstSelect || statementType_ == sstUpdate ||
                         statementType_ == sstDelete || statementType_ == sstSelectForUpdate;
    if (!prepared_ || failedSincePrepare_ || !hasPlan)
        return QString();
    const QByteArray reply = SqlInfo(isc_info_sql_get_plan, kPlanInfoSize, false);
    if (reply.at(0) != isc_info_sql_get_plan)
        IBError(ibeUnknownError);
    // The three leading bytes are the item and the length. In a 16385-byte buffer at most 16382
    // bytes of plan remain, and the clamp keeps a larger or negative length within that.
    const int length = std::clamp(int(InfoInteger(reply, 1, 2)), 0, int(reply.size()) - 3);
    return base_->ConvertToSys(reply.mid(3, length)).trimmed();
}

int TIBSQL::RowsAffected() {
    if (!prepared_ || failedSincePrepare_)
        return -1;
    // Raises through the statement, so a failure here makes later calls return -1 until the next
    // prepare.
    const QByteArray reply = SqlInfo(isc_info_sql_records, kRecordsInfoSize, true);
    char wanted = 0;
    switch (statementType_) {
    case sstInsert:
        wanted = isc_info_req_insert_count;
        break;
    case sstUpdate:
        wanted = isc_info_req_update_count;
        break;
    case sstDelete:
        wanted = isc_info_req_delete_count;
        break;
    default:
        return -1;
    }
    return InfoRecordCount(reply, wanted);
}

// ---- the SQL monitor

QString TIBSQL::MonitorName() const {
    QObject* owner = parent();
    // A statement working inside a dataset is reported under the dataset's name.
    return qobject_cast<TDataSet*>(owner) ? owner->objectName() : objectName();
}

void TIBSQL::MonitorPrepare() {
    TIBSQLMonitorHook* hook = GetMonitorHook();
    if (!hook->Enabled())
        return;
    QString plan;
    try {
        // Plan answers only once prepared_ is set, which is why Prepare sends this notice last.
        plan = Plan();
    } catch (const std::exception&) {
        // the monitor never makes a prepared statement fail
    }
    hook->NotifyPrepare(Database(), MonitorName(), sql_->Text(), plan);
}

void TIBSQL::MonitorExecute() {
    TIBSQLMonitorHook* hook = GetMonitorHook();
    if (!hook->Enabled())
        return;
    QStringList lines;
    for (int i = 0; i < params_->Count(); ++i) {
        const TIBSQLVAR* param = params_->GetXSQLVAR(i);
        QString value = QStringLiteral("<NULL>");
        if (!param->GetIsNull()) {
            // The statement has already run, so a value that can't be shown as text becomes a
            // placeholder and does not turn into an execution error.
            try {
                value = param->GetAsString();
            } catch (const std::exception&) {
                value = QStringLiteral("<Cannot print value>");
            }
        }
        lines << param->Name() + QStringLiteral(" = ") + value;
    }
    hook->NotifyExecute(Database(), MonitorName(), sql_->Text(), lines);
}

void TIBSQL::MonitorFetch() {
    TIBSQLMonitorHook* hook = GetMonitorHook();
    if (hook->Enabled())
        hook->NotifyFetch(Database(), MonitorName(), sql_->Text(), eof_);
}

// ---- calls and checks

ISC_STATUS TIBSQL::Call(const char* entryPoint, ISC_STATUS errCode, bool raiseError) {
    if (TIBTransaction* transaction = Transaction())
        return transaction->Call(entryPoint, errCode, raiseError);
    // Only positive statuses are errors here; the fetch end code never comes this way because
    // FetchRow examines its own status.
    if (raiseError && errCode > 0)
        RaiseError(entryPoint);
    return 0;
}

void TIBSQL::RaiseError(const char* entryPoint) {
    // During a prepare the flag stays off, since Prepare discards the handle anyway. Once set, it
    // lasts until FreeHandle or a new successful prepare.
    if (prepared_)
        failedSincePrepare_ = true;
    const TIBDatabase* database = Database();
    IBDataBaseError(database ? database->ClientCodePage() : CP_NONE, entryPoint);
}

void TIBSQL::CheckClosed() const {
    if (open_)
        IBError(ibeSQLOpen);
}

void TIBSQL::CheckOpen() const {
    if (!open_)
        IBError(ibeSQLClosed);
}

void TIBSQL::CheckValidStatement() const {
    base_->CheckTransaction();
    if (!HasHandle())
        IBError(ibeInvalidStatementHandle);
}

int TIBSQL::Dialect() const {
    const TIBDatabase* database = Database();
    return database ? database->SQLDialect() : 3;
}
