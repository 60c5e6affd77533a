#include "base/streams.h"
#include "base/variants.h"
#include "data/vexdbutils/proccalls.h"
#include "einvoice/kuzexchange/kuzexchange.h"
#include "einvoice/kuzexchange/sendclaim.h"
#include "einvoice/providercalls.h"
#include "tests/einvoice/providerfixture.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"
#include "tools/fakeprovider/fakeprovider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
    const ProviderRequest shown =
        BuildIssueRequest(Shown(), QStringLiteral("FA"), QStringLiteral("clave-1"), xml);
    EXPECT_EQ(Column(issued.Id, QStringLiteral("DATOS_ENVIADOS")), Flat(SentText(shown)));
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
                  Flat(SentText(BuildStatusRequest(Shown(), ldf))));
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
        // Only a request that never left says so: the provider cannot hold that document. A
        // 200 answer cut short did not read, and says why.
        const QString received = Column(result.Id, QStringLiteral("DATOS_RECIBIDOS"));
        QString comentario =
            c.fault == ProviderFault::None ? kNotSentNote + result.ErrorText : result.ErrorText;
        if (c.fault == ProviderFault::DropMidAnswer) {
            const QString answer = received.section(QStringLiteral("~Data:~"), 1);
            comentario += QStringLiteral("\r\n") + kUnreadableNote +
                          ErrorOf<EJsonError>([&] { ParseAnswer(answer); });
        }
        EXPECT_EQ(row.last(), Flat(comentario));
        EXPECT_EQ(result.RequestSent, c.fault != ProviderFault::None);
        EXPECT_TRUE(received.contains(c.received)) << received.toStdString();
    }
    qunsetenv("VEXOR_HTTP_STALL_TIMEOUT");
}

// Mended: the mark of a request that never left was masked with the client's text, so a
// password found in the mark ("enviada") hid it and the row read as unknown. The client's
// text is masked (the URL in it holds the password here), then marked.
TEST_F(KuzProviderExchange, NotSentMarkSurvivesAPasswordItHolds) {
    const QString password = QStringLiteral("enviada");
    Acceso(QStringLiteral("CTO_CLAVE"), password);
    Acceso(QStringLiteral("URL_BASE"), provider_.BaseUrl() + QStringLiteral("/enviada/"));
    dm_->LeerDatosAcceso();
    provider_.RefuseConnections(std::chrono::seconds(5));
    const ExchangeResult result = Issue();
    ASSERT_FALSE(result.RequestSent);
    ASSERT_TRUE(result.ErrorText.contains(password)) << result.ErrorText.toStdString();
    const QString comentario = Column(result.Id, QStringLiteral("COMENTARIO"));
    EXPECT_EQ(comentario, Flat(kNotSentNote + QString(result.ErrorText).replace(password, "***")));
    IssueExchange exchange;
    exchange.ResHttp = -1;
    exchange.Comentario = comentario;
    EXPECT_EQ(OutcomeOf(exchange), IssueOutcome::NotDelivered);
}

// The answer of a successful call that cannot be read raises the parser's error, after the
// row is written and committed with a note saying the answer did not read.
TEST_F(KuzProviderExchange, UnreadableAnswerOfASuccessfulCallRaisesAfterItsRow) {
    LogIn();
    provider_.InjectFault("/Issue", ProviderFault::MalformedJson);
    const QString error = ErrorOf<EJsonError>([&] { Issue(); });
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Row(LastId()), "1|200|N|-|-|-|-|-|-|-|-|-|Respuesta no legible: " + error);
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
        // Mended: tokens of an answer that is not an object went unmasked into the message.
        {[](FakeProvider& p) {
             p.InjectAnswer("/Auth", {200, "application/json",
                                      R"([{"accessToken": "sec-A1", "renewalToken": "sec-R1"}])"});
         },
         kLogin + QStringLiteral("Error al encontrar las propiedades \"accessToken\" y/o "
                                 "\"renewalToken\": \r\n[{\"accessToken\": \"***\", "
                                 "\"renewalToken\": \"***\"}]"),
         "200|N|-|-|-|-|-|-|-|-|-", false},
    };
    TraceCapture trace(tlTrace);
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
                  Flat(SentText(BuildLoginRequest(Shown()))));
        EXPECT_EQ(ErrorRows(id) != "<null>", c.errorRows) << ErrorRows(id).toStdString();
        EXPECT_EQ(dm_->AccessToken, "anterior");
        EXPECT_FALSE(Column(id, QStringLiteral("DATOS_RECIBIDOS")).contains("sec-"));
    }
    EXPECT_FALSE(trace.Text().contains("sec-"));
}

