// 200 issue exchanges with the provider's stand-in in this process, on an embedded database:
// the whole exchange (building the request, the call with its tracing, reading the answer,
// recording the row and committing) against a bare POST of the same bytes through the HTTP
// client followed by one plain insert of a row and its commit. The exchange's own work should
// cost little beside the transfer and the database. Aim: within 2x.
//
// The exchange commits three times (the row before the call, what came back before its
// texts are read, the texts), the plain insert once; with forced writes (the database's
// setting as created) each commit waits for a disk flush, so the figure is printed for that
// setting and then measured against the aim with forced writes off, where what is left is
// the work of the code.
//
// The "exactly once" contender sends the same way a document send does: the header claimed
// with its lock, the last issue exchange read, the row written before the call, the call,
// what came back and the completion. Aim: within 1.5x of the exchange.

#include "base/streams.h"
#include "base/vexinet.h"
#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "data/vexdb.h"
#include "einvoice/kuzexchange/kuzexchange.h"
#include "einvoice/kuzexchange/sendclaim.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "platform/forms/TApplication.h"
#include "tests/support/firebird_fixture.h"
#include "tools/fakeprovider/fakeprovider.h"

#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kExchanges = 200;
const int kRounds = bench::Rounds(7);

// A document the stand-in has not seen yet, so every exchange is a first receipt.
QByteArray NextXml() {
    static int numero = 0;
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Factura><Numero>B%1"
                          "</Numero><Cliente>Panadería Núñez S.A.S.</Cliente></Factura>")
        .arg(++numero)
        .toUtf8();
}

// The same POST through the client, nothing built, read or traced by us.
void BarePost(const ProviderRequest& request) {
    TVexInetParams params;
    params.URL = request.Url;
    params.Method = request.Method;
    params.RequestHeaders().AddStrings(request.Headers);
    TMemoryStream body(*request.Body);
    TMemoryStream answer;
    params.RequestBody = &body;
    params.ResponseBody = &answer;
    if (!GetInetResource(params))
        throw std::runtime_error("the bare POST failed");
}

void PlainInsert(TVexDB& db, qint64 n) {
    TVexQuery* query = db.DefaultRWQuery();
    query->SQL()->SetText(
        QStringLiteral("insert into KUZ_RESULTADO_ENVIO(ID, NRO_DOC, RES_HTTP, RES_OK) values "
                       "(gen_id(GEN_KUZ_RESULTADO_ENVIO, 1), :NRO_DOC, 200, 'N')"));
    query->ParamByName(QStringLiteral("NRO_DOC"))->SetAsString(QString::number(n));
    query->ExecSQL();
    db.RWTransaction()->Commit();
}

// The two contenders on a connection of their own; the ratio's spread.
bench::Spread Compare(const QString& path, const ProviderAccess& access, int& failed) {
    TVexDB vexdb(path, QStringLiteral("SYSDBA"), QString(), QStringLiteral("masterkey"), QString(),
                 true);
    ProviderExchange exchange(&vexdb, access);
    const auto times = bench::RunRounds(
        {{"exchange",
          [&] {
              for (int i = 0; i < kExchanges; ++i) {
                  if (!exchange
                           .Issue(QString::number(i), QStringLiteral("FA"), std::nullopt, NextXml())
                           .Ok)
                      ++failed;
              }
          }},
         {"bare POST + insert",
          [&] {
              for (int i = 0; i < kExchanges; ++i) {
                  BarePost(
                      BuildIssueRequest(access, QStringLiteral("FA"), std::nullopt, NextXml()));
                  PlainInsert(vexdb, i);
              }
          }}},
        kRounds, 1);
    std::printf("  exchange median %.1f ms, bare POST + insert median %.1f ms\n",
                bench::SpreadOf(times[0]).median, bench::SpreadOf(times[1]).median);
    return bench::RatioOf(times[0], times[1]);
}

// The exchange against the send with its claim, on headers that exist.
bench::Spread CompareOnce(const QString& path, const ProviderAccess& access, int& failed) {
    TVexDB vexdb(path, QStringLiteral("SYSDBA"), QString(), QStringLiteral("masterkey"), QString(),
                 true);
    ProviderExchange exchange(&vexdb, access);
    SendClaim claim(&vexdb);
    const auto issue = [&](const QString& nroDoc) {
        if (!exchange.Issue(nroDoc, QStringLiteral("FA"), std::nullopt, NextXml()).Ok)
            ++failed;
    };
    const auto times = bench::RunRounds({{"exchange",
                                          [&] {
                                              for (int i = 0; i < kExchanges; ++i)
                                                  issue(QString::number(i));
                                          }},
                                         {"exactly once",
                                          [&] {
                                              for (int i = 0; i < kExchanges; ++i) {
                                                  const QString nroDoc = QString::number(i);
                                                  claim.Take(nroDoc);
                                                  claim.LastIssue(nroDoc);
                                                  issue(nroDoc);
                                              }
                                          }}},
                                        kRounds, 1);
    std::printf("  exchange median %.1f ms, exactly once median %.1f ms\n",
                bench::SpreadOf(times[0]).median, bench::SpreadOf(times[1]).median);
    return bench::RatioOf(times[1], times[0]);
}

// Changes the database's forced writes setting through a connection that asks for it.
void ForcedWritesOff(const QString& path) {
    TIBDatabase db;
    db.LoginPrompt = false;
    db.SetDatabaseName(path);
    db.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    db.Params()->Add(QStringLiteral("force_write=0"));
    db.Open();
    db.Close();
}

} // namespace

int main(int argc, char** argv) {
    bench::Headless();
    qputenv("VEXOR_FB_EMBEDDED", "1");
    TVexApplication app(argc, argv);
    bench::KeepFreedMemory();
    EmbeddedFirebird::Instance();
    const TestDatabase db({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql")});
    FakeProvider provider;
    provider.Start();
    const FakeProviderSettings settings = provider.Settings();
    ProviderAccess access{provider.BaseUrl(), settings.Key, settings.User, settings.Password,
                          settings.Tenant,    QString(),    QString()};
    {
        TVexDB vexdb(db.Path(), QStringLiteral("SYSDBA"), QString(), QStringLiteral("masterkey"),
                     QString(), true);
        access.Token = ProviderExchange(&vexdb, access).LogIn(QString()).AccessToken;
    }

    int failed = 0;
    std::printf("%d issue exchanges per round, %d rounds\n", kExchanges, kRounds);
    std::printf("forced writes on:\n");
    bench::Report("  ratio exchange / bare POST + insert, forced writes on",
                  Compare(db.Path(), access, failed));
    ForcedWritesOff(db.Path());
    std::printf("forced writes off:\n");
    bench::Report("  ratio exchange / bare POST + insert, forced writes off",
                  Compare(db.Path(), access, failed), bench::AtMost(2));
    db.Isql(QStringLiteral("set term ^;\nexecute block as declare n integer = 0; begin while "
                           "(n < %1) do begin insert into KUZ_FACTURA_CAB(NRO_DOC) values (:n); "
                           "n = n + 1; end end^\nset term ;^\ncommit;")
                .arg(kExchanges));
    bench::Report("  ratio exactly once / exchange, forced writes off",
                  CompareOnce(db.Path(), access, failed), bench::AtMost(1.5));
    provider.Stop();
    std::printf("%d exchanges failed\n", failed);
    return failed == 0 ? 0 : 1;
}
