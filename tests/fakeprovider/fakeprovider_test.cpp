/*
 * Drives the fake provider over real sockets and checks its login, issue and status answers, its
 * refusals and its injected faults. The helpers build raw HTTP text, so a test controls header
 * order and can send requests that a proper client would not. A token from a login is passed on to
 * issue and status calls, and the receipt count then shows whether the provider took a document,
 * whatever it answered. The last test runs the provider as a separate program and reads its output
 * and log.
 */
#include "einvoice/kuzexchange/requests.h"
#include "tests/fakeprovider/rawclient.h"
#include "tools/fakeprovider/fakeprovider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <future>

namespace {

// The text of Numero is the key by which the tests ask for receipts and the LDF, here F1.
const QByteArray kXml = "<Factura><Numero>F1</Numero></Factura>";

// Header lines go out exactly in the order given, which the order cases depend on. Content-Length
// is added after them, and only for a body that is not empty, so a GET carries none.
QByteArray Request(const QByteArray& method, const QByteArray& target,
                   const QList<QByteArray>& lines, const QByteArray& body = {}) {
    QByteArray bytes = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    if (!body.isEmpty())
        bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return bytes + "\r\n" + body;
}

// A body that is empty or not a JSON object gives an empty object, so a missing member reads as an
// empty string, or as the default passed to toBool.
QJsonObject Object(const RawAnswer& answer) {
    return QJsonDocument::fromJson(answer.Body).object();
}

// Each test gets a provider of its own, so tokens, receipts, settings and pending faults do not
// carry over from one test to the next. The port is known only after Start, which is why SetUp
// reads it from BaseUrl.
class FakeProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        provider.Start();
        port = QUrl(provider.BaseUrl()).port();
    }

    RawAnswer Login(const QString& password = QStringLiteral("demo-clave")) {
        return SendRaw(
            port,
            Request("POST", "/Auth/Login",
                    {"Content-Type: application/json", "x-Who: demo-clave-emision"},
                    LoginBody(QStringLiteral("demo"), password, QStringLiteral("demo-tenant"))));
    }
    // Logs in anew on each call. A refused login gives an empty token instead of a failure here.
    QByteArray Token() { return Object(Login()).value("accessToken").toString().toUtf8(); }

    // The headers stand in the order the provider accepts: content type, x-Who, document type, key
    // control, then the token. A test that varies the number passes its own XML.
    RawAnswer Issue(const QByteArray& token, const QByteArray& type = "FA",
                    const QByteArray& xml = kXml) {
        return SendRaw(port, Request("POST", "/Issue/XML3",
                                     {"Content-Type: application/xml", "x-Who: demo-clave-emision",
                                      "X-REF-DOCUMENTTYPE: " + type, "X-KEYCONTROL: k",
                                      "Authorization: Bearer " + token},
                                     xml));
    }
    // Gives the current stage of the ACCEPTANCE element, or the HTTP status as text when the
    // answer has none. An unknown LDF therefore reads as "404", and one comparison covers both
    // outcomes.
    QString Stage(const QByteArray& token, const QString& ldf) {
        const RawAnswer answer =
            SendRaw(port, Request("GET", "/Documents/Status/" + EncodeLdf(ldf).toUtf8(),
                                  {"x-Who: demo-clave-emision", "Authorization: Bearer " + token}));
        for (const QJsonValue& element : QJsonDocument::fromJson(answer.Body).array()) {
            if (element["name"] == QStringLiteral("ACCEPTANCE"))
                return element["currentStage"]["name"].toString();
        }
        return QString::number(answer.Status);
    }

    FakeProvider provider;
    quint16 port = 0;
};

TEST_F(FakeProviderTest, FollowsADocumentFromLoginToAcceptance) {
    const RawAnswer login = Login();
    ASSERT_EQ(login.Status, 200);
    const QByteArray token = Object(login).value("accessToken").toString().toUtf8();
    EXPECT_FALSE(token.isEmpty());
    EXPECT_FALSE(Object(login).value("renewalToken").toString().isEmpty());

    const QJsonObject first = Object(Issue(token));
    EXPECT_TRUE(first.value("isSuccess").toBool());
    const QString ldf = first.value("LDF").toString();
    EXPECT_EQ(ldf, provider.LdfOf(QStringLiteral("F1")));
    for (const char* member :
         {"requestId", "UUID", "URL", "UrlPdf", "UrlXml", "pdfFileName", "xmlFileName"})
        EXPECT_FALSE(first.value(QLatin1String(member)).toString().isEmpty()) << member;

    // A second receipt is refused and names the first LDF.
    const QJsonObject again = Object(Issue(token));
    // The default of true makes a missing isSuccess fail the check, so the refusal has to be
    // stated in the answer.
    EXPECT_FALSE(again.value("isSuccess").toBool(true));
    EXPECT_EQ(again.value("LDF").toString(), ldf);
    EXPECT_TRUE(again.value("eventItems")[0]["shortDescription"].toString().contains(ldf));
    // The refused repeat is counted too: two posts of F1 make two receipts under one LDF.
    EXPECT_EQ(provider.Receipts(QStringLiteral("F1")), 2);

    // Asking is what moves the document on: the first call reads ACKNOWLEDGED and the second
    // ACCEPTED, so the order of these two lines matters.
    EXPECT_EQ(Stage(token, ldf), QStringLiteral("ACKNOWLEDGED"));
    EXPECT_EQ(Stage(token, ldf), QStringLiteral("ACCEPTED"));
    EXPECT_EQ(Stage(token, QStringLiteral("LDF desconocido")), QStringLiteral("404"));

    provider.Configure([](FakeProviderSettings& s) {
        s.Rejected.insert(QStringLiteral("F2"));
        // With one ask enough, the single Stage call for F2 already reads its final stage instead
        // of ACKNOWLEDGED.
        s.AsksToAccept = 1;
    });
    Issue(token, "NC", "<Nota><Numero>F2</Numero></Nota>");
    EXPECT_EQ(Stage(token, provider.LdfOf(QStringLiteral("F2"))), QStringLiteral("REJECTED"));
}