// Mended: an answer holding a character the WIN1252 columns cannot hold (a check mark,
// Chinese, a Latin-1 page read as UTF-8) made the store raise: status and failed-login
// exchanges left no row and an accepted issue kept RES_HTTP NULL and RES_OK "N". Every
// exchange is stored with its outcome, those characters as \u escapes.
TEST_F(KuzProviderExchange, AnswersOutsideTheColumnsCodePageAreRecorded) {
    LogIn();
    provider_.InjectAnswer("/Issue",
                           {200, "application/json",
                            QStringLiteral("{\"isSuccess\": true, \"LDF\": \"L-✓\", \"UUID\": "
                                           "\"中文\", \"maximumSeverityCode\": \"Aviso\", "
                                           "\"eventItems\": [{\"errorCode\": 7, "
                                           "\"shortDescription\": \"hecho ✓\"}]}")
                                .toUtf8()});
    const ExchangeResult issued = Issue();
    ASSERT_TRUE(issued.Ok) << issued.ErrorText.toStdString();
    EXPECT_EQ(Row(issued.Id), "1|200|S|-|\\u4e2d\\u6587|L-\\u2713|-|-|-|-|-|Aviso|-");
    EXPECT_EQ(ErrorRows(issued.Id), "1:7:-:hecho \\u2713");
    EXPECT_TRUE(Column(issued.Id, QStringLiteral("DATOS_RECIBIDOS"))
                    .endsWith(QStringLiteral("\"shortDescription\": \"hecho \\u2713\"}]}")));
    EXPECT_EQ(Cab(QStringLiteral("ENVIADO || RES_LDF")), "SL-\\u2713");

    provider_.InjectAnswer("/Documents/Status",
                           {200, "application/json",
                            QStringLiteral("[{\"name\": \"ACCEPTANCE\", \"currentStage\": "
                                           "{\"name\": \"ACCEPTED\"}}, {\"nota\": \"✓\"}]")
                                .toUtf8()});
    const ExchangeResult status = AskStatus(*dm_, QStringLiteral("1"), QStringLiteral("L-1"));
    EXPECT_EQ(Row(status.Id).left(7), "1|200|N");
    EXPECT_EQ(Cab(QStringLiteral("ESTADO || ACEPTADO")), "ACEPTADOS");

    provider_.InjectAnswer("/Issue", {500, "text/html", "<p>\xE1rbol</p>"});
    const ExchangeResult page = Issue();
    EXPECT_FALSE(page.Ok);
    EXPECT_EQ(Row(page.Id).left(7), "1|500|N");
    EXPECT_TRUE(Column(page.Id, QStringLiteral("DATOS_RECIBIDOS"))
                    .endsWith(QStringLiteral("<p>\\ufffdrbol</p>")));

    provider_.InjectAnswer("/Auth", {401, "application/json",
                                     QStringLiteral("{\"maximumSeverityCode\": \"Error\", "
                                                    "\"eventItems\": [{\"errorCode\": 3, "
                                                    "\"shortDescription\": \"clave 中文\"}]}")
                                         .toUtf8()});
    dm_->SetAccessToken(QString());
    const int before = Rows();
    EXPECT_TRUE(
        ErrorOf([&] { dm_->LeerORefrescarToken(QStringLiteral("1"), false); }).startsWith(kLogin));
    ASSERT_EQ(Rows(), before + 1);
    EXPECT_EQ(Row(LastId()).section(QLatin1Char('|'), 0, 2), "1|401|N");
    EXPECT_EQ(ErrorRows(LastId()), "1:3:-:clave \\u4e2d\\u6587");
}

