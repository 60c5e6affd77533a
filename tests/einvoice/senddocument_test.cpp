#include "data/vexdb.h"
#include "einvoice/kuzexchange/sendclaim.h"
#include "einvoice/senddocument.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQLMonitor.h"
#include "tests/einvoice/providerfixture.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"

#include <QElapsedTimer>
#include <QThread>

#include <future>
#include <thread>

namespace {

const QString kNumero = QStringLiteral("SETP990000000"); // the number in document 1's XML

// What the texts say came back for the last exchange: the status of its answer, 0 for none.
QString WhatCameBack(int status) {
    return status ? QStringLiteral("tuvo una respuesta del proveedor (HTTP %1) que no deja "
                                   "claro si lo recibió")
                        .arg(status)
                  : QStringLiteral("no tuvo respuesta del proveedor");
}
QString Stop(int status = 0) {
    return QStringLiteral("El último envío del documento ") + WhatCameBack(status) +
           QStringLiteral(". Compruebe en el proveedor si lo recibió antes de enviarlo de nuevo.");
}
const QString kStop = Stop();
// The question without its date.
bool AsksAbout(const QString& question, qint64 id, int status) {
    return question.startsWith(QStringLiteral("El envío %1 del ").arg(id)) &&
           question.endsWith(QLatin1Char(' ') + WhatCameBack(status) +
                             QStringLiteral(".\r\n¿Ha comprobado en el proveedor que no lo "
                                            "recibió y quiere enviarlo de nuevo?"));
}

// Sends document 1 with SendDocument, answering the resend question as told and keeping
// the questions put.
class KuzSendDocument : public KuzProviderExchange {
protected:
    ExchangeResult Send(bool answer = false) {
        const QByteArray xml = Xml(QStringLiteral("1"));
        return SendDocument(*dm_, QStringLiteral("1"), QStringLiteral("FA"),
                            QStringLiteral("clave-1"), xml, [&](const QString& question) {
                                questions_ << question;
                                return answer;
                            });
    }
    int Posts() const {
        int posts = 0;
        for (const HttpRequest& request : provider_.Requests())
            posts += request.Target.startsWith("/Issue") ? 1 : 0;
        return posts;
    }
    int Logins() const {
        int logins = 0;
        for (const HttpRequest& request : provider_.Requests())
            logins += request.Target.startsWith("/Auth/Login") ? 1 : 0;
        return logins;
    }
    // Polls from a second attachment until the count is above nought, or gives up. A count
    // always has its row: a select of the rows themselves raises while there are none.
    bool Eventually(const QString& count) const {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            if (db_.Scalar(count).toInt() > 0)
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    IssueOutcome Outcome(qint64 id) {
        SendClaim claim(dm_->VexDB);
        const std::optional<IssueExchange> last = claim.LastIssue(QStringLiteral("1"));
        claim.Release();
        EXPECT_TRUE(last && last->Id == id);
        return last ? OutcomeOf(*last) : IssueOutcome::Delivered;
    }

    QStringList questions_;
};

struct FaultCase {
    const char* name;
    ProviderFault fault; // None: the connection is refused
    HttpResponse answer; // of Canned and Declined
    bool holds;          // the fake keeps the request while the client waits
    int receipts;
    IssueOutcome outcome;
    int answered; // the status the question names; 0: no answer
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class KuzSendFault : public KuzSendDocument, public ::testing::WithParamInterface<FaultCase> {};

// Each fault leaves one completed row whose outcome decides the next send: a request that may
// have reached the provider is not sent again unless the user says so (and the question says
// what came back); one that never left, or that the provider refused, goes out at once.
TEST_P(KuzSendFault, RowOutcomeAndNextSend) {
    const FaultCase& c = GetParam();
    LogIn();
    qputenv("VEXOR_HTTP_STALL_TIMEOUT", "2");
    const auto refusedUntil = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    if (c.fault == ProviderFault::None)
        provider_.RefuseConnections(std::chrono::seconds(3));
    else if (c.fault == ProviderFault::Canned)
        provider_.InjectAnswer("/Issue", c.answer);
    else if (c.fault == ProviderFault::Declined)
        provider_.InjectRefusal("/Issue", c.answer);
    else
        provider_.InjectFault("/Issue", c.fault);
    // The send blocks this thread; a second attachment looks for its row meanwhile.
    std::future<bool> pending = std::async(std::launch::async, [this, &c] {
        return c.holds && Eventually(QStringLiteral("select count(*) from KUZ_RESULTADO_ENVIO "
                                                    "where NRO_DOC = '1' and RES_HTTP is null"));
    });
    const QString error = ErrorOf([this] { Send(); });
    EXPECT_EQ(pending.get(), c.holds);
    qunsetenv("VEXOR_HTTP_STALL_TIMEOUT");
    if (c.fault == ProviderFault::MalformedJson)
        EXPECT_FALSE(error.isEmpty());
    else
        EXPECT_EQ(error, "<no error>");
    ASSERT_EQ(Rows(), 1);
    EXPECT_FALSE(Column(LastId(), QStringLiteral("RES_HTTP")).trimmed().isEmpty());
    EXPECT_EQ(provider_.Receipts(kNumero), c.receipts);
    EXPECT_EQ(Outcome(LastId()), c.outcome);
    EXPECT_EQ(Cab(QStringLiteral("ENVIADO")), "N");

    const qint64 last = LastId();
    const int posts = Posts();
    if (c.outcome == IssueOutcome::Unknown) {
        EXPECT_EQ(ErrorOf([this] { Send(false); }), Stop(c.answered));
        ASSERT_EQ(questions_.size(), 1);
        EXPECT_TRUE(AsksAbout(questions_[0], last, c.answered)) << questions_[0].toStdString();
        EXPECT_EQ(Posts(), posts);
        // Told yes, it goes once more and its row says after what.
        const ExchangeResult again = Send(true);
        EXPECT_EQ(Posts(), posts + 1);
        const QString after =
            QStringLiteral("Reenvío confirmado por el usuario tras el envío %1 ").arg(last);
        EXPECT_EQ(Column(again.Id, QStringLiteral("COMENTARIO")),
                  after + (c.answered ? QStringLiteral("con una respuesta (HTTP %1) que no "
                                                       "dejaba claro si lo recibió.")
                                            .arg(c.answered)
                                      : QStringLiteral("sin respuesta.")));
    } else {
        // A refused send ends at once: the fake must be listening again before the next one.
        if (c.fault == ProviderFault::None)
            std::this_thread::sleep_until(refusedUntil + std::chrono::milliseconds(500));
        const ExchangeResult again = Send(false);
        EXPECT_TRUE(again.Ok) << again.ErrorText.toStdString();
        EXPECT_TRUE(questions_.isEmpty());
        EXPECT_EQ(Posts(), posts + 1);
        EXPECT_EQ(Cab(QStringLiteral("ENVIADO")), "S");
    }
}

HttpResponse JsonAnswer(int status, const char* body) {
    return {status, "application/json", body};
}

INSTANTIATE_TEST_SUITE_P(
    Faults, KuzSendFault,
    ::testing::Values(
        FaultCase{"TimeoutAfterProcessing",
                  ProviderFault::TimeoutAfterProcessing,
                  {},
                  true,
                  1,
                  IssueOutcome::Unknown,
                  0},
        FaultCase{"HangBeforeReading",
                  ProviderFault::HangBeforeReading,
                  {},
                  true,
                  0,
                  IssueOutcome::Unknown,
                  0},
        FaultCase{"Html500", ProviderFault::Html500, {}, false, 0, IssueOutcome::Unknown, 500},
        FaultCase{"Json503", ProviderFault::Json503, {}, false, 0, IssueOutcome::Unknown, 503},
        FaultCase{"MalformedJson",
                  ProviderFault::MalformedJson,
                  {},
                  false,
                  1,
                  IssueOutcome::Unknown,
                  200},
        FaultCase{"DropAfterReading",
                  ProviderFault::DropAfterReading,
                  {},
                  false,
                  1,
                  IssueOutcome::Unknown,
                  0},
        FaultCase{"DropMidAnswer",
                  ProviderFault::DropMidAnswer,
                  {},
                  false,
                  1,
                  IssueOutcome::Unknown,
                  200},
        // Mended: these read as refusals and the next send posted at once.
        FaultCase{"RedirectThenDrop",
                  ProviderFault::RedirectThenDrop,
                  {},
                  false,
                  1,
                  IssueOutcome::Unknown,
                  307},
        FaultCase{"AcceptedForLater", ProviderFault::Canned,
                  JsonAnswer(202, R"({"requestId": "r-1"})"), false, 1, IssueOutcome::Unknown, 202},
        FaultCase{"NoIsSuccess", ProviderFault::Canned,
                  JsonAnswer(200, R"({"LDF": "SETP990000001", "UUID": "9f2c"})"), false, 1,
                  IssueOutcome::Unknown, 200},
        FaultCase{"IsSuccessAsText", ProviderFault::Canned,
                  JsonAnswer(200, R"({"isSuccess": "true"})"), false, 1, IssueOutcome::Unknown,
                  200},
        FaultCase{"Refused", ProviderFault::None, {}, false, 0, IssueOutcome::NotDelivered, 0},
        FaultCase{"BadRequest", ProviderFault::Declined,
                  JsonAnswer(400, R"({"maximumSeverityCode": "Error"})"), false, 0,
                  IssueOutcome::Refused, 0},
        FaultCase{"IsSuccessFalse", ProviderFault::Declined,
                  JsonAnswer(200, R"({"isSuccess": false, "maximumSeverityCode": "Error"})"), false,
                  0, IssueOutcome::Refused, 0}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// Mended: the next send judged the stored answer, which is masked: an answer that did not
// read as received could read once stored (an x-Who line cut to its mask, a "Data:" line of
// its own taken for the label), and the document went again without a question though the
// provider may hold it. Such an exchange is unknown; a refusal read as received lets the next
// send go at once.
TEST_F(KuzSendDocument, NextSendJudgesTheAnswerAsReceived) {
    LogIn();
    const struct {
        const char* name;
        QByteArray answer;
        bool unknown;
    } cases[] = {
        {"an x-Who line in an answer that does not read",
         R"({"isSuccess": true, "LDF": "SETP990000001", "note": "x-Who: "900123456" repeated"})",
         true},
        {"a Data line opening the answer",
         "Data:\r\n{\"isSuccess\": true, \"LDF\": \"SETP990000001\"}", true},
        {"a refusal", R"({"isSuccess": false, "maximumSeverityCode": "Error"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db_.Isql(QStringLiteral("delete from KUZ_RESULTADO_ENVIO;\ncommit;"));
        questions_.clear();
        provider_.InjectAnswer("/Issue", {200, "application/json", c.answer});
        const QString first = ErrorOf([this] { Send(); });
        EXPECT_EQ(first == "<no error>", !c.unknown) << first.toStdString();
        EXPECT_EQ(Column(LastId(), QStringLiteral("RES_HTTP || RES_OK")), "200N");
        const int posts = Posts();
        if (c.unknown) {
            EXPECT_EQ(ErrorOf([this] { Send(false); }), Stop(200));
            EXPECT_EQ(questions_.size(), 1);
            EXPECT_EQ(Posts(), posts);
        } else {
            EXPECT_TRUE(Send(false).Ok);
            EXPECT_TRUE(questions_.isEmpty());
            EXPECT_EQ(Posts(), posts + 1);
        }
    }
}

// Mended: the answer was written on the claim's transaction and committed with its texts, so
// a write of the texts that failed rolled the row back to no answer and the provider's
// receipt, LDF included, was left only in the trace. What came back is committed first: a
// trigger that refuses the texts (on the header the success marks sent, or on the row
// itself) leaves the row with its answer, and the next send asks before it posts.
struct RefusingTrigger {
    const char* name;
    const char* table;
    const char* condition;
};

void PrintTo(const RefusingTrigger& t, std::ostream* os) {
    *os << t.name;
}

class KuzAnswerOnRecord : public KuzSendDocument,
                          public ::testing::WithParamInterface<RefusingTrigger> {};

TEST_P(KuzAnswerOnRecord, AnswerStaysWhenItsTextsCannotBeWritten) {
    const RefusingTrigger& t = GetParam();
    db_.Isql(QStringLiteral("create exception E_PRUEBA 'Escritura rechazada por la prueba';\n"
                            "set term ^ ;\n"
                            "create trigger T_PRUEBA for %1 active before update position 9 as\n"
                            "begin\n  if (%2) then exception E_PRUEBA;\nend^\n"
                            "set term ; ^\ncommit;")
                 .arg(QLatin1String(t.table), QLatin1String(t.condition)));
    LogIn();
    const QString error = ErrorOf([this] { Send(); });
    EXPECT_TRUE(error.contains(QStringLiteral("Escritura rechazada por la prueba")))
        << error.toStdString();
    ASSERT_EQ(Rows(), 1);
    const qint64 id = LastId();
    EXPECT_EQ(Column(id, QStringLiteral("RES_HTTP || '|' || RES_OK || '|' || coalesce(LDF, '-')")),
              "200|N|-");
    const QString received = Column(id, QStringLiteral("DATOS_RECIBIDOS"));
    EXPECT_TRUE(received.startsWith(QStringLiteral("Headers:~HTTP/1.1 200 OK~")))
        << received.toStdString();
    EXPECT_TRUE(received.contains(QStringLiteral("\"LDF\":\"") + provider_.LdfOf(kNumero)))
        << received.toStdString();
    EXPECT_EQ(Cab(QStringLiteral("ENVIADO")), "N");

    EXPECT_EQ(ErrorOf([this] { Send(false); }), Stop(200));
    ASSERT_EQ(questions_.size(), 1);
    EXPECT_TRUE(AsksAbout(questions_[0], id, 200)) << questions_[0].toStdString();
    EXPECT_EQ(Posts(), 1);
    EXPECT_EQ(provider_.Receipts(kNumero), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, KuzAnswerOnRecord,
    ::testing::Values(RefusingTrigger{"Header", "KUZ_FACTURA_CAB", "new.ENVIADO = 'S'"},
                      RefusingTrigger{"ExchangeRow", "KUZ_RESULTADO_ENVIO", "new.LDF is not null"}),
    [](const ::testing::TestParamInfo<RefusingTrigger>& info) { return info.param.name; });

// The checks are made on the database's values under the claim, in their order.
TEST_F(KuzSendDocument, ChecksUseTheDatabasesHeader) {
    LogIn();
    const struct {
        const char* update;
        const char* error;
    } cases[] = {
        {"ES_PRUEBA = 'N'",
         "Se cambiaron las opciones del programa, hay que cerrar y reabrir VexorKuz."},
        {"CONFIRMADO = 'N'", "Antes de enviar el documento lo tiene que confirmar."},
        {"ENVIADO = 'S'", "El documento ya ha sido enviado."},
    };
    const QString before = Cab(QStringLiteral("ES_PRUEBA || CONFIRMADO || ENVIADO"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.update);
        db_.Isql(QStringLiteral("update KUZ_FACTURA_CAB set %1 where NRO_DOC = '1';\ncommit;")
                     .arg(QLatin1String(c.update)));
        EXPECT_EQ(ErrorOf([this] { Send(); }), QString::fromUtf8(c.error));
        db_.Isql(QStringLiteral("update KUZ_FACTURA_CAB set ES_PRUEBA = '%1', CONFIRMADO = "
                                "'%2', ENVIADO = '%3' where NRO_DOC = '1';\ncommit;")
                     .arg(before.at(0))
                     .arg(before.at(1))
                     .arg(before.at(2)));
    }
    // A document whose header is gone is not sent on empty values.
    const QByteArray xml = Xml(QStringLiteral("1"));
    EXPECT_EQ(ErrorOf([&] {
                  SendDocument(*dm_, QStringLiteral("999"), QStringLiteral("FA"), std::nullopt, xml,
                               [](const QString&) { return true; });
              }),
              QStringLiteral("No existe el documento 999 en la base de datos."));
    EXPECT_EQ(Posts(), 0);
    EXPECT_EQ(Rows(), 0);
    // No check kept the header locked.
    EXPECT_TRUE(Send().Ok);
}

// A header another attachment holds is being sent from elsewhere: refused at once, and
// sendable once released.
TEST_F(KuzSendDocument, LockedHeaderIsInFlightElsewhere) {
    LogIn();
    TIBTransaction* other = nullptr;
    TVexDB second(dm_->VexDB->DBFullName(), QStringLiteral("SYSDBA"), QString(),
                  QStringLiteral("masterkey"), QString(), true);
    TIBQuery* lock = second.GetRWQueryTr(other);
    lock->SQL()->SetText(
        QStringLiteral("select NRO_DOC from KUZ_FACTURA_CAB where NRO_DOC = '1' with lock"));
    lock->Open();
    EXPECT_EQ(ErrorOf([this] { Send(); }),
              QStringLiteral("El documento se está enviando desde otro puesto."));
    EXPECT_EQ(Posts(), 0);
    lock->Close();
    second.FreeRWQueryTr(lock);
    EXPECT_TRUE(Send().Ok);
    EXPECT_EQ(provider_.Receipts(kNumero), 1);
}

// Rows of a sender that ended mid-call, seeded: with a known LDF the provider is asked first.
class KuzStatusFirst : public KuzSendDocument {
protected:
    // The fake took the document but the answer was lost; the LDF shows on the header.
    qint64 LostAnswer(bool ldfKnown) {
        LogIn();
        qputenv("VEXOR_HTTP_STALL_TIMEOUT", "3");
        provider_.InjectFault("/Issue", ProviderFault::TimeoutAfterProcessing);
        Send();
        qunsetenv("VEXOR_HTTP_STALL_TIMEOUT");
        EXPECT_EQ(provider_.Receipts(kNumero), 1);
        const qint64 id = LastId();
        db_.Isql(QStringLiteral("update KUZ_RESULTADO_ENVIO set RES_HTTP = null where ID = %1;\n"
                                "update KUZ_FACTURA_CAB set RES_LDF = '%2' where NRO_DOC = "
                                "'1';\ncommit;")
                     .arg(id)
                     .arg(ldfKnown ? provider_.LdfOf(kNumero) : QStringLiteral("LDF 0/404")));
        return id;
    }
    // The status codes of the status rows, oldest first.
    QString StatusRows() const {
        return db_.Scalar(QStringLiteral(
            "select cast(list(RES_HTTP, ',') as varchar(200)) from (select RES_HTTP from "
            "KUZ_RESULTADO_ENVIO where DATOS_ENVIADOS like '%/Documents/Status/%' order by ID)"));
    }
    void AskedAfterStatus(bool ldfKnown) {
        LostAnswer(ldfKnown);
        const int posts = Posts();
        EXPECT_EQ(ErrorOf([this] { Send(false); }), kStop);
        EXPECT_EQ(questions_.size(), 1);
        EXPECT_EQ(Posts(), posts);
        EXPECT_EQ(Cab(QStringLiteral("ENVIADO")), "N");
        const int asks =
            db_.Scalar(QStringLiteral("select count(*) from KUZ_RESULTADO_ENVIO "
                                      "where DATOS_ENVIADOS like '%/Documents/Status/%'"))
                .toInt();
        EXPECT_EQ(asks, 1);
    }
};

TEST_F(KuzStatusFirst, AcknowledgedDocumentIsMarkedDeliveredWithoutAPost) {
    const qint64 id = LostAnswer(true);
    const int posts = Posts();
    const ExchangeResult result = Send();
    EXPECT_TRUE(result.Ok);
    EXPECT_EQ(Posts(), posts);
    EXPECT_TRUE(questions_.isEmpty());
    EXPECT_EQ(result.Id, LastId());
    EXPECT_EQ(Column(id, QStringLiteral("RES_OK || '|' || LDF || '|' || COMENTARIO")),
              QStringLiteral("S|%1|Recibido por el proveedor según la consulta de estado %2.")
                  .arg(provider_.LdfOf(kNumero))
                  .arg(result.Id));
    EXPECT_EQ(Cab(QStringLiteral("ENVIADO")), "S");
}

// The fake lists the document as rejected, or does not know the LDF: the user is asked.
TEST_F(KuzStatusFirst, RejectedDocumentPutsTheQuestion) {
    provider_.Configure([](FakeProviderSettings& s) {
        s.AsksToAccept = 1;
        s.Rejected.insert(kNumero);
    });
    AskedAfterStatus(true);
}

TEST_F(KuzStatusFirst, LdfUnknownToTheProviderPutsTheQuestion) {
    AskedAfterStatus(false);
}

// The claim's statements are prepared once per connection: later claims, of the same document
// or another, prepare none of them again and still read what the database holds now.
TEST_F(KuzSendDocument, ClaimStatementsArePreparedOncePerConnection) {
    QStringList prepared;
    GetMonitorHook()->SetWriter([&prepared](TTraceFlag flag, const QString& text) {
        if (flag == tfQPrepare)
            prepared << text;
    });
    TIBDatabase* connection = dm_->VexDB->RWTransaction()->DefaultDatabase();
    const int flags = connection->TraceFlags();
    connection->SetTraceFlags(AllTraceFlags);
    GetMonitorHook()->SetEnabled(true);
    const auto claim = [this](const QString& nroDoc) {
        SendClaim claim(dm_->VexDB);
        const ClaimedHeader header = claim.Take(nroDoc);
        claim.LastIssue(nroDoc);
        claim.KnownLdf(nroDoc, header);
        claim.Release();
        return header.Confirmado + header.Enviado;
    };
    EXPECT_EQ(claim(QStringLiteral("1")), "SN");
    EXPECT_EQ(prepared.size(), 3);
    prepared.clear();
    db_.Isql(QStringLiteral("update KUZ_FACTURA_CAB set ENVIADO = 'S' where NRO_DOC = '1';\n"
                            "commit;"));
    EXPECT_EQ(claim(QStringLiteral("1")), "SS");
    EXPECT_EQ(claim(QStringLiteral("2")).size(), 2);
    EXPECT_TRUE(prepared.isEmpty()) << prepared.join(u'\n').toStdString();
    GetMonitorHook()->SetEnabled(false);
    GetMonitorHook()->SetWriter({});
    connection->SetTraceFlags(flags);
}

// Answered yes, the document goes once more with the note; the fake's "received before" is
// kept in the new row.
TEST_F(KuzSendDocument, ConfirmedResendSendsOnceWithItsNote) {
    LogIn();
    qputenv("VEXOR_HTTP_STALL_TIMEOUT", "3");
    provider_.InjectFault("/Issue", ProviderFault::TimeoutAfterProcessing);
    Send();
    qunsetenv("VEXOR_HTTP_STALL_TIMEOUT");
    const qint64 lost = LastId();
    ASSERT_EQ(provider_.Receipts(kNumero), 1);
    const int posts = Posts();
    TraceCapture trace(tlTrace);
    const ExchangeResult again = Send(true);
    EXPECT_EQ(Posts(), posts + 1);
    ASSERT_EQ(questions_.size(), 1);
    const QString note =
        QStringLiteral("Reenvío confirmado por el usuario tras el envío %1 sin respuesta.")
            .arg(lost);
    EXPECT_TRUE(trace.Text().contains(note));
    EXPECT_EQ(Column(again.Id, QStringLiteral("RES_OK")), "N"); // received before
    EXPECT_EQ(Column(again.Id, QStringLiteral("COMENTARIO")), note);
    EXPECT_TRUE(Column(again.Id, QStringLiteral("DATOS_RECIBIDOS"))
                    .contains(QStringLiteral("Documento recibido antes")));
    EXPECT_EQ(provider_.Receipts(kNumero), 2);
}

// A refused token is renewed once and the call repeated as a new exchange; a second refusal
// ends as a failed call.
TEST_F(KuzSendDocument, RefusedTokenIsRenewedOnce) {
    LogIn();
    const QString oldToken = dm_->AccessToken;
    provider_.InjectFault("/Issue", ProviderFault::Unauthorized);
    const ExchangeResult sent = Send();
    EXPECT_TRUE(sent.Ok) << sent.ErrorText.toStdString();
    EXPECT_EQ(Logins(), 2);
    EXPECT_NE(dm_->AccessToken, oldToken);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Posts(), 2);
    EXPECT_EQ(Cab(QStringLiteral("ENVIADO")), "S");
}

TEST_F(KuzSendDocument, SecondRefusalOfTheTokenEndsAsAFailedCall) {
    LogIn();
    provider_.InjectFault("/Issue", ProviderFault::Unauthorized, 2);
    const ExchangeResult refused = Send();
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(refused.ResultCode, "401");
    EXPECT_EQ(Logins(), 2);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Cab(QStringLiteral("ENVIADO")), "N");
}

TEST_F(KuzStatusFirst, RefusedTokenOfTheStatusAskIsRenewedOnce) {
    LostAnswer(true);
    provider_.InjectFault("/Documents/Status", ProviderFault::Unauthorized);
    const int logins = Logins();
    const ExchangeResult result = Send();
    EXPECT_TRUE(result.Ok) << result.ErrorText.toStdString();
    EXPECT_EQ(Logins(), logins + 1);
    EXPECT_EQ(StatusRows(), "401,200");
    EXPECT_EQ(Cab(QStringLiteral("ENVIADO")), "S");
}

// Refused twice, the ask tells nothing of the document: the user decides, nothing is posted.
TEST_F(KuzStatusFirst, SecondRefusalOfTheStatusAskPutsTheQuestion) {
    LostAnswer(true);
    provider_.InjectFault("/Documents/Status", ProviderFault::Unauthorized, 2);
    const int logins = Logins();
    const int posts = Posts();
    EXPECT_EQ(ErrorOf([this] { Send(false); }), kStop);
    EXPECT_EQ(Logins(), logins + 1);
    EXPECT_EQ(StatusRows(), "401,401");
    EXPECT_EQ(questions_.size(), 1);
    EXPECT_EQ(Posts(), posts);
    EXPECT_EQ(Cab(QStringLiteral("ENVIADO")), "N");
}

// After a renewal, a status ask and every fault, no stored text, no trace line and no line of
// the fake's log holds the password, a token or the whole key; the key's last four
// characters do show; the wire carried the real values.
TEST_F(KuzSendDocument, NoSecretAtRest) {
    const QString password = QStringLiteral("pa'ss\"clave-9");
    Acceso(QStringLiteral("CTO_CLAVE"), password);
    dm_->LeerDatosAcceso();
    provider_.Configure([&](FakeProviderSettings& s) { s.Password = password; });
    QStringList fakeLog;
    std::mutex logMutex;
    provider_.SetLog([&](const QString& line) {
        std::lock_guard lock(logMutex);
        fakeLog << line;
    });
    TraceCapture trace(tlTrace);
    LogIn();
    QStringList tokens{dm_->AccessToken, dm_->RenewalToken};
    provider_.InjectFault("/Issue", ProviderFault::Unauthorized);
    ASSERT_TRUE(Send().Ok);
    tokens << dm_->AccessToken << dm_->RenewalToken;
    AskStatus(*dm_, QStringLiteral("1"), provider_.LdfOf(kNumero));
    // Every fault's texts as well: error pages, cut answers, the client's failure texts.
    qputenv("VEXOR_HTTP_STALL_TIMEOUT", "1");
    for (const ProviderFault fault :
         {ProviderFault::TimeoutAfterProcessing, ProviderFault::HangBeforeReading,
          ProviderFault::Html500, ProviderFault::Json503, ProviderFault::MalformedJson,
          ProviderFault::DropAfterReading, ProviderFault::DropMidAnswer, ProviderFault::None}) {
        if (fault == ProviderFault::None)
            provider_.RefuseConnections(std::chrono::seconds(2));
        else
            provider_.InjectFault("/Issue", fault);
        ErrorOf([this] { Issue(); });
    }
    qunsetenv("VEXOR_HTTP_STALL_TIMEOUT");

    const QString key = dm_->EmisionClavePrincipal;
    QByteArray stored;
    TVexQuery* rows = dm_->VexDB->DefaultROQuery();
    rows->SQL()->SetText(QStringLiteral(
        "select DATOS_ENVIADOS, DATOS_RECIBIDOS, COMENTARIO from KUZ_RESULTADO_ENVIO"));
    for (rows->Open(); !rows->Eof(); rows->Next()) {
        for (const char* column : {"DATOS_ENVIADOS", "DATOS_RECIBIDOS", "COMENTARIO"})
            stored += rows->FieldByName(QLatin1String(column))->AsString().toUtf8() + '~';
    }
    rows->Close();
    ASSERT_FALSE(stored.isEmpty());
    const QByteArray traced = trace.Text().toUtf8();
    const QByteArray logged = fakeLog.join(QLatin1Char('\n')).toUtf8();
    for (const QString& secret : QStringList{password, key} + tokens) {
        SCOPED_TRACE(secret.toStdString());
        EXPECT_FALSE(stored.contains(secret.toUtf8()));
        EXPECT_FALSE(traced.contains(secret.toUtf8()));
        EXPECT_FALSE(logged.contains(secret.toUtf8()));
    }
    EXPECT_TRUE(stored.contains(("***" + key.right(4)).toUtf8()));
    EXPECT_TRUE(traced.contains(("***" + key.right(4)).toUtf8()));
    bool wireHasToken = false;
    for (const HttpRequest& request : provider_.Requests())
        wireHasToken |= request.Header("Authorization") == ("Bearer " + dm_->AccessToken).toUtf8();
    EXPECT_TRUE(wireHasToken);
}

} // namespace