// The rows pair a raw request with the status expected for it. Order alone can decide: swapping
// the content type and x-Who gives 400, and so does placing X-KEYCONTROL after the token. An
// unknown document type or malformed XML gets as far as a 200 whose body carries the refusal.
TEST_F(FakeProviderTest, RefusesWhatTheServiceWouldRefuse) {
    const QByteArray token = Token();
    const QByteArray body = LoginBody("demo", "demo-clave", "demo-tenant");
    const QByteArray bearer = "Authorization: Bearer " + token;
    const struct {
        const char* name;
        QByteArray request;
        int status; // 200: refused in the answer, with "isSuccess" false
    } cases[] = {
        {"wrong content type",
         Request("POST", "/Auth/Login", {"Content-Type: text/plain", "x-Who: demo-clave-emision"},
                 body),
         400},
        {"missing x-Who", Request("POST", "/Auth/Login", {"Content-Type: application/json"}, body),
         401},
        {"wrong x-Who",
         Request("POST", "/Auth/Login", {"Content-Type: application/json", "x-Who: otro"}, body),
         401},
        {"login body of another shape",
         Request("POST", "/Auth/Login",
                 {"Content-Type: application/json", "x-Who: demo-clave-emision"},
                 R"({"u": "demo", "p": "demo-clave", "t": "demo-tenant"})"),
         400},
        {"wrong password",
         Request("POST", "/Auth/Login",
                 {"Content-Type: application/json", "x-Who: demo-clave-emision"},
                 LoginBody("demo", "otra", "demo-tenant")),
         401},
        {"unknown token",
         Request("POST", "/Issue/XML3",
                 {"Content-Type: application/xml", "x-Who: demo-clave-emision",
                  "X-REF-DOCUMENTTYPE: FA", "Authorization: Bearer nope"},
                 kXml),
         401},
        {"headers out of order",
         Request("POST", "/Issue/XML3",
                 {"x-Who: demo-clave-emision", "Content-Type: application/xml",
                  "X-REF-DOCUMENTTYPE: FA", bearer},
                 kXml),
         400},
        {"key control after the token",
         Request("POST", "/Issue/XML3",
                 {"Content-Type: application/xml", "x-Who: demo-clave-emision",
                  "X-REF-DOCUMENTTYPE: FA", bearer, "X-KEYCONTROL: k"},
                 kXml),
         400},
        {"unknown document type",
         Request("POST", "/Issue/XML3",
                 {"Content-Type: application/xml", "x-Who: demo-clave-emision",
                  "X-REF-DOCUMENTTYPE: XX", bearer},
                 kXml),
         200},
        {"malformed XML",
         Request("POST", "/Issue/XML3",
                 {"Content-Type: application/xml", "x-Who: demo-clave-emision",
                  "X-REF-DOCUMENTTYPE: FA", bearer},
                 "<Factura><Numero>F9</Factura>"),
         200},
        {"status without a token",
         Request("GET", "/Documents/Status/x", {"x-Who: demo-clave-emision"}), 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RawAnswer answer = SendRaw(port, c.request);
        EXPECT_EQ(answer.Status, c.status);
        if (c.status == 200) {
            EXPECT_FALSE(Object(answer).value("isSuccess").toBool(true));
        }
        // Refusals by status and refusals inside a 200 share this severity, so it is checked for
        // every row.
        EXPECT_EQ(Object(answer).value("maximumSeverityCode"), QStringLiteral("Error"));
    }
    // The malformed row does contain the number F9, yet a document that cannot be parsed must not
    // count as received.
    EXPECT_EQ(provider.Receipts(QStringLiteral("F9")), 0);
}

// Without escaping these would have ended the password's quotes.
TEST_F(FakeProviderTest, PasswordWithQuotesAndBackslashesLogsIn) {
    // Holds a quote, a backslash and a control character, and ends in text that looks like the
    // next member of the login body.
    const QString password = QStringLiteral("a'b\\c\x01', t: 'x");
    provider.Configure([&](FakeProviderSettings& s) { s.Password = password; });
    EXPECT_EQ(Login(password).Status, 200);
    // This is what would be left of the password if its first quote ended it, so it must not log
    // in.
    EXPECT_EQ(Login(QStringLiteral("a")).Status, 401);
}

TEST_F(FakeProviderTest, HeldRequestDoesNotStopAnother) {
    provider.InjectFault("/Auth/Login", ProviderFault::Hold);
    // SendRaw blocks until the connection ends, so the held login needs a thread of its own.
    auto held = std::async(std::launch::async, [this] { return Login(); });
    EXPECT_EQ(Issue("nope").Status, 401);
    // Still waiting after 200 ms, the login is really being held while the other request has been
    // answered.
    EXPECT_EQ(held.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // Must come before get, which would otherwise wait on a login that nobody lets go.
    provider.Release();
    EXPECT_EQ(held.get().Status, 200);
}

// A status of 0 from SendRaw means the connection brought no answer. Receipts tell apart the
// faults that look alike to a sender: Html500 leaves F1 at 0, while DropAfterReading raises it to
// 1 although nothing came back.
TEST_F(FakeProviderTest, FaultsAnswerAsConfiguredAndProcessWhereTheySay) {
    const QByteArray token = Token();
    provider.InjectFault("/Issue/", ProviderFault::Html500);
    EXPECT_EQ(Issue(token).Status, 500);
    EXPECT_EQ(provider.Receipts(QStringLiteral("F1")), 0);
    provider.InjectFault("/Issue/", ProviderFault::DropAfterReading);
    EXPECT_EQ(Issue(token).Status, 0);
    EXPECT_EQ(provider.Receipts(QStringLiteral("F1")), 1);
    provider.InjectFault("/Auth/", ProviderFault::Unauthorized);
    EXPECT_EQ(Login().Status, 401);
    // The Unauthorized fault also ended the token issued earlier, so the rest of the test needs a
    // new one.
    EXPECT_EQ(Issue(token, "FA", "<F><Numero>F3</Numero></F>").Status, 401);
    const QByteArray again = Token();

    // A redirect takes nothing; the request that follows it is taken and left unanswered.
    provider.InjectFault("/Issue/", ProviderFault::RedirectThenDrop);
    const RawAnswer redirect = Issue(again, "FA", "<F><Numero>F4</Numero></F>");
    EXPECT_EQ(redirect.Status, 307);
    EXPECT_TRUE(redirect.Head.contains("\r\nLocation: /Issue/XML3")) << redirect.Head.data();
    EXPECT_EQ(provider.Receipts(QStringLiteral("F4")), 0);
    EXPECT_EQ(Issue(again, "FA", "<F><Numero>F4</Numero></F>").Status, 0);
    EXPECT_EQ(provider.Receipts(QStringLiteral("F4")), 1);
    // The redirect fault covered two requests, the 307 and the drop, and is now used up.
    EXPECT_EQ(Issue(again, "FA", "<F><Numero>F5</Numero></F>").Status, 200);

    // A canned answer is given after the request is taken; a refusal without taking it.
    provider.InjectAnswer("/Issue/", {202, "application/json", "{}"});
    EXPECT_EQ(Issue(again, "FA", "<F><Numero>F6</Numero></F>").Status, 202);
    EXPECT_EQ(provider.Receipts(QStringLiteral("F6")), 1);
    provider.InjectRefusal("/Issue/", {400, "application/json", "{}"});
    EXPECT_EQ(Issue(again, "FA", "<F><Numero>F7</Numero></F>").Status, 400);
    EXPECT_EQ(provider.Receipts(QStringLiteral("F7")), 0);

    provider.RefuseConnections(std::chrono::milliseconds(300));
    EXPECT_EQ(Login().Status, 0);
    // The 500 ms pause outlasts the 300 ms of refused connections, so the next login gets through.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Login().Status, 200);
}

TEST(FakeProviderProgram, PrintsItsUrlAndStopsOnSigterm) {
    QProcess program;
    program.start(QStringLiteral(VEX_FAKEPROVIDER_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());
    // readLine does not wait for data, so without this the URL could be read as empty.
    ASSERT_TRUE(program.waitForReadyRead(10000));
    const QString url = QString::fromUtf8(program.readLine()).trimmed();
    ASSERT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:"))) << url.toStdString();
    const RawAnswer login = SendRaw(
        QUrl(url).port(), Request("POST", "/Auth/Login",
                                  {"Content-Type: application/json", "x-Who: demo-clave-emision"},
                                  LoginBody("demo", "demo-clave", "demo-tenant")));
    EXPECT_EQ(login.Status, 200);
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(10000));
    // A program that let SIGTERM kill it would be reported as a crash, so a normal exit with code
    // 0 shows that it handled the signal.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // Read after the program has ended, so the log is complete and the absence checks below cover
    // all of it.
    const QByteArray log = program.readAllStandardError();
    EXPECT_TRUE(log.contains("POST /Auth/Login 200")) << log.constData();
    // The key begins with the password's text, so one search covers both.
    EXPECT_FALSE(log.contains("demo-clave")); // neither the password nor the key
    const QByteArray token = QJsonDocument::fromJson(login.Body)["accessToken"].toString().toUtf8();
    EXPECT_FALSE(log.contains(token));
}

} // namespace
