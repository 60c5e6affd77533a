#include "base/streams.h"
#include "base/variants.h"
#include "data/vexdbutils/proccalls.h"
#include "einvoice/kuzexchange/kuzexchange.h"
#include "einvoice/providercalls.h"
#include "tests/einvoice/providerfixture.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"
#include "tools/fakeprovider/fakeprovider.h"

#include <QRegularExpression>

namespace {

const QString kLogin = QStringLiteral("(LeerORefrescarToken): ");

// A document from login to acceptance: the login writes no row, the issue row holds every
// member of the answer and marks the document sent, two status asks move its header.
TEST_F(KuzProviderExchange, DocumentGoesFromLoginToAcceptance) {
    LogIn();
    EXPECT_FALSE(dm_->RenewalToken.isEmpty());
    EXPECT_EQ(Rows(), 0);

    const QByteArray xml = Xml(QStringLiteral("1"));
    const ExchangeResult issued = Issue();
    ASSERT_TRUE(issued.Ok) << issued.ErrorText.toStdString();
    EXPECT_EQ(issued.ResultCode, "200");
    EXPECT_EQ(issued.Id, LastId());
    const QString ldf = provider_.LdfOf(QStringLiteral("SETP990000000"));
    ASSERT_FALSE(ldf.isEmpty());
    const QStringList row = Row(issued.Id).split(QLatin1Char('|'));
    ASSERT_EQ(row.size(), 13) << Row(issued.Id).toStdString();
    EXPECT_EQ(row.mid(0, 3), (QStringList{"1", "200", "S"}));
    EXPECT_EQ(row[5], ldf);
    for (int i = 3; i < 11; ++i)
        EXPECT_NE(row[i], "-") << i;
    EXPECT_EQ(row.mid(11), (QStringList{"-", "-"}));
    const ProviderRequest request =
        BuildIssueRequest(dm_->Acceso(), QStringLiteral("FA"), QStringLiteral("clave-1"), xml);
    EXPECT_EQ(Column(issued.Id, QStringLiteral("DATOS_ENVIADOS")), Masked(SentText(request)));
    EXPECT_TRUE(Column(issued.Id, QStringLiteral("DATOS_RECIBIDOS"))
                    .startsWith(QStringLiteral("Headers:~HTTP/1.1 200")));
    EXPECT_EQ(Cab(QStringLiteral("ENVIADO || RES_ID_ULT_ENVIO || RES_LDF")),
              QStringLiteral("S%1%2").arg(issued.Id).arg(ldf));

    const struct {
        const char* estado;
        const char* aceptado;
    } asks[] = {{"RECONOCIDO", "N"}, {"ACEPTADO", "S"}};
    for (const auto& ask : asks) {
        const ExchangeResult status = AskStatus(*dm_, QStringLiteral("1"), ldf);
        ASSERT_TRUE(status.Ok) << status.ErrorText.toStdString();
        EXPECT_EQ(Row(status.Id).left(9), "1|200|N|-");
        EXPECT_EQ(Column(status.Id, QStringLiteral("DATOS_ENVIADOS")),
                  Masked(SentText(BuildStatusRequest(dm_->Acceso(), ldf))));
        EXPECT_EQ(Cab(QStringLiteral("ESTADO || '|' || ACEPTADO || '|' || coalesce(TRG_OFF, '-')")),
                  QStringLiteral("%1|%2|-").arg(ask.estado, ask.aceptado));
    }
    EXPECT_EQ(Rows(), 3);
}

// What the client put on the wire is exactly what the builders made: our header lines in
// their order (no X-KEYCONTROL without a key) and the body bytes.
TEST_F(KuzProviderExchange, RequestsOnTheWireAreTheBuiltOnes) {
    LogIn();
    const QByteArray xml = Xml(QStringLiteral("1"));
    IssueDocument(*dm_, QStringLiteral("1"), QStringLiteral("FA"), std::nullopt, xml);
    AskStatus(*dm_, QStringLiteral("1"), provider_.LdfOf(QStringLiteral("SETP990000000")));
    const ProviderAccess access = dm_->Acceso();
    const ProviderRequest built[] = {
        BuildLoginRequest(access),
        BuildIssueRequest(access, QStringLiteral("FA"), std::nullopt, xml),
        BuildStatusRequest(access, provider_.LdfOf(QStringLiteral("SETP990000000")))};
    const std::vector<HttpRequest> received = provider_.Requests();
    ASSERT_EQ(received.size(), std::size(built));
    for (size_t i = 0; i < received.size(); ++i) {
        SCOPED_TRACE(built[i].Url.toStdString());
        EXPECT_EQ(QString::fromUtf8(received[i].Method + ' ' + received[i].Target),
                  built[i].Method + QLatin1Char(' ') +
                      built[i].Url.mid(provider_.BaseUrl().size()));
        EXPECT_EQ(OurHeaderLines(received[i]), built[i].Headers);
        EXPECT_EQ(received[i].Body, built[i].Body.value_or(QByteArray()));
    }
}

TEST_F(KuzProviderExchange, RefusedDocumentKeepsTheProvidersErrorLines) {
    LogIn();
    const ExchangeResult refused = Issue(QStringLiteral("XX"));
    EXPECT_TRUE(refused.Ok);
    EXPECT_EQ(Row(refused.Id), "1|200|N|-|-|-|-|-|-|-|-|Error|-");
    const QString errors = ErrorRows(refused.Id);
    EXPECT_TRUE(errors.startsWith(QStringLiteral("1:-1:Error:"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QRegularExpression(QStringLiteral(" / 2:-?\\d+:\\w+:<null>$"))))
        << errors.toStdString();
    EXPECT_EQ(Cab(QStringLiteral("ENVIADO")), "N");
}

// Failed calls, transport failures included, leave their row and end as failed calls: no
// parser error for a page that is not JSON, the client's text as COMENTARIO.
TEST_F(KuzProviderExchange, FailedIssueIsRecordedWhateverWentWrong) {
    LogIn();
    qputenv("VEXOR_HTTP_STALL_TIMEOUT", "1");
    const struct {
        ProviderFault fault;
        const char* resHttp;
        const char* received; // in DATOS_RECIBIDOS
        const char* error;    // the start of ErrorText
    } cases[] = {
        {ProviderFault::Html500, "500", "<html>", "Error 500 en la petición"},
        {ProviderFault::Json503, "503", "\"eventItems\"", "Error 503 en la petición"},
        {ProviderFault::DropAfterReading, "-1", "Headers:~~Data:~",
         "GetInetResourceWIN - Error en HttpSendRequest"},
        {ProviderFault::DropMidAnswer, "200", "HTTP/1.1 200",
         "GetInetResourceWIN - Error en "
         "InternetReadFile"},
        {ProviderFault::TimeoutAfterProcessing, "-1", "Headers:~~Data:~",
         "GetInetResourceWIN - Error en HttpSendRequest"},
        {ProviderFault::None, "-1", "Headers:~~Data:~",
         "GetInetResourceWIN - Error en HttpSendRequest"}, // connection refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        if (c.fault == ProviderFault::None)
            provider_.RefuseConnections(std::chrono::seconds(5));
        else
            provider_.InjectFault("/Issue", c.fault);
        const int before = Rows();
        ExchangeResult result;
        EXPECT_EQ(ErrorOf([&] { result = Issue(); }), "<no error>");
        EXPECT_FALSE(result.Ok);
        EXPECT_TRUE(result.ErrorText.startsWith(QString::fromUtf8(c.error)))
            << result.ErrorText.toStdString();
        EXPECT_EQ(Rows(), before + 1);
        const QStringList row = Row(result.Id).split(QLatin1Char('|'));
        EXPECT_EQ(row.mid(0, 3), (QStringList{"1", c.resHttp, "N"}));
        // Only a request that never left says so: the provider cannot hold that document.
        const QString mark =
            c.fault == ProviderFault::None ? QStringLiteral("Petición no enviada: ") : QString();
        EXPECT_EQ(row.last(), Flat(mark + result.ErrorText));
        EXPECT_EQ(result.RequestSent, c.fault != ProviderFault::None);
        EXPECT_TRUE(Column(result.Id, QStringLiteral("DATOS_RECIBIDOS")).contains(c.received))
            << Column(result.Id, QStringLiteral("DATOS_RECIBIDOS")).toStdString();
    }
    qunsetenv("VEXOR_HTTP_STALL_TIMEOUT");
}

// The answer of a successful call that cannot be read raises the parser's error, after the
// row is written and committed.
TEST_F(KuzProviderExchange, UnreadableAnswerOfASuccessfulCallRaisesAfterItsRow) {
    LogIn();
    provider_.InjectFault("/Issue", ProviderFault::MalformedJson);
    const QString error = ErrorOf<EJsonError>([&] { Issue(); });
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Row(LastId()), "1|200|N|-|-|-|-|-|-|-|-|-|-");
    EXPECT_TRUE(Column(LastId(), QStringLiteral("DATOS_RECIBIDOS"))
                    .endsWith(QStringLiteral("Data:~{\"isSuccess\": tru")));
}

// Each failed login leaves one row and raises its own text; a failed one keeps the token
// it had.
TEST_F(KuzProviderExchange, FailedLoginsRecordOnceAndRaiseTheirText) {
    const QString url = provider_.BaseUrl() + QStringLiteral("/Auth/Login");
    const struct {
        std::function<void(FakeProvider&)> arrange;
        QString error;
        const char* row; // RES_HTTP .. ERROR_SEVERIDAD
        bool errorRows;
    } cases[] = {
        {[](FakeProvider& p) {
             p.Configure([](FakeProviderSettings& s) { s.Password = QStringLiteral("otra"); });
         },
         kLogin + QStringLiteral("No tiene privilegios para acceder la url \"%1\" (resultado "
                                 "401).")
                      .arg(url),
         "401|N|-|-|-|-|-|-|-|-|Error", true},
        {[](FakeProvider& p) { p.InjectFault("/Auth", ProviderFault::Html500); },
         kLogin + QStringLiteral("Error 500 en la petición a la url \"%1\".").arg(url),
         "500|N|-|-|-|-|-|-|-|-|-", false},
        {[](FakeProvider& p) {
             p.InjectAnswer("/Auth", {200, "application/json", " \r\n"});
         },
         kLogin + QStringLiteral("No hay contestación desde el servicio web %1.").arg(url),
         "200|N|-|-|-|-|-|-|-|-|-", false},
        {[](FakeProvider& p) { p.InjectFault("/Auth", ProviderFault::MalformedJson); },
         kLogin + QStringLiteral("Error al encontrar las propiedades \"accessToken\" y/o "
                                 "\"renewalToken\": \r\n{\"isSuccess\": tru"),
         "200|N|-|-|-|-|-|-|-|-|-", false},
        {[](FakeProvider& p) {
             p.InjectAnswer(
                 "/Auth", {200, "application/json", R"({"accessToken": "", "renewalToken": "r"})"});
         },
         kLogin + QStringLiteral("accessToken vacío."), "200|N|-|-|-|-|-|-|-|-|-", false},
    };
    dm_->SetAccessToken(QStringLiteral("anterior"));
    dm_->TokenTime = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        provider_.Configure([](FakeProviderSettings& s) { s = FakeProviderSettings(); });
        c.arrange(provider_);
        const int before = Rows();
        EXPECT_EQ(ErrorOf([&] { dm_->LeerORefrescarToken(QStringLiteral("1"), false); }), c.error);
        ASSERT_EQ(Rows(), before + 1);
        const qint64 id = LastId();
        EXPECT_EQ(Row(id).section(QLatin1Char('|'), 0, 0), "1");
        EXPECT_EQ(Row(id).section(QLatin1Char('|'), 1, 11), QLatin1String(c.row));
        EXPECT_EQ(Column(id, QStringLiteral("DATOS_ENVIADOS")),
                  Masked(SentText(BuildLoginRequest(dm_->Acceso()))));
        EXPECT_EQ(ErrorRows(id) != "<null>", c.errorRows) << ErrorRows(id).toStdString();
        EXPECT_EQ(dm_->AccessToken, "anterior");
    }
}

