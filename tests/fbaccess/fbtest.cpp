/*
 * Runs SQL for the tests straight through the IBClient() entry points. Statement allocates and
 * prepares on construction, executes or fetches on request and drops its handle on destruction;
 * the Select helpers reduce one fetched column to bytes, an integer or a blob id. Apart from that
 * drop, the calls write to the shared StatusVector(), and Check raises an exception when the
 * returned status is not zero.
 */
#include "tests/fbaccess/fbtest.h"

#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstring>
#include <vector>

namespace {

// The client call runs while the argument is evaluated, so the shared vector is filled before
// IBDataBaseError reads it; another client call in between could overwrite it. Server text is
// decoded as code page 1252.
void Check(const char* call, ISC_STATUS status) {
    if (status)
        IBDataBaseError(1252, call);
}

// One XSQLDA with room for n variables, zeroed.
class SqlDA {
public:
    explicit SqlDA(int n) : bytes_(XSQLDA_LENGTH(n), 0) {
        da()->version = SQLDA_VERSION1;
        da()->sqln = short(n);
    }
    XSQLDA* da() { return reinterpret_cast<XSQLDA*>(bytes_.data()); }

private:
    std::vector<char> bytes_;
};

class Statement {
public:
    Statement(TIBDatabase& db, TIBTransaction& tr, const QString& sql) : tr_(tr) {
        const TIBClientAPI& api = IBClient();
        Check("isc_dsql_alloc_statement2",
              api.isc_dsql_alloc_statement2(StatusVector(), db.Handle(), &handle_));
        const QByteArray text = db.ConvertFromSys(sql);
        Check("isc_dsql_prepare",
              api.isc_dsql_prepare(StatusVector(), tr.Handle(), &handle_, 0, text.constData(),
                                   ushort(db.SQLDialect()), out_.da()));
    }
    // A vector of its own leaves the shared one intact when the statement is dropped during an
    // exception, and the result is ignored because a destructor must not throw.
    ~Statement() {
        ISC_STATUS_ARRAY ignored;
        IBClient().isc_dsql_free_statement(ignored, &handle_, DSQL_drop);
    }
    void Execute(XSQLDA* in) {
        Check("isc_dsql_execute",
              IBClient().isc_dsql_execute(StatusVector(), tr_.Handle(), &handle_, 1, in));
    }
    QByteArray FetchFirstColumn() {
        XSQLVAR& var = out_.da()->sqlvar[0];
        // sqllen leaves out the two-byte length that precedes VARCHAR data: a sqllen of 10 needs
        // 12 bytes.
        std::vector<char> data(var.sqllen + 2);
        short indicator = 0;
        var.sqldata = data.data();
        var.sqlind = &indicator;
        Execute(nullptr);
        const ISC_STATUS status = IBClient().isc_dsql_fetch(StatusVector(), &handle_, 1, out_.da());
        // 100 marks the end of the rows. It is tested before Check, which would report it as a
        // server error.
        if (status == 100)
            throw Exception(QStringLiteral("no row"));
        Check("isc_dsql_fetch", status);
        if (indicator < 0)
            return QByteArray();
        // The low bit of sqltype only says whether the column can be null: 448 and 449 both mean
        // SQL_VARYING.
        switch (var.sqltype & ~1) {
        case SQL_VARYING: {
            short length;
            std::memcpy(&length, data.data(), sizeof length);
            return QByteArray(data.data() + 2, length);
        }
        case SQL_TEXT:
            return QByteArray(data.data(), var.sqllen);
        case SQL_SHORT:
            return QByteArray::number(*reinterpret_cast<ISC_SHORT*>(data.data()));
        case SQL_LONG:
            return QByteArray::number(*reinterpret_cast<ISC_LONG*>(data.data()));
        case SQL_INT64:
            return QByteArray::number(qint64(*reinterpret_cast<ISC_INT64*>(data.data())));
        default:
            return QByteArray(data.data(), var.sqllen);
        }
    }

private:
    TIBTransaction& tr_;
    isc_stmt_handle handle_ = 0;
    SqlDA out_{1};
};

} // namespace

void ExecSQL(TIBDatabase& db, TIBTransaction& tr, const QString& sql) {
    const QByteArray text = db.ConvertFromSys(sql);
    Check("isc_dsql_execute_immediate", IBClient().isc_dsql_execute_immediate(
                                            StatusVector(), db.Handle(), tr.Handle(), 0,
                                            text.constData(), ushort(db.SQLDialect()), nullptr));
}

void ExecWithBlob(TIBDatabase& db, TIBTransaction& tr, const QString& sql, const ISC_QUAD& id) {
    Statement statement(db, tr, sql);
    SqlDA in(1);
    in.da()->sqld = 1;
    XSQLVAR& var = in.da()->sqlvar[0];
    ISC_QUAD value = id;
    short indicator = 0;
    // The added 1 marks the parameter as nullable, so the client reads the indicator; 0 there
    // means a value is present.
    var.sqltype = SQL_BLOB + 1;
    var.sqllen = sizeof(ISC_QUAD);
    var.sqldata = reinterpret_cast<char*>(&value);
    var.sqlind = &indicator;
    statement.Execute(in.da());
}

QByteArray SelectBytes(TIBDatabase& db, TIBTransaction& tr, const QString& sql) {
    Statement statement(db, tr, sql);
    return statement.FetchFirstColumn();
}

qint64 SelectInt(TIBDatabase& db, TIBTransaction& tr, const QString& sql) {
    return SelectBytes(db, tr, sql).toLongLong();
}

ISC_QUAD SelectBlobID(TIBDatabase& db, TIBTransaction& tr, const QString& sql) {
    const QByteArray bytes = SelectBytes(db, tr, sql);
    ISC_QUAD id = {0, 0};
    // A NULL column arrives as an empty array and leaves the id at {0, 0}.
    if (bytes.size() == sizeof id)
        std::memcpy(&id, bytes.constData(), sizeof id);
    return id;
}

std::unique_ptr<TIBDatabase> MakeDatabase(const QString& path, const QStringList& extra,
                                          QObject* owner) {
    auto db = std::make_unique<TIBDatabase>(owner);
    db->LoginPrompt = false;
    db->SetDatabaseName(path);
    db->Params()->AddStrings(TestDatabase::ConnectParams() + extra);
    return db;
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    // Asked once more, so that a condition met during the last pass counts even when the time has
    // run out.
    return condition();
}

// testDb, being a member, is already constructed when this body runs.
FbTest::FbTest() {
    EmbeddedFirebird::Instance();
    CheckIBLoaded();
}

int CountRowsElsewhere(const TestDatabase& db) {
    return db.Scalar(QStringLiteral("SELECT COUNT(*) FROM FBA_ROWS")).trimmed().toInt();
}