// Mended: an answer text longer than its column once escaped (eleven check marks in the
// severity, 61 letters, 667 check marks in a description) made the write raise "string right
// truncation": the send rolled back all the answer had written, so an issue the provider took
// left its row without answer, RES_OK "N" and its document unsent, and a refused login showed
// the database's error. Every text of an answer is cut to its column where a character ends.
// Each column's length is the one the database gives, so the lengths the texts are cut to
// cannot drift from the schema's unseen: a shorter cut stores less than the column holds.
TEST_F(KuzProviderExchange, AnswerTextsLongerThanTheirColumnsAreCutAndTheRowIsWhole) {
    LogIn();
    const struct {
        const char* member;
        const char* column;
        bool errorItem; // a member of the answer's first error item, stored in its error row
    } columns[] = {
        {"requestId", "REQUEST_ID", false},
        {"UUID", "UUID", false},
        {"LDF", "LDF", false},
        {"URL", "URL", false},
        {"UrlPdf", "URL_PDF", false},
        {"UrlXml", "URL_XML", false},
        {"pdfFileName", "NOMBRE_FICH_PDF", false},
        {"xmlFileName", "NOMBRE_FICH_XML", false},
        {"maximumSeverityCode", "ERROR_SEVERIDAD", false},
        {"severityCode", "SEVERIDAD", true},
        {"shortDescription", "DESCRIPCION", true},
    };
    const struct {
        QString character;
        QString held;
    } fills[] = {{QStringLiteral("a"), QStringLiteral("a")},
                 {QStringLiteral("✓"), QStringLiteral("\\u2713")},
                 {QStringLiteral("\U0001F600"), QStringLiteral("\\ud83d\\ude00")}};
    for (const auto& column : columns) {
        const int length =
            db_.Scalar(QStringLiteral("select F.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS R "
                                      "join RDB$FIELDS F on F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                                      "where R.RDB$RELATION_NAME = '%1' and R.RDB$FIELD_NAME = "
                                      "'%2'")
                           .arg(QLatin1String(column.errorItem ? "KUZ_RESULTADO_ERRORES"
                                                               : "KUZ_RESULTADO_ENVIO"),
                                QLatin1String(column.column)))
                .toInt();
        ASSERT_GT(length, 0) << column.column;
        for (const auto& fill : fills) {
            SCOPED_TRACE(std::string(column.member) + " of " + fill.character.toStdString());
            QJsonObject item{
                {"errorCode", 1}, {"severityCode", "Aviso"}, {"shortDescription", "d"}};
            QJsonObject answer{
                {"isSuccess", true}, {"LDF", "LDF-9"}, {"maximumSeverityCode", "Aviso"}};
            (column.errorItem ? item : answer)[QLatin1String(column.member)] =
                fill.character.repeated(length + 1);
            answer[QStringLiteral("eventItems")] = QJsonArray{item};
            provider_.InjectAnswer("/Issue",
                                   {200, "application/json", QJsonDocument(answer).toJson()});
            db_.Isql(QStringLiteral(
                "update KUZ_FACTURA_CAB set ENVIADO = 'N' where NRO_DOC = '1';\ncommit;"));

            const ExchangeResult issued = Issue();
            ASSERT_TRUE(issued.Ok) << issued.ErrorText.toStdString();
            const QString held = fill.held.repeated(length / fill.held.size());
            const QString stored =
                column.errorItem
                    ? db_.Scalar(QStringLiteral("select %1 from KUZ_RESULTADO_ERRORES where "
                                                "ID_RESULTADO = %2 and NRO_LINEA = 1")
                                     .arg(QLatin1String(column.column))
                                     .arg(issued.Id))
                    : Column(issued.Id, QLatin1String(column.column));
            EXPECT_EQ(stored, held);
            const QString ldf = QStringLiteral("LDF") == QLatin1String(column.member)
                                    ? held
                                    : QStringLiteral("LDF-9");
            EXPECT_EQ(Column(issued.Id, QStringLiteral("RES_HTTP || '|' || RES_OK || '|' || LDF")),
                      QStringLiteral("200|S|") + ldf);
            EXPECT_EQ(Cab(QStringLiteral("ENVIADO || '|' || RES_ID_ULT_ENVIO || '|' || RES_LDF")),
                      QStringLiteral("S|%1|").arg(issued.Id) + ldf);
        }
    }

    // Mended: a cut between the two escapes of one character stored half of it.
    provider_.InjectAnswer("/Issue",
                           {200, "application/json",
                            (R"({"isSuccess": true, "requestId": ")" + QByteArray(30, 'a') +
                             "\xF0\x9F\x98\x80"
                             "bbbb\"}")});
    EXPECT_EQ(Column(Issue().Id, QStringLiteral("REQUEST_ID")), QString(30, QLatin1Char('a')));

    // A refused login keeps its own message and its row, the severity cut.
    const QByteArray severity = QByteArray(61, 'E');
    provider_.InjectAnswer("/Auth", {401, "application/json",
                                     R"({"maximumSeverityCode": ")" + severity +
                                         R"(", "eventItems": [{"errorCode": 3}]})"});
    dm_->SetAccessToken(QString());
    EXPECT_EQ(ErrorOf([&] { dm_->LeerORefrescarToken(QStringLiteral("1"), false); }),
              kLogin + QStringLiteral("No tiene privilegios para acceder la url \"%1\" "
                                      "(resultado 401).")
                           .arg(provider_.BaseUrl() + QStringLiteral("/Auth/Login")));
    EXPECT_EQ(Column(LastId(), QStringLiteral("RES_HTTP || '|' || ERROR_SEVERIDAD")),
              QStringLiteral("401|") + QString(60, QLatin1Char('E')));
    EXPECT_EQ(ErrorRows(LastId()), "1:3:-:<null>");
}