// Refused and dropped connections end the login with the client's text, after its row.
TEST_F(KuzProviderExchange, LoginTransportFailureIsRecorded) {
    provider_.InjectFault("/Auth", ProviderFault::DropAfterReading);
    const QString error = ErrorOf([&] { dm_->LeerORefrescarToken(QStringLiteral("1"), false); });
    EXPECT_TRUE(error.startsWith(kLogin + QStringLiteral("GetInetResourceWIN - Error en "
                                                         "HttpSendRequest")))
        << error.toStdString();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Row(LastId()).section(QLatin1Char('|'), 0, 2), "1|-1|N");
    EXPECT_EQ(Row(LastId()).section(QLatin1Char('|'), 12), Flat(error.mid(kLogin.size())));
}

// The six steps of every call in order; the password and the tokens never reach the trace,
// and a password with a quote and a backslash logs in.
TEST_F(KuzProviderExchange, TraceShowsEachStepAndNoSecret) {
    const QString password = QStringLiteral("pa'ss\\clave-9");
    Acceso(QStringLiteral("CTO_CLAVE"), password);
    dm_->LeerDatosAcceso();
    provider_.Configure([&](FakeProviderSettings& s) { s.Password = password; });
    TraceCapture trace(tlTrace);
    LogIn();
    const ExchangeResult issued = Issue();
    ASSERT_TRUE(issued.Ok);
    AskStatus(*dm_, QStringLiteral("1"), provider_.LdfOf(QStringLiteral("SETP990000000")));
    const QString text = trace.Text();
    const QStringList steps{"---   URL   --->:\r\n", "--- Headers --->:\r\n",
                            "---  Body   --->:\r\n", "<--- Headers ---:\r\n",
                            "<---  Data   ---:\r\n"};
    qsizetype at = 0;
    for (const char* path : {"/Auth/Login", "/Issue/XML3", "/Documents/Status/"}) {
        for (const QString& step : steps) {
            if (QLatin1String(path) == QLatin1String("/Documents/Status/") &&
                step.startsWith(QStringLiteral("---  Body")))
                continue;
            const qsizetype found = text.indexOf(step, at);
            ASSERT_GE(found, 0) << path << " " << step.toStdString();
            if (step == steps.first()) {
                EXPECT_EQ(text.mid(found + step.size(), provider_.BaseUrl().size() + qstrlen(path)),
                          provider_.BaseUrl() + QLatin1String(path));
            }
            at = found + step.size();
        }
    }
    EXPECT_EQ(text.indexOf(steps[2], at), -1); // no body step for the status call
    const QByteArray bytes = text.toUtf8();
    for (const QString& secret :
         {password, QStringLiteral("pa'ss"), dm_->AccessToken, dm_->RenewalToken}) {
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << secret.toStdString();
    }
    EXPECT_TRUE(bytes.contains("Authorization: Bearer ***"));
}

} // namespace
