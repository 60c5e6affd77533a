// Brings a 30 MB program file up to date from EJECUTABLES two ways on the same embedded
// database, in one run: UpdateProgramFile, and a plain read of the same blob through the
// client (isc_get_segment) inflated with zlib into a file. Rounds alternate after a
// warm-up; prints the median of the per-round ratios and their spread.

#include "base/datetime.h"
#include "bench/common/rounds.h"
#include "data/vexdbutils/programupdate.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TParams.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr qint64 kFileSize = 30 * 1024 * 1024;
const int kRounds = bench::Rounds(7);

// Wall-clock milliseconds for one call of f, on a steady clock, so waits for the disk and the
// database count as well as processor time.
double Ms(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A program-like content: runs of repeated words mixed with random bytes.
QByteArray ProgramContent() {
    // The fixed seed makes the bytes the same in every run, so both the compressed size and the
    // timings stay comparable between runs.
    QByteArray content;
    content.reserve(kFileSize);
    QRandomGenerator random(7);
    while (content.size() < kFileSize) {
        if (random.bounded(4) == 0) {
            for (int i = 0; i < 256; ++i)
                content += char(random.bounded(256));
        } else {
            content += QByteArray("mov rax, [rbp-0x18]; call _ZN7QString6appendEv; ")
                           .repeated(int(random.bounded(1, 8)));
        }
    }
    // A pass adds 256 random bytes or one to seven copies of the phrase, so the loop can
    // overshoot; this cuts the content to exactly kFileSize.
    content.resize(kFileSize);
    return content;
}

// Turns a failed client call into the access layer's database error; a zero status passes through.
// It relies on the call having filled StatusVector().
void Check(const char* call, ISC_STATUS status) {
    if (status)
        IBDataBaseError(1252, call);
}

// The baseline: the blob's segments straight from the client into zlib and a file.
void PlainRead(TIBDatabase& db, TIBTransaction& tr, const QString& target) {
    // Needs tr already started: the select and the blob handle both run under it, and the caller
    // commits afterwards.
    TIBSQL sql;
    sql.SetDatabase(&db);
    sql.SetTransaction(&tr);
    sql.SQL()->SetText("select EJEC_BINARY from EJECUTABLES where EJEC_NOMBRE = 'PROG'");
    sql.ExecQuery();
    // The blob id is copied out before Close, because the row's field is not to be read once the
    // cursor is gone.
    ISC_QUAD id = sql.Fields(0)->GetAsQuad();
    sql.Close();
    const TIBClientAPI& api = IBClient();
    isc_blob_handle blob = 0;
    Check("isc_open_blob2",
          api.isc_open_blob2(StatusVector(), db.Handle(), tr.Handle(), &blob, &id, 0, nullptr));
    QFile out(target);
    out.open(QIODevice::WriteOnly);
    z_stream zs{};
    inflateInit(&zs);
    // 65535 is the most an unsigned short can hold, and the client takes the segment buffer's
    // length in that type.
    std::vector<char> in(65535);
    std::vector<char> buffer(131072);
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS status = api.isc_get_segment(
            StatusVector(), &blob, &got, static_cast<unsigned short>(in.size()), in.data());
        // isc_segment means the buffer took only part of a segment, with the rest coming on the
        // next call, so those bytes are still inflated. Any other non-zero status, the end of the
        // blob included, leaves the loop.
        if (status != 0 && status != isc_segment)
            break;
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = got;
        // A completely filled output buffer may mean zlib holds more, so inflate runs again on the
        // same input. A segment that inflates to 300000 bytes is written as 131072, 131072 and
        // 37856, and the last, partly filled buffer ends the loop.
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer.data());
            zs.avail_out = static_cast<uInt>(buffer.size());
            inflate(&zs, Z_NO_FLUSH);
            out.write(buffer.data(), qint64(buffer.size() - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    inflateEnd(&zs);
    api.isc_close_blob(StatusVector(), &blob);
    out.close();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestDatabase testDb;
    TIBDatabase db;
    db.SetDatabaseName(testDb.Path());
    db.LoginPrompt = false;
    db.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    db.Open();
    TIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    const QByteArray content = ProgramContent();
    {
        tr.StartTransaction();
        TIBQuery insert;
        insert.SetDatabase(&db);
        insert.SetTransaction(&tr);
        insert.SQL()->SetText("insert into EJECUTABLES (EJEC_NOMBRE, EJEC_FECHA, EJEC_BINARY) "
                              "values ('PROG', :F, :B)");
        insert.ParamByName("F")->SetAsDateTime(Now());
        // qCompress puts a four-byte length before the zlib stream; mid(4) drops it, since
        // inflateInit in PlainRead expects the zlib header first.
        insert.ParamByName("B")->SetAsBlob(qCompress(content, 9).mid(4));
        insert.ExecSQL();
        tr.Commit();
    }
    QTemporaryDir dir;
    const QString local = dir.path();
    const QString target = local + QStringLiteral("/PROG");
    const QString plain = local + QStringLiteral("/plain");
    auto update = [&] {
        // Without the old copy each round has to produce the file again; on the first call there
        // is nothing to remove and the result is ignored.
        QFile::remove(target);
        UpdateProgramFile(QStringLiteral("PROG"), local, local, &tr, false, true);
        // The baseline starts tr itself, so the transaction must not stay open after an update.
        if (tr.InTransaction())
            tr.Commit();
    };
    auto baseline = [&] {
        tr.StartTransaction();
        PlainRead(db, tr, plain);
        tr.Commit();
    };
    update();
    baseline(); // warm-up
    std::vector<double> ratios;
    double updateMs = 0;
    double plainMs = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Both sides run back to back within a round, so a slow spell of the machine tends to hit
        // both and mostly cancels out in a / b.
        const double a = Ms(update);
        const double b = Ms(baseline);
        updateMs += a;
        plainMs += b;
        ratios.push_back(a / b);
    }
    QFile written(target);
    QFile reference(plain);
    written.open(QIODevice::ReadOnly);
    reference.open(QIODevice::ReadOnly);
    // Checks the files left by the last round, each against the original content; a mismatch on
    // either side makes the exit code 1.
    const bool same = written.readAll() == content && reference.readAll() == content;
    std::printf("progupdate: %lld-byte file, %d rounds, contents %s\n",
                static_cast<long long>(kFileSize), kRounds, same ? "equal" : "DIFFER");
    std::printf("  UpdateProgramFile  mean %8.1f ms\n", updateMs / kRounds);
    std::printf("  plain blob + zlib  mean %8.1f ms\n", plainMs / kRounds);
    bench::Report("  ratio UpdateProgramFile / plain", bench::SpreadOf(ratios), bench::AtMost(1.2));
    return same ? 0 : 1;
}