// Mended: the password was found in the request text by a pattern and by its literal, so a
// user name ending in "p:" or a password shaped like the request's own text stayed in
// DATOS_ENVIADOS and the trace. Whatever they hold, the request is stored and traced as
// shown, the error message holds no secret, and the wire gets the password itself.
TEST_F(KuzProviderExchange, CredentialsShapedLikeTheRequestNeverShow) {
    const struct {
        const char* user;
        const char* password;
    } cases[] = {
        {"ap:", "p: 'z"},
        {"p:", "', t: 'k9"},
        {"x', p: 'y", "Bearer q7"},
        {"demo", "x-Who: 77"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const QString user = QString::fromUtf8(c.user);
        const QString password = QString::fromUtf8(c.password);
        Acceso(QStringLiteral("CTO_USUARIO"), user);
        Acceso(QStringLiteral("CTO_CLAVE"), password);
        dm_->LeerDatosAcceso();
        provider_.Configure([&](FakeProviderSettings& s) {
            s.User = user;
            s.Password = password;
        });
        dm_->SetAccessToken(QString());
        TraceCapture trace(tlTrace);
        LogIn();
        EXPECT_EQ(provider_.Requests().back().Body,
                  LoginBody(user, password, dm_->Acceso().Tenant));
        provider_.Configure([](FakeProviderSettings& s) { s.Password = QStringLiteral("otra"); });
        dm_->SetAccessToken(QString());
        const QString error =
            ErrorOf([&] { dm_->LeerORefrescarToken(QStringLiteral("1"), false); });
        EXPECT_TRUE(error.startsWith(kLogin)) << error.toStdString();
        const QString shown = SentText(BuildLoginRequest(Shown()));
        EXPECT_TRUE(shown.contains(QStringLiteral("p: '***'")));
        EXPECT_EQ(Column(LastId(), QStringLiteral("DATOS_ENVIADOS")), Flat(shown));
        const QString texts = trace.Text() + error + Row(LastId()) +
                              Column(LastId(), QStringLiteral("DATOS_RECIBIDOS"));
        for (const QString& secret : {password, EscapeLoginValue(password)})
            EXPECT_FALSE(texts.contains(secret)) << secret.toStdString();
        EXPECT_TRUE(
            trace.Text().contains(QString::fromUtf8(LoginBody(user, "***", dm_->Acceso().Tenant))));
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
