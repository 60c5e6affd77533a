// Opens a 100 000-row table of mixed types and reads it to the end three ways, on the same
// embedded database in one run: a plain isc_dsql_fetch loop, the Firebird dataset (through
// its fields) and Qt's own Firebird driver (QIBASE). Prints the best of a few rounds, the
// ratios and the dataset's memory per row.

#include "base/codepages.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kRounds = 5;
const char* const kSelect = "select ID, NAME, AMOUNT, CREATED, RATIO from IBD_BENCH";

// What every reader adds up, so that no read can be skipped and the three can be compared.
struct Totals {
    qint64 rows = 0;
    qint64 ids = 0;
    qint64 chars = 0;
    double amounts = 0;

    bool operator==(const Totals& o) const {
        return rows == o.rows && ids == o.ids && chars == o.chars &&
               std::abs(amounts - o.amounts) < 0.5;
    }
};

double Ms(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void Check(const char* call, ISC_STATUS status) {
    if (status)
        IBDataBaseError(1252, call);
}

// The raw client: prepare, describe, execute, fetch until 100, reading each column.
Totals RawLoop(TIBDatabase& db, TIBTransaction& tr) {
    const TIBClientAPI& api = IBClient();
    isc_stmt_handle stmt = 0;
    Check("isc_dsql_alloc_statement2",
          api.isc_dsql_alloc_statement2(StatusVector(), db.Handle(), &stmt));
    std::vector<char> area(XSQLDA_LENGTH(5), 0);
    auto* da = reinterpret_cast<XSQLDA*>(area.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 5;
    Check("isc_dsql_prepare",
          api.isc_dsql_prepare(StatusVector(), tr.Handle(), &stmt, 0, kSelect, 3, da));
    std::vector<std::vector<char>> data(5);
    std::vector<ISC_SHORT> nulls(5);
    for (int i = 0; i < 5; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        data[i].resize(static_cast<size_t>(v.sqllen) + 2);
        v.sqldata = data[i].data();
        v.sqlind = &nulls[i];
    }
    Check("isc_dsql_execute", api.isc_dsql_execute(StatusVector(), tr.Handle(), &stmt, 3, nullptr));
    Totals t;
    while (api.isc_dsql_fetch(StatusVector(), &stmt, 3, da) == 0) {
        ++t.rows;
        ISC_LONG id;
        std::memcpy(&id, da->sqlvar[0].sqldata, sizeof id);
        t.ids += id;
        ISC_USHORT length;
        std::memcpy(&length, da->sqlvar[1].sqldata, sizeof length);
        t.chars +=
            DecodeText(QByteArray::fromRawData(da->sqlvar[1].sqldata + 2, length), 1252).size();
        ISC_INT64 amount;
        std::memcpy(&amount, da->sqlvar[2].sqldata, sizeof amount);
        t.amounts += static_cast<double>(amount) / 100.0;
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, da->sqlvar[3].sqldata, sizeof ts);
        double ratio;
        std::memcpy(&ratio, da->sqlvar[4].sqldata, sizeof ratio);
        t.amounts += ts.timestamp_date * 0.0 + ratio * 0.0;
    }
    api.isc_dsql_free_statement(StatusVector(), &stmt, DSQL_drop);
    return t;
}

// The five columns read through a dataset's fields into the totals.
class FieldReader {
public:
    explicit FieldReader(TDataSet& ds)
        : id_(ds.FieldByName(QStringLiteral("ID"))), name_(ds.FieldByName(QStringLiteral("NAME"))),
          amount_(ds.FieldByName(QStringLiteral("AMOUNT"))),
          created_(ds.FieldByName(QStringLiteral("CREATED"))),
          ratio_(ds.FieldByName(QStringLiteral("RATIO"))) {}

    void Add(Totals& t) const {
        ++t.rows;
        t.ids += id_->AsInteger();
        t.chars += name_->AsString().size();
        t.amounts += amount_->AsCurrency() + created_->AsDateTime() * 0.0 + ratio_->AsFloat() * 0.0;
    }

private:
    TField* id_;
    TField* name_;
    TField* amount_;
    TField* created_;
    TField* ratio_;
};

// From the cursor to the end.
Totals ReadToEnd(TDataSet& ds, const FieldReader& fields) {
    Totals t;
    for (; !ds.Eof(); ds.Next())
        fields.Add(t);
    return t;
}

class BenchDataSet : public TIBCustomDataSet {
public:
    BenchDataSet() = default;
    ~BenchDataSet() override { Close(); }
    using TIBCustomDataSet::Cache;
};

// The dataset's own parts, best of the rounds.
struct Parts {
    double open = 1e300;
    double reread = 1e300;
    double moves = 1e300;
    double close = 1e300;
};

// The dataset: opened on the SELECT and read to the end through its fields (timed by the
// caller); then the parts, timed here.
Totals DataSetLoop(TIBDatabase& db, TIBTransaction& tr, size_t* bytesPerRow, int* recordSize,
                   Parts* parts, double* readMs) {
    BenchDataSet ds;
    ds.SetDatabase(&db);
    ds.SetTransaction(&tr);
    ds.QSelect()->SQL()->SetText(QString::fromLatin1(kSelect));
    const size_t heapBefore = mallinfo2().uordblks;
    const double openMs = Ms([&] { ds.Open(); });
    const auto start = std::chrono::steady_clock::now();
    const FieldReader fields(ds);
    const Totals t = ReadToEnd(ds, fields);
    *readMs =
        openMs +
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    *bytesPerRow =
        (mallinfo2().uordblks - heapBefore + ds.Cache().BytesHeld()) / static_cast<size_t>(kRows);
    // The parts that are the dataset's own: opening, and moving and reading once the rows
    // are cached.
    const double reread = Ms([&] {
        ds.First();
        ReadToEnd(ds, fields);
    });
    const double moves = Ms([&] {
        for (ds.First(); !ds.Eof(); ds.Next()) {
        }
    });
    parts->open = std::min(parts->open, openMs);
    parts->reread = std::min(parts->reread, reread);
    parts->moves = std::min(parts->moves, moves);
    *recordSize = ds.Cache().Layout().RecordSize();
    const double closeMs = Ms([&] { ds.Close(); });
    parts->close = std::min(parts->close, closeMs);
    *readMs += closeMs;
    return t;
}

// The query dataset over the same SELECT, opened and read to the end through its fields.
Totals QueryLoop(TIBDatabase& db, TIBTransaction& tr) {
    TIBQuery q;
    q.SetDatabase(&db);
    q.SetTransaction(&tr);
    q.SQL()->SetText(QString::fromLatin1(kSelect));
    q.Open();
    const Totals t = ReadToEnd(q, FieldReader(q));
    q.Close();
    return t;
}

// Qt's driver, forward only (no row cache of its own).
Totals QtLoop() {
    Totals t;
    {
        QSqlDatabase qdb = QSqlDatabase::database(QStringLiteral("bench"));
        QSqlQuery q(qdb);
        q.setForwardOnly(true);
        if (!q.exec(QString::fromLatin1(kSelect)))
            std::printf("QIBASE: %s\n", qPrintable(q.lastError().text()));
        while (q.next()) {
            ++t.rows;
            t.ids += q.value(0).toInt();
            t.chars += q.value(1).toString().size();
            t.amounts += q.value(2).toDouble() + q.value(3).toDateTime().isValid() * 0.0 +
                         q.value(4).toDouble() * 0.0;
        }
    }
    return t;
}

void Row(const char* what, double ms, double raw) {
    if (ms >= 1e300)
        return; // not run
    std::printf("%-34s %9.1f ms  %7.3f us/row", what, ms, ms * 1000.0 / kRows);
    if (raw < 1e300)
        std::printf("  %5.2fx raw", ms / raw);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    EmbeddedFirebird::Instance();
    CheckIBLoaded();
    TestDatabase testDb({QStringLiteral("ibdataset_bench.sql")});

    TIBDatabase db;
    db.LoginPrompt = false;
    db.SetDatabaseName(testDb.Path());
    db.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    db.Open();
    TIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();

    {
        QSqlDatabase qdb =
            QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench"));
        qdb.setDatabaseName(testDb.Path());
        qdb.setUserName(QStringLiteral("SYSDBA"));
        qdb.setPassword(QStringLiteral("masterkey"));
        qdb.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=WIN1252"));
        if (!qdb.open())
            std::printf("QIBASE cannot open: %s\n", qPrintable(qdb.lastError().text()));
    }

    double raw = 1e300, dataset = 1e300, query = 1e300, qt = 1e300;
    Totals tRaw, tDataSet, tQuery, tQt;
    size_t bytesPerRow = 0;
    Parts parts;
    int recordSize = 0;
    // One reader alone ("raw", "dataset", "query" or "qt" as the argument), for profiling.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const auto runs = [&](const char* reader) {
        return only.isEmpty() || only == QLatin1String(reader);
    };
    for (int round = 0; round < kRounds; ++round) {
        if (runs("raw"))
            raw = std::min(raw, Ms([&] { tRaw = RawLoop(db, tr); }));
        if (runs("dataset")) {
            double readMs = 0;
            tDataSet = DataSetLoop(db, tr, &bytesPerRow, &recordSize, &parts, &readMs);
            dataset = std::min(dataset, readMs);
        }
        if (runs("query"))
            query = std::min(query, Ms([&] { tQuery = QueryLoop(db, tr); }));
        if (runs("qt"))
            qt = std::min(qt, Ms([&] { tQt = QtLoop(); }));
    }
    std::printf("open and read %d rows (ID integer, NAME varchar(40), AMOUNT numeric(15,2), "
                "CREATED timestamp, RATIO double), best of %d:\n",
                kRows, kRounds);
    Row("raw isc_dsql_fetch loop", raw, raw);
    Row("TIBCustomDataSet (through fields)", dataset, raw);
    Row("TIBQuery (through fields)", query, raw);
    Row("Qt QIBASE driver (forward only)", qt, raw);
    if (only.isEmpty())
        std::printf("dataset / raw %.2f (aim 1.2 or less), dataset / Qt %.2f (aim below 1)\n",
                    dataset / raw, dataset / qt);
    if (runs("dataset")) {
        std::printf("dataset parts: open %.1f ms, moving through the cached rows %.1f ms, the "
                    "same reading the five fields %.1f ms, close %.1f ms\n",
                    parts.open, parts.moves, parts.reread, parts.close);
        std::printf("dataset memory: %zu bytes per row (cache chunks and heap; one record is "
                    "%d bytes)\n",
                    bytesPerRow, recordSize);
    }
    if (only.isEmpty() && (!(tRaw == tDataSet) || !(tRaw == tQt) || !(tRaw == tQuery)))
        std::printf("WARNING: the readers disagree (rows %lld / %lld / %lld)\n",
                    static_cast<long long>(tRaw.rows), static_cast<long long>(tDataSet.rows),
                    static_cast<long long>(tQt.rows));
    QSqlDatabase::database(QStringLiteral("bench")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return 0;
}
