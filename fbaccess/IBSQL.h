#pragma once

#include "base/properties.h"
#include "base/stringlist.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQLDA.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

#include <ibase.h>

class TVexParsedSQL;

// One side of a batch transfer. The statement hands it its parameter area (input) or its
// result area (output), then calls Ready once and the row step once per row. The program
// itself has no implementation; a caller that moves rows in bulk writes one.
class TIBBatch {
public:
    virtual ~TIBBatch() = default;
    TIBSQLDA* Area() const { return area_; }
    void SetArea(TIBSQLDA* area) { area_ = area; }
    virtual void Ready() = 0;

private:
    TIBSQLDA* area_ = nullptr;
};

class TIBBatchInput : public TIBBatch {
public:
    // Fills the parameter area with the next row; false when there is none.
    virtual bool ReadParameters() = 0;
};

class TIBBatchOutput : public TIBBatch {
public:
    // Takes the current row of the result area; false refuses it and ends the transfer.
    virtual bool WriteColumns() = 0;
};

// The server's statement types (its statement-type information item).
enum TIBSQLStatementType : quint8 {
    sstUnknown = 0,
    sstSelect = 1,
    sstInsert = 2,
    sstUpdate = 3,
    sstDelete = 4,
    sstDDL = 5,
    sstGetSegment = 6,
    sstPutSegment = 7,
    sstExecProcedure = 8,
    sstStartTransaction = 9,
    sstCommit = 10,
    sstRollback = 11,
    sstSelectForUpdate = 12,
    sstSetGenerator = 13,
};

// The statement component: an SQL text with named parameters, prepared on the server into
// a statement handle that it alone owns, described into a parameter area and a result area
// (TIBSQLDA), executed, and read row by row through a server cursor.
//
//   TIBSQL q(nullptr);
//   q.SetDatabase(&db);                      // and its default transaction
//   q.SQL()->SetText("select NAME from T where ID = :ID");
//   q.ParamByName("ID")->SetAsLong(7);       // prepares
//   for (q.ExecQuery(); !q.GetEOF(); q.Next())
//       use(q.FieldByName("NAME")->AsString());
//   q.Close();
//
// A parsed form of a SELECT (GetParsedSQL) can take extra WHERE conditions and ORDER BY
// items; once it is modified, the next prepare uses its rebuilt text. Changing SQL frees
// the handle, and drops a parsed form built from another text.
//
// Lifetime: the database and the transaction may go first (the binding forgets them; a
// disconnect closes the cursor and frees the handle first). Destroying the statement
// closes and frees quietly.
class TIBSQL : public QObject {
    Q_OBJECT
    Q_PROPERTY(TIBDatabase* Database READ Database WRITE SetDatabase)
    Q_PROPERTY(TIBTransaction* Transaction READ Transaction WRITE SetTransaction)
    Q_PROPERTY(bool GoToFirstRecordOnExecute MEMBER GoToFirstRecordOnExecute)
    Q_PROPERTY(bool ParamCheck MEMBER ParamCheck)
    Q_PROPERTY(TStringList* SQL READ SQL)
    Q_PROPERTY(TNotifyEvent OnSQLChanging READ GetOnSQLChanging WRITE SetOnSQLChanging)
    Q_PROPERTY(TNotifyEvent OnSQLChanged READ GetOnSQLChanged WRITE SetOnSQLChanged)

public:
    // Loads the client library (a missing client raises). An owner that is a connection
    // or a transaction becomes the statement's database or transaction.
    explicit TIBSQL(QObject* owner = nullptr);
    ~TIBSQL() override;

    TIBDatabase* Database() const { return base_->Database(); }
    void SetDatabase(TIBDatabase* database) { base_->SetDatabase(database); }
    TIBTransaction* Transaction() const { return base_->Transaction(); }
    void SetTransaction(TIBTransaction* transaction) { base_->SetTransaction(transaction); }
    TIBBase* Base() const { return base_.get(); }
    // The database's SQL dialect; 3 without a database.
    int Dialect() const;
    isc_db_handle* DBHandle() const { return base_->GetDBHandle(); }
    isc_tr_handle* TRHandle() const { return base_->GetTRHandle(); }

    TStringList* SQL() const { return sql_; }
    // Copies the lines when their text differs from the current one.
    void SetSQL(const TStringList& lines);
    // The text last prepared (parameters replaced by "?").
    const TStringList* ProcessedSQL() const { return processedSQL_; }

    void Prepare();
    void ExecQuery();
    // The next row's result area, or null at the end.
    TIBSQLDA* Next();
    void Close();
    void FreeHandle();

    // Executes an insert, update, delete or procedure once for every row the input reads;
    // other statements execute nothing.
    void BatchInput(TIBBatchInput& input);
    // Passes a select's rows to the output until the end or until it refuses one; the
    // cursor is closed at the end whatever happens. Other statements pass nothing.
    void BatchOutput(TIBBatchOutput& output);

    bool Prepared() const { return prepared_; }
    bool Open() const { return open_; }
    bool GetEOF() const { return eof_ || !open_; }
    bool Eof() const { return GetEOF(); }
    bool Bof() const { return bof_; }
    int RecordCount() const { return recordCount_; }
    TIBSQLStatementType SQLType() const { return statementType_; }
    isc_stmt_handle* Handle() { return &handle_.value; }
    bool HasHandle() const { return handle_.value != 0; }
    const QString& CursorName() const { return cursorName_; }

    TIBSQLDA* Current() const { return record_.get(); }
    int GetFieldCount() const { return record_->Count(); }
    // Raises ibeFieldNotFound with the index outside 0 .. GetFieldCount() - 1.
    TIBSQLVAR* GetFields(int index) const;
    TIBSQLVAR* Fields(int index) const { return GetFields(index); }
    int FieldIndex(const QString& name) const;
    TIBSQLVAR* FieldByName(const QString& name) const;
    // Prepares first when needed.
    TIBSQLDA* GetSQLParams();
    TIBSQLDA* Params() { return GetSQLParams(); }
    TIBSQLVAR* ParamByName(const QString& name);
    QString UniqueRelationName() const { return record_->UniqueRelationName(); }

    // The server's plan of a prepared select, update or delete; empty otherwise.
    QString Plan();
    // Rows changed by the last execution of an insert, update or delete; -1 otherwise and
    // while an error reported on the prepared statement stands.
    int RowsAffected();

    // The parsed form of SQL, built on first use.
    TVexParsedSQL* GetParsedSQL();

    // Runs before every change of SQL: fires OnSQLChanging and frees the handle.
    void SQLChanging();

    // Passes a client call's status to the transaction (which raises server errors with
    // its database's code page); without a transaction, raises through this statement.
    ISC_STATUS Call(const char* entryPoint, ISC_STATUS errCode, bool raiseError);
    void CheckClosed() const;
    void CheckOpen() const;
    void CheckValidStatement() const;

    bool GoToFirstRecordOnExecute = true;
    bool ParamCheck = true;
    // A placeholder without a name gets "IBParam" + a counter instead of raising.
    bool GenerateParamNames = false;
    TNotifyEvent OnSQLChanging;
    TNotifyEvent OnSQLChanged;
    TNotifyEvent GetOnSQLChanging() const { return OnSQLChanging; }
    void SetOnSQLChanging(TNotifyEvent handler) { OnSQLChanging = std::move(handler); }
    TNotifyEvent GetOnSQLChanged() const { return OnSQLChanged; }
    void SetOnSQLChanged(TNotifyEvent handler) { OnSQLChanged = std::move(handler); }

private:
    // The one owner of the client statement handle: dropped quietly if still allocated
    // when the statement goes.
    struct StatementHandle {
        StatementHandle() = default;
        StatementHandle(const StatementHandle&) = delete;
        StatementHandle& operator=(const StatementHandle&) = delete;
        ~StatementHandle();
        isc_stmt_handle value = 0;
    };

    // Raises the calling thread's status as this statement's error, marking a prepared
    // statement as failed.
    [[noreturn]] void RaiseError(const char* entryPoint);
    void SQLChanged();
    QString TextToPrepare() const;
    void Preprocess(const QString& text);
    void PrepareOnServer();
    void ReadStatementType();
    void DescribeParams();
    void DescribeRecord();
    using DescribeCall = decltype(&::isc_dsql_describe);
    void Describe(TIBSQLDA& area, const char* entryPoint, DescribeCall describe);
    // Describes into a one-entry area, then again into one of the server's count (none
    // when it has none), and sets up the buffers.
    void DescribeSized(TIBSQLDA& area, const char* entryPoint, DescribeCall describe);
    QByteArray SqlInfo(char item, int bufferSize, bool raiseThroughStatement);
    void OpenCursor();
    // Opens the rows for reading and, when asked to, moves to the first.
    void StartRows();
    TIBSQLDA* FetchRow();
    // Closes after a failure, keeping that failure as the error to report.
    void CloseQuietly();
    void ResetCursorState();
    void DisconnectDatabase();
    // Notices for the SQL monitor; nothing is computed while it is disabled.
    QString MonitorName() const;
    void MonitorPrepare();
    void MonitorExecute();
    void MonitorFetch();
    void NoteDataChange();

    std::unique_ptr<TIBBase> base_;
    bool bof_ = false;
    bool eof_ = false;
    bool open_ = false;
    bool prepared_ = false;
    int recordCount_ = 0;
    QString cursorName_;
    StatementHandle handle_;
    TStringList* sql_;
    TStringList* processedSQL_;
    QByteArray preparedText_;
    QStringList written_; // what the prepared statement may touch (WrittenObjects)
    std::unique_ptr<TIBSQLDA> params_;
    std::unique_ptr<TIBSQLDA> record_;
    TIBSQLStatementType statementType_ = sstUnknown;
    bool failedSincePrepare_ = false;
    std::unique_ptr<TVexParsedSQL> parsedSQL_;
};
