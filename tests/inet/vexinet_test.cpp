/*
 * Tests GetInetResource from the request on the wire to the result the caller sees. A test fills a
 * TVexInetParams, points it at a TestHttpServer or at a port where nothing listens, and compares
 * the bytes received by the server, the status, the error text, the response stream and the
 * captured trace. The parameter object is input and output at once, and several tests reuse it to
 * see what one call leaves for the next. Header helpers and MaskHeaderSecrets are also tested
 * without any request.
 */
#include "base/exception.h"
#include "base/streams.h"
#include "base/vexinet.h"
#include "base/vexutilsbase/compression.h"
#include "tests/support/errors.h"

#include "inettestsupport.h"
#include "testhttpserver.h"
#include "testpki.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// Content-Length is counted from the body, so the two agree. Extra headers follow it and must each
// end in CRLF, because the next thing written is the blank line that closes the header block.
QByteArray Response(const QByteArray& statusLine, const QByteArray& body,
                    const QByteArray& extraHeaders = QByteArray()) {
    return "HTTP/1.1 " + statusLine + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n" + extraHeaders + "\r\n" + body;
}

// Listening without a port number lets the system choose a free one. The probe is destroyed on
// return, after its port has been read, so a connection to that port is then refused.
quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when the probe goes
}

// Each test gets a fresh server and request. response_ is not connected to the request: a test
// that wants the body has to assign it to ResponseBody.
class HttpClient : public ::testing::Test {
protected:
    TestHttpServer server_;
    TVexInetParams request_;
    TMemoryStream response_;
};

} // namespace

// --- the request on the wire ----------------------------------------------------------------

TEST_F(HttpClient, PostWithoutHeadersSendsExactlyTheDefaultLines) {
    server_.SetResponse(Response("200 OK", "<ok/>", "Content-Type: text/xml\r\n"));
    // The accented letters take two bytes each in UTF-8: 24 characters make 26 bytes, and
    // Content-Length must give the bytes.
    const QByteArray body = QByteArray("<Invoice>ñandú</Invoice>");
    TMemoryStream requestBody(body);
    request_.URL = server_.Url(QStringLiteral("/api/Issue/XML3?x=1"));
    request_.Method = QStringLiteral("POST");
    request_.RequestBody = &requestBody;
    request_.ResponseBody = &response_;
    ASSERT_TRUE(GetInetResource(request_));
    // The whole request is compared, so an additional line, another order or a different letter
    // case would fail.
    EXPECT_EQ(QString::fromUtf8(server_.LastRequest()),
              QStringLiteral("POST /api/Issue/XML3?x=1 HTTP/1.1\r\n"
                             "Host: 127.0.0.1:%1\r\n"
                             "User-Agent: test_inet\r\n"
                             "Accept: */*\r\n"
                             "Content-Type: text/xml;charset=UTF-8\r\n"
                             "Content-Length: %2\r\n"
                             "\r\n")
                      .arg(server_.Port())
                      .arg(body.size()) +
                  QString::fromUtf8(body));
    // The defaults that depend on the body are written back into the caller's list. Host,
    // User-Agent and Accept are sent but do not appear there.
    EXPECT_EQ(request_.RequestHeaders().Text(),
              QStringLiteral("Content-Type: text/xml;charset=UTF-8\r\nContent-Length: %1\r\n")
                  .arg(body.size()));
    EXPECT_EQ(request_.ResultCode, QStringLiteral("200"));
    // The status line is kept as the first line of the response headers.
    EXPECT_EQ(request_.ResponseHeaders().Text(),
              QStringLiteral("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Type: text/xml\r\n"));
    EXPECT_EQ(response_.Bytes(), QByteArray("<ok/>"));
}

TEST_F(HttpClient, CallersHeadersReplaceTheDefaultsAndNothingIsAdded) {
    server_.SetResponse(Response("200 OK", ""));
    TMemoryStream requestBody(QByteArrayLiteral("{}"));
    // The dot segments must reach the server as written; a client that tidied the path would ask
    // for /b/c.
    request_.URL = server_.Url(QStringLiteral("/a/../b/./c"));
    request_.Method = QStringLiteral("POST");
    request_.RequestBody = &requestBody;
    // The first length line keeps its place and spelling but gets the real size, 2 instead of 999,
    // and the second one is dropped. A header with an empty value is still sent. No default
    // Content-Type appears, since the caller gave a list of their own.
    request_.RequestHeaders().SetText(
        QStringLiteral("X-Clave: 1\r\ncontent-length: 999\r\nX-Vacia:\r\nContent-Length: 7"));
    ASSERT_TRUE(GetInetResource(request_));
    EXPECT_EQ(QString::fromUtf8(server_.LastRequest()),
              QStringLiteral("POST /a/../b/./c HTTP/1.1\r\n"
                             "Host: 127.0.0.1:%1\r\n"
                             "User-Agent: test_inet\r\n"
                             "Accept: */*\r\n"
                             "X-Clave: 1\r\n"
                             "content-length: 2\r\n"
                             "X-Vacia:\r\n"
                             "\r\n{}")
                  .arg(server_.Port()));
}

TEST_F(HttpClient, GzipRequestBodyIsSentCompressedWithItsRealLength) {
    server_.SetResponse(Response("200 OK", ""));
    const QByteArray body = QByteArray("<Invoice/>").repeated(100);
    TMemoryStream requestBody(body);
    request_.URL = server_.Url(QStringLiteral("/x"));
    request_.Method = QStringLiteral("POST");
    request_.RequestBody = &requestBody;
    // This header alone makes the client compress; the stream handed over holds plain text.
    request_.RequestHeaders().Add(QStringLiteral("Content-Encoding: gzip"));
    ASSERT_TRUE(GetInetResource(request_));
    const QByteArray sent = server_.LastBody();
    // The length on the wire is that of the compressed bytes, not the 1000 bytes of the original
    // body.
    EXPECT_TRUE(server_.LastRequest().contains(
        "\r\nContent-Length: " + QByteArray::number(sent.size()) + "\r\n"));
    // 1f 8b marks a gzip stream and 08 the deflate method, which tells it from a bare zlib stream.
    EXPECT_EQ(sent.left(3).toHex(), QByteArray("1f8b08"));
    // Unpacked with the gzip program, so the check does not depend on the project's own
    // compression code.
    EXPECT_EQ(RunTool(QStringLiteral("gzip"), {QStringLiteral("-dc")}, sent), body);
}

TEST_F(HttpClient, GetWithoutBodySendsNoContentLength) {
    server_.SetResponse(Response("200 OK", "x"));
    request_.URL = server_.Url(QStringLiteral("/doc"));
    // An Accept line from the caller takes the place of the default one; the expected request
    // holds a single Accept.
    request_.RequestHeaders().Add(QStringLiteral("Accept: application/json"));
    ASSERT_TRUE(GetInetResource(request_));
    EXPECT_EQ(QString::fromUtf8(server_.LastRequest()),
              QStringLiteral("GET /doc HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nUser-Agent: test_inet\r\n"
                             "Accept: application/json\r\n\r\n")
                  .arg(server_.Port()));
    EXPECT_TRUE(response_.Bytes().isEmpty()); // no response stream given: body not read
}

TEST_F(HttpClient, LengthLeftFromAnEarlierPostNeverPromisesABody) {
    server_.SetResponse(Response("200 OK", ""));
    // Ten bytes, the number that turns up in the length check after each POST.
    TMemoryStream requestBody(QByteArrayLiteral("<Invoice/>"));
    request_.URL = server_.Url(QStringLiteral("/doc"));
    const struct {
        const char* method;
        QByteArray lengthSent; // empty: no such line at all
    } cases[] = {{"GET", "Content-Length: 0"}, {"HEAD", ""}};
    // Each round posts first, because the request without a body that ends a round may alter the
    // length line it is meant to find.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        request_.Method = QStringLiteral("POST");
        request_.RequestBody = &requestBody;
        ASSERT_TRUE(GetInetResource(request_));
        // Makes sure the stale length is really there; without it the checks below would pass for
        // nothing.
        ASSERT_EQ(
            TVexInetParams::GetHeader(request_.RequestHeaders(), QStringLiteral("Content-Length")),
            QStringLiteral("10"));

        request_.Method = QString::fromLatin1(c.method);
        // Only the body goes away. The header list still says 10, and a server that believed it
        // would wait for bytes that never come.
        request_.RequestBody = nullptr;
        ASSERT_TRUE(GetInetResource(request_));
        const QByteArray sent = server_.LastRequest();
        EXPECT_TRUE(sent.startsWith(QByteArray(c.method) + " /doc HTTP/1.1\r\n"));
        // The blank line ends the request, so no body follows the headers.
        EXPECT_TRUE(sent.endsWith("\r\n\r\n"));
        if (c.lengthSent.isEmpty())
            EXPECT_FALSE(sent.contains("Content-Length"));
        else
            EXPECT_TRUE(sent.contains("\r\n" + c.lengthSent + "\r\n"));
    }
}

// --- status texts ---------------------------------------------------------------------------

struct StatusCase {
    // The status line after "HTTP/1.1 "; its first three characters are the code and also name the
    // test.
    const char* status;
    // Codes that count as success. Quotes, blanks, commas and semicolons may surround them; with
    // an empty list 200 passes and 202 does not.
    const char* accepted;
    bool ok;
    // For a successful case this is the text that was in ErrorText before the call.
    const char* error; // %1 stands for the URL
};

class HttpStatus : public HttpClient, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HttpStatus, GivesTheResultAndTheText) {
    const StatusCase& c = GetParam();
    // A 204 answer has no body by definition.
    const QByteArray body = QByteArray(c.status).startsWith("204") ? "" : "error body";
    server_.SetResponse(Response(c.status, body));
    request_.URL = server_.Url(QStringLiteral("/r"));
    request_.AcceptedCodes = QString::fromUtf8(c.accepted);
    // Planted so that success can be seen to leave ErrorText alone, while a failure has to
    // overwrite it.
    request_.ErrorText = QStringLiteral("earlier");
    request_.ResponseBody = &response_;
    EXPECT_EQ(GetInetResource(request_), c.ok);
    EXPECT_EQ(request_.ResultCode, QString::fromUtf8(c.status).left(3));
    EXPECT_EQ(request_.ErrorText,
              QString::fromUtf8(c.error).replace(QStringLiteral("%1"), request_.URL));
    // The body is delivered whatever the status, so a caller can read what the server said about
    // an error.
    EXPECT_EQ(response_.Bytes(), body);
    if (c.ok)
        return;
    // The same request again, now raising: the exception has to carry the same text that the quiet
    // call left in ErrorText.
    request_.RaiseOnError = true;
    EXPECT_EQ(ErrorOf([this] { GetInetResource(request_); }), request_.ErrorText);
}

// The last argument names each case after its code, such as Status404. Test names must be unique,
// so a second case with the same code needs another naming rule.
INSTANTIATE_TEST_SUITE_P(
    Codes, HttpStatus,
    ::testing::Values(
        StatusCase{"200 OK", "", true, "earlier"},
        StatusCase{"201 Created", "\"201\";204", true, "earlier"},
        StatusCase{"204 No Content", " 201 , 204 ", true, "earlier"},
        StatusCase{"202 Accepted", "", false, "Error 202 en la petición a la url \"%1\"."},
        StatusCase{"401 Unauthorized", "", false,
                   "No tiene privilegios para acceder la url \"%1\" (resultado 401)."},
        StatusCase{"404 Not Found", "", false,
                   "No se ha encontrado la url \"%1\" (resultado 404)."},
        StatusCase{"500 Internal Server Error", "201", false,
                   "Error 500 en la petición a la url \"%1\"."}),
    [](const auto& info) { return "Status" + std::string(info.param.status).substr(0, 3); });

TEST(TVexInetParams, ClearKeepsAcceptedCodesAndHeaderHelpersFollowTheirRules) {
    TVexInetParams p;
    p.AcceptedCodes = QStringLiteral("201");
    p.Method = QStringLiteral("POST");
    // Clear puts the method back to GET, but AcceptedCodes survives it.
    p.Clear();
    EXPECT_EQ(p.AcceptedCodes, QStringLiteral("201"));
    EXPECT_EQ(p.Method, QStringLiteral("GET"));
    EXPECT_EQ(p.HTTPVersion, QStringLiteral("1.1"));

    // Five lines: a blank before the colon, the same name twice in different case, a line holding
    // just a space, and an encoding in capitals.
    TStringList& h = p.RequestHeaders();
    h.SetText(
        QStringLiteral("Content-Type : a\r\nX-A: 1\r\nx-a: 2\r\n \r\nContent-Encoding: GZIP"));
    EXPECT_EQ(TVexInetParams::GetHeader(h, QStringLiteral("Content-Type")), QStringLiteral("a"));
    // Of two lines with the same name the last one is read, so the answer is 2 and not 1.
    EXPECT_EQ(TVexInetParams::GetHeader(h, QStringLiteral("x-a")), QStringLiteral("2"));
    TVexInetParams::SetHeader(h, QStringLiteral("X-A"), QStringLiteral("3"));
    EXPECT_EQ(h.Strings(1), QStringLiteral("X-A: 3"));
    EXPECT_TRUE(p.IsGzip(&h));
    TVexInetParams::DeleteBlankLines(h);
    // Five lines less the one of blanks leaves four, so SetHeader added none and removed none.
    EXPECT_EQ(h.Count(), 4);
    // A list with another encoding beside gzip does not count as gzip, even when a plain gzip line
    // follows.
    h.SetText(QStringLiteral("Content-Encoding: gzip, br\r\nContent-Encoding:gzip"));
    EXPECT_FALSE(p.IsGzip(&h));
    EXPECT_FALSE(p.IsGzip(nullptr));
}

// --- refused methods and schemes ------------------------------------------------------------

TEST_F(HttpClient, MethodsOtherThanGetPostHeadAreRefused) {
    // "get" is refused as well: method names are compared with their case.
    for (const QString& method : {QStringLiteral("get"), QStringLiteral("PUT")}) {
        request_.URL = server_.Url(QStringLiteral("/r"));
        request_.Method = method;
        request_.RaiseOnError = false;
        const QString expected = QStringLiteral("GetInetResource(%1): método %2 no soportado.")
                                     .arg(request_.URL, method);
        // Without RaiseOnError the refusal is a false result plus a text; with it, the same text
        // arrives as an exception.
        EXPECT_FALSE(GetInetResource(request_));
        EXPECT_EQ(request_.ErrorText, expected);
        request_.RaiseOnError = true;
        EXPECT_EQ(ErrorOf([this] { GetInetResource(request_); }), expected);
    }
    // The refusal comes before any connection, so the server has seen nothing from any of the four
    // calls.
    EXPECT_EQ(server_.RequestCount(), 0);
}

TEST(HttpClientErrors, SchemesAndUrlsItCannotServeRaise) {
    // RaiseOnError is not set here. These errors are raised all the same, unlike a refused method
    // or a bad status.
    TVexInetParams p;
    p.URL = QStringLiteral("ftp://127.0.0.1/x");
    EXPECT_EQ(ErrorOf([&p] { GetInetResource(p); }),
              QStringLiteral("GetInetResourceWIN - Protocolo ftp no soportado."));
    // An unknown scheme is reported as a URL that cannot be analysed, whereas ftp is recognised
    // and then refused by name.
    p.URL = QStringLiteral("gopher://127.0.0.1/x");
    p.Method = QStringLiteral("POST");
    EXPECT_EQ(ErrorOf([&p] { GetInetResource(p); }),
              QStringLiteral("GetInetResourceWIN - No se puede analizar la url "
                             "\"gopher://127.0.0.1/x\""));
}

// --- transport failures ---------------------------------------------------------------------

// A status left by an earlier request of the same object is not taken for this one's; nor is
// its account of a request that went out.
TEST(HttpClientErrors, ClosedPortRaisesTheSendErrorAndLeavesNoStatus) {
    // Both methods fail with libcurl's code 7, could not connect, but HEAD has a shorter text of
    // its own.
    const struct {
        const char* method;
        const char* error; // %1 stands for the URL
    } cases[] = {{"GET", "GetInetResourceWIN - Error en HttpSendRequest (1) al acceder la URL "
                         "\"%1\" con el método GET (7): No se puede establecer una conexión con "
                         "el servidor"},
                 {"HEAD", "Error 7 al abrir la URL %1."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        TVexInetParams p;
        p.URL = QStringLiteral("http://127.0.0.1:%1/x").arg(ClosedPort());
        p.Method = QString::fromLatin1(c.method);
        // Leftovers of an imagined earlier request. The call must clear both even though it ends
        // in an exception.
        p.ResultCode = QStringLiteral("200");
        p.RequestSent = true;
        EXPECT_EQ(ErrorOf([&p] { GetInetResource(p); }), QString::fromUtf8(c.error).arg(p.URL));
        EXPECT_TRUE(p.ResultCode.isEmpty());
        EXPECT_FALSE(p.RequestSent);
    }
}

TEST_F(HttpClient, ServerStoppingMidBodyIsAnError) {
    // The header promises 1000 bytes and 11 follow. The client can tell the cut from a normal end
    // only by that length; libcurl reports it as code 18.
    server_.SetResponse("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly a part");
    request_.URL = server_.Url(QStringLiteral("/big"));
    request_.ResponseBody = &response_;
    EXPECT_EQ(ErrorOf([this] { GetInetResource(request_); }),
              QStringLiteral("GetInetResourceWIN - Error en InternetReadFile al acceder la URL "
                             "\"%1\" con el método GET (18): La conexión con el servidor se "
                             "terminó de forma anormal")
                  .arg(request_.URL));
    // The header block arrived whole before the break, so its status stays readable after the
    // exception.
    EXPECT_EQ(request_.ResultCode, QStringLiteral("200"));
    EXPECT_TRUE(request_.RequestSent);
}

TEST_F(HttpClient, ServerThatNeverAnswersTimesOut) {
    server_.SetHang(true);
    request_.URL = server_.Url(QStringLiteral("/slow"));
    // One second without progress is enough to give up; libcurl's code for that is 28.
    request_.Timeouts.stallSeconds = 1;
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(ErrorOf([this] { GetInetResource(request_); }),
              QStringLiteral("GetInetResourceWIN - Error en HttpSendRequest (1) al acceder la URL "
                             "\"%1\" con el método GET (28): Se agotó el tiempo de espera de la "
                             "operación")
                  .arg(request_.URL));
    // A wide bound: it shows that the wait ends by itself, without failing on a slow machine.
    EXPECT_LT(timer.elapsed(), 30000);
    // The server read the request before it went quiet: it may have acted on it.
    EXPECT_TRUE(request_.RequestSent);
}

// The description is the user's for what a user meets, and the library's detail (address,
// port) stays in the trace.
TEST_F(HttpClient, EmptyAnswersAndUnknownNamesSayWhyInSpanish) {
    // The server answers with no bytes at all, not even a status line, which libcurl reports as
    // code 52.
    server_.SetResponse("");
    // A label longer than 63 characters cannot go into a query: the resolver refuses the name
    // without asking any server.
    const QString unknownHost =
        QStringLiteral("http://") + QString(70, QLatin1Char('a')) + QStringLiteral(".invalid/x");
    const struct {
        QString url;
        const char* error; // %1 stands for the URL
    } cases[] = {
        {server_.Url(QStringLiteral("/x")),
         "(52): El servidor cerró la conexión sin devolver ninguna respuesta"},
        {unknownHost, "(6): No se pudo resolver el nombre o la dirección del servidor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        TraceCapture trace;
        // The request object is used again for the second host, so nothing left by the first
        // failure may show in its message.
        request_.URL = c.url;
        EXPECT_EQ(ErrorOf([this] { GetInetResource(request_); }),
                  QStringLiteral("GetInetResourceWIN - Error en HttpSendRequest (1) al acceder la "
                                 "URL \"%1\" con el método GET ")
                          .arg(c.url) +
                      QString::fromUtf8(c.error));
        // The library's own wording must be in the trace, since the message shown to the user
        // leaves it out.
        EXPECT_TRUE(trace.Text().contains(QStringLiteral("...libcurl (")));
    }
}

TEST_F(HttpClient, RedirectsAreFollowedAndTheLastResponseCounts) {
    // Served in this order, one for each request: the redirect for /old, then the final answer for
    // /new.
    server_.SetResponses({Response("302 Found", "moved", "Location: /new\r\n"),
                          Response("200 OK", "here", "X-Final: 1\r\n")});
    request_.URL = server_.Url(QStringLiteral("/old"));
    request_.ResponseBody = &response_;
    ASSERT_TRUE(GetInetResource(request_));
    EXPECT_TRUE(server_.LastRequest().startsWith("GET /new HTTP/1.1\r\n"));
    EXPECT_EQ(request_.ResponseHeaders().Strings(0), QStringLiteral("HTTP/1.1 200 OK"));
    // Status line, Content-Length and X-Final. Nothing of the 302 block is left, and "moved" did
    // not get into the stream either.
    EXPECT_EQ(request_.ResponseHeaders().Count(), 3);
    EXPECT_EQ(response_.Bytes(), QByteArray("here"));
}

// Status lines as servers really send them, and header lines that only look like one.
TEST_F(HttpClient, ResponseShapes) {
    // Only a real status line may start a new header block. "HTTP/x: y" begins in a similar way
    // but is an ordinary header: the third case keeps it, and the fourth loses it along with the
    // whole 100 Continue block.
    const struct {
        const char* name;
        QByteArray raw;
        bool ok;
        const char* status;
        const char* headers;
    } cases[] = {
        {"no reason phrase", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", true, "200",
         "HTTP/1.1 200\r\nContent-Length: 2\r\n"},
        {"error without reason phrase", "HTTP/1.1 404\r\nContent-Length: 2\r\n\r\nok", false, "404",
         "HTTP/1.1 404\r\nContent-Length: 2\r\n"},
        {"header named like a status line",
         "HTTP/1.1 200 OK\r\nHTTP/x: y\r\nContent-Length: 2\r\n\r\nok", true, "200",
         "HTTP/1.1 200 OK\r\nHTTP/x: y\r\nContent-Length: 2\r\n"},
        {"interim answer first",
         "HTTP/1.1 100 Continue\r\nHTTP/x: y\r\n\r\nHTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok",
         true, "200", "HTTP/1.1 200\r\nContent-Length: 2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.SetResponse(c.raw);
        request_.URL = server_.Url(QStringLiteral("/r"));
        // The body is written at the stream's position, so without this the second case would read
        // "okok".
        response_.Clear();
        request_.ResponseBody = &response_;
        EXPECT_EQ(GetInetResource(request_), c.ok);
        EXPECT_EQ(request_.ResultCode, QString::fromLatin1(c.status));
        EXPECT_EQ(request_.ResponseHeaders().Text(), QString::fromLatin1(c.headers));
        EXPECT_EQ(response_.Bytes(), QByteArray("ok"));
    }
}

// --- response bodies ------------------------------------------------------------------------

TEST_F(HttpClient, GzipResponseIsDeliveredDecompressed) {
    // The repeated text makes the unpacked body much longer than the Content-Length sent, which
    // counts the compressed bytes.
    const QByteArray plain = QByteArray("{\"estado\":\"ACEPTADO\"}").repeated(50);
    server_.SetResponse(
        Response("200 OK", CompressString(plain, nullptr, 1, 1), "Content-Encoding: gzip\r\n"));
    request_.URL = server_.Url(QStringLiteral("/status"));
    request_.ResponseBody = &response_;
    TraceCapture trace;
    ASSERT_TRUE(GetInetResource(request_));
    EXPECT_EQ(response_.Bytes(), plain);
    // The trace names the download when there is a body; the test of the empty body checks that
    // the line is missing there.
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("Bajar los datos (")));
}

// Plain or gzipped, the body lands at the stream's position; what the stream held stays.
TEST_F(HttpClient, ResponseBodyIsWrittenAtTheStreamsPosition) {
    const QByteArray plain = QByteArrayLiteral("<Respuesta/>");
    // Both ways are tried because a gzipped body has to be unpacked before it lands in the stream,
    // and that step must not rewind or clear it.
    for (const bool gzip : {false, true}) {
        SCOPED_TRACE(gzip);
        server_.SetResponse(gzip ? Response("200 OK", CompressString(plain, nullptr, 1, 1),
                                            "Content-Encoding: gzip\r\n")
                                 : Response("200 OK", plain));
        TMemoryStream log(QByteArrayLiteral("earlier|"));
        // Puts the position behind the 8 bytes already there, so the body has to follow them.
        log.Seek(0, TSeekOrigin::soEnd);
        request_.URL = server_.Url(QStringLiteral("/status"));
        request_.ResponseBody = &log;
        ASSERT_TRUE(GetInetResource(request_));
        EXPECT_EQ(log.Bytes(), "earlier|" + plain);
    }
}

TEST_F(HttpClient, CorruptGzipResponseRaisesAndLeavesTheStreamUntouched) {
    QByteArray gz = CompressString(QByteArray("<ok/>").repeated(20), nullptr, 1, 1);
    // A gzip stream ends in eight bytes, CRC first and then length, so this flips one bit in the
    // first CRC byte. The data still unpacks, and the error shows only at the end.
    gz[gz.size() - 8] = static_cast<char>(gz[gz.size() - 8] ^ 0x01); // CRC no longer matches
    server_.SetResponse(Response("200 OK", gz, "Content-Encoding: gzip\r\n"));
    TMemoryStream kept(QByteArrayLiteral("kept"));
    request_.URL = server_.Url(QStringLiteral("/status"));
    request_.ResponseBody = &kept;
    EXPECT_EQ(ErrorOf([this] { GetInetResource(request_); }),
              QStringLiteral("Error al descomprimir: datos gzip/zlib erróneos."));
    // The status was good and stays recorded; the failure concerns the body alone.
    EXPECT_EQ(request_.ResultCode, QStringLiteral("200"));
    // Bytes unpacked before the check failed must not have reached the caller's stream.
    EXPECT_EQ(kept.Bytes(), QByteArray("kept"));
}

TEST_F(HttpClient, EmptyBodyLeavesTheResponseStreamUntouched) {
    server_.SetResponse(Response("200 OK", ""));
    TMemoryStream kept(QByteArrayLiteral("kept"));
    request_.URL = server_.Url(QStringLiteral("/empty"));
    request_.ResponseBody = &kept;
    TraceCapture trace;
    ASSERT_TRUE(GetInetResource(request_));
    EXPECT_EQ(kept.Bytes(), QByteArray("kept"));
    // With nothing to download there is no download line, and the stream is not written to.
    EXPECT_FALSE(trace.Text().contains(QStringLiteral("Bajar los datos")));
}

// --- authorisation and secrets --------------------------------------------------------------

TEST_F(HttpClient, BasicCredentialsAreSentAndMaskedInTheTrace) {
    server_.SetResponse(Response("200 OK", ""));
    // Gives the URL credentials of its own as well, different from those in UserName and Password.
    // The properties win on the wire, and the URL's password must not show in the trace.
    request_.URL = server_.Url(QStringLiteral("/auth"))
                       .replace(QStringLiteral("://"), QStringLiteral("://u:urlsecret@"));
    request_.UserName = QStringLiteral("facturador");
    request_.Password = QStringLiteral("muysecreta");
    TraceCapture trace;
    ASSERT_TRUE(GetInetResource(request_));
    // Basic is just Base64 of user and password, so the encoded form has to be hidden as much as
    // the plain one.
    const QByteArray encoded = QByteArray("facturador:muysecreta").toBase64();
    EXPECT_TRUE(server_.LastRequest().contains("\r\nAuthorization: Basic " + encoded + "\r\n"));
    const QString text = trace.Text();
    // The scheme stays readable in the trace, which still shows what kind of login was sent.
    EXPECT_TRUE(text.contains(QStringLiteral("Authorization: Basic ***")));
    EXPECT_FALSE(text.contains(QString::fromLatin1(encoded)));
    EXPECT_FALSE(text.contains(QStringLiteral("urlsecret")));
    EXPECT_FALSE(text.contains(QStringLiteral("muysecreta")));
}

// The caller's mask decides what the client's own header and body lines show, for every
// method that traces them; the request itself is unchanged.
TEST_F(HttpClient, TraceMaskReplacesTheTracedHeadersAndBody) {
    server_.SetResponse(Response("200 OK", ""));
    const QByteArray body("{ u: 'a', p: 'muysecreta' }");
    TMemoryStream requestBody(body);
    request_.URL = server_.Url(QStringLiteral("/login"));
    request_.RequestHeaders().Add(QStringLiteral("x-Who: clave"));
    request_.RequestBody = &requestBody;
    // The mask receives the part and its raw bytes and returns the text to trace in their place.
    // Giving back the size shows that it was called with the real content.
    request_.TraceMask = [](TTracedPart part, const QByteArray& text) {
        return (part == TTracedPart::Body ? QStringLiteral("body of %1")
                                          : QStringLiteral("headers of %1"))
            .arg(text.size());
    };
    // HEAD runs with the body still assigned, so neither method may let the header value or the
    // body's password through.
    for (const char* method : {"POST", "HEAD"}) {
        request_.Method = QLatin1String(method);
        TraceCapture trace;
        ASSERT_TRUE(GetInetResource(request_)) << method;
        const QString text = trace.Text();
        // The size is left open here; what matters is that the mask's text stands where the header
        // lines would be.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Headers: >headers of \\d+<"))))
            << method;
        EXPECT_FALSE(text.contains(QStringLiteral("clave"))) << method;
        EXPECT_FALSE(text.contains(QStringLiteral("muysecreta"))) << method;
    }
    // The last request was the HEAD. Masking touches the trace only, so the server still received
    // the true value.
    EXPECT_TRUE(server_.LastRequest().contains("x-Who: clave"));
    // One more POST for the body line, with a new capture; the captures made in the loop ended
    // with their rounds.
    request_.Method = QStringLiteral("POST");
    TraceCapture trace;
    ASSERT_TRUE(GetInetResource(request_));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("Body: >body of %1<").arg(body.size())));
    EXPECT_TRUE(server_.LastRequest().endsWith(body));
}

TEST_F(HttpClient, CallersBearerWinsAndHalfCredentialsSendNothing) {
    server_.SetResponse(Response("200 OK", ""));
    request_.URL = server_.Url(QStringLiteral("/auth"));
    request_.UserName = QStringLiteral("facturador");
    request_.Password = QStringLiteral("muysecreta");
    // The caller's own Authorization line takes precedence over UserName and Password, which would
    // otherwise produce a Basic one.
    request_.RequestHeaders().Add(QStringLiteral("Authorization: Bearer eyJtoken.123"));
    TraceCapture trace;
    ASSERT_TRUE(GetInetResource(request_));
    EXPECT_TRUE(server_.LastRequest().contains("\r\nAuthorization: Bearer eyJtoken.123\r\n"));
    // Counted, because sending both lines would leave the choice to the server.
    EXPECT_EQ(server_.LastRequest().count("Authorization"), 1);
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("Authorization: Bearer ***")));
    EXPECT_FALSE(trace.Text().contains(QStringLiteral("eyJtoken")));

    request_.RequestHeaders().Clear();
    // A user name without a password is not sent as half a login. The list was cleared first, so
    // the bearer line cannot hide a mistake here.
    request_.Password.clear();
    ASSERT_TRUE(GetInetResource(request_));
    EXPECT_FALSE(server_.LastRequest().contains("Authorization"));
}

TEST(MaskHeaderSecrets, KeepsTheSchemeAndHidesTheRest) {
    // Spacing and the spelling of the name are kept. "Basic" is a scheme with something behind it
    // and stays; "tok" stands alone, so it may be the secret itself and goes.
    EXPECT_EQ(MaskHeaderSecrets(QStringLiteral("A: 1\r\nauthorization:  Basic abc==\r\n"
                                               "Proxy-Authorization: tok\r\nB: 2\r\n")),
              QStringLiteral("A: 1\r\nauthorization:  Basic ***\r\nProxy-Authorization: ***\r\n"
                             "B: 2\r\n"));
}

TEST(MaskHeaderSecrets, HidesEveryShapeOfSecretValue) {
    struct Case {
        const char* line;
        const char* masked;
    };
    // A scheme is kept only if it is a known one with a value behind it: "Bearer  xyz" keeps
    // Bearer, "abc def" is hidden whole, and so is "Bearer " with nothing after it. Other headers
    // are judged by their name, which may contain token, password or contrasena anywhere and in
    // any case. The same words in a value, as in the Accept line, mean nothing.
    const Case cases[] = {
        {"Authorization: abc", "Authorization: ***"},
        {"Authorization: abc ", "Authorization: ***"},
        {"Authorization: abc def", "Authorization: ***"},
        {"Authorization:abc", "Authorization:***"},
        {"AUTHORIZATION: Bearer  xyz", "AUTHORIZATION: Bearer  ***"},
        {"Authorization: Bearer ", "Authorization: ***"},
        {"Proxy-Authorization: NTLM TlRMTVNT", "Proxy-Authorization: NTLM ***"},
        {"X-Auth-Token: abc", "X-Auth-Token: ***"},
        {"token: a b c", "token: ***"},
        {"X-Password: p", "X-Password: ***"},
        {"Contrasena: clave", "Contrasena: ***"},
        {"x-CONTRASENA-usuario:clave", "x-CONTRASENA-usuario:***"},
        {"Authorization:", "Authorization:***"},
        {"Accept: token password", "Accept: token password"},
        {"Content-Type: text/xml", "Content-Type: text/xml"},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        // The second line shows that hiding stops at the end of the line, also for an empty value.
        EXPECT_EQ(MaskHeaderSecrets(line + QStringLiteral("\r\nB: 2")),
                  QString::fromUtf8(c.masked) + QStringLiteral("\r\nB: 2"))
            << c.line;
    }
}

// --- HEAD -----------------------------------------------------------------------------------

TEST_F(HttpClient, HeadAsksOnlyForTheStatus) {
    // The answer to a HEAD may state a length but has no body; a client that waited for the 10
    // bytes would hang.
    server_.SetResponse("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
    request_.URL = server_.Url(QStringLiteral("/doc.xml"));
    request_.Method = QStringLiteral("HEAD");
    request_.UserName = QStringLiteral("u");
    request_.Password = QStringLiteral("p");
    // HEAD hands back the status alone: this line must still be there afterwards, with no response
    // headers added.
    request_.ResponseHeaders().Add(QStringLiteral("before"));
    request_.ResponseBody = &response_;
    ASSERT_TRUE(GetInetResource(request_));
    // No Authorization line is expected, although user name and password are set: HEAD does not
    // send them.
    EXPECT_EQ(QString::fromUtf8(server_.LastRequest()),
              QStringLiteral("HEAD /doc.xml HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n"
                             "User-Agent: test_inet\r\nAccept: */*\r\n\r\n")
                  .arg(server_.Port()));
    EXPECT_EQ(request_.RequestHeaders().Count(), 0);
    EXPECT_EQ(request_.ResponseHeaders().Text(), QStringLiteral("before\r\n"));
    EXPECT_TRUE(response_.Bytes().isEmpty());
}

TEST_F(HttpClient, HeadStatusTexts) {
    request_.URL = server_.Url(QStringLiteral("/doc.xml"));
    request_.Method = QStringLiteral("HEAD");
    // HEAD has texts of its own. The 401 puts the URL without quotes, and the 404 and 500 are
    // worded differently from those of GET.
    const QList<QPair<QByteArray, QString>> cases = {
        {"401 Unauthorized", QStringLiteral("No tiene privilegios para acceder la url %1 "
                                            "(resultado 401).")},
        {"404 Not Found", QStringLiteral("Error 404 en la petición a la url \"%1\".")},
        {"500 Oops", QStringLiteral("Error 500 al acceder a la url \"%1\".")}};
    for (const auto& [status, text] : cases) {
        server_.SetResponse("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\n\r\n");
        // The same request object serves all three, so each text has to replace the one before.
        EXPECT_FALSE(GetInetResource(request_));
        EXPECT_EQ(request_.ErrorText, text.arg(request_.URL));
    }
    // A failed connection raises even for HEAD, where a bad status only returns false. The start
    // of the text is enough here, as the test of the closed port compares it whole.
    EXPECT_EQ(ErrorOf([] {
                  TVexInetParams p;
                  p.URL = QStringLiteral("http://127.0.0.1:%1/x").arg(ClosedPort());
                  p.Method = QStringLiteral("HEAD");
                  GetInetResource(p);
              }).left(6),
              QStringLiteral("Error "));
}

// --- HTTPS and client certificates ---------------------------------------------------------

class HttpsClient : public ::testing::Test {
protected:
    // A new authority for each test, so a certificate trusted or stored in one test means nothing
    // in another.
    TestPki pki_ = TestPki::Create();
    CertStoreScope store_;
    TVexInetParams request_;

    // Called by the test and not by the fixture, because the first test needs a request made
    // before the authority is trusted.
    void TrustTestAuthority() {
        WriteFile(store_.Folder(QStringLiteral("ROOT")) + QStringLiteral("/test-ca.pem"),
                  pki_.caPem);
    }
};

TEST_F(HttpsClient, ServerIsVerifiedAgainstTheTrustedAuthorities) {
    // With false the server asks for no client certificate, so only the server's own certificate
    // is at stake.
    TestHttpServer server(pki_, false);
    server.SetResponse(Response("200 OK", "secure"));
    request_.URL = server.Url(QStringLiteral("/x"));
    // Code 60 is libcurl's failed verification of the peer. Just the start is compared, so further
    // text may follow.
    EXPECT_TRUE(
        ErrorOf([this] { GetInetResource(request_); })
            .startsWith(QStringLiteral("GetInetResourceWIN - Error en HttpSendRequest (1) "
                                       "al acceder la URL \"%1\" con el método GET (60): El "
                                       "certificado del servidor no es válido o no es de "
                                       "confianza")
                            .arg(request_.URL)));
    // The same request then succeeds, which shows that the ROOT folder is read again after the
    // failed call and not remembered from it.
    TrustTestAuthority();
    TMemoryStream body;
    request_.ResponseBody = &body;
    ASSERT_TRUE(GetInetResource(request_));
    EXPECT_EQ(body.Bytes(), QByteArray("secure"));
}

TEST_F(HttpsClient, ClientCertificateFromTheStoreIsPresented) {
    TrustTestAuthority();
    const QString my = store_.Folder(QStringLiteral("MY"));
    // A second certificate of the same authority, earlier in file order. The server would accept
    // it too, so success alone would not prove the right choice.
    WriteFile(my + QStringLiteral("/1.p12"), pki_.ClientP12(QStringLiteral("Otra"), QString()));
    WriteFile(my + QStringLiteral("/2.p12"),
              pki_.ClientP12(QStringLiteral("900123456"), QStringLiteral("Empresa Acme SAS")));
    TestHttpServer server(pki_, true);
    server.SetResponse(Response("200 OK", ""));
    request_.URL = server.Url(QStringLiteral("/x"));
    request_.UserName = QStringLiteral("u");
    request_.Password = QStringLiteral("p");
    request_.Cert().SetAliasName(QStringLiteral("Acme"));
    TraceCapture trace;
    ASSERT_TRUE(GetInetResource(request_));
    // The alias matched the friendly name, while the server sees the subject CN; the value tells
    // the two certificates apart.
    EXPECT_EQ(server.LastClientCertName(), QStringLiteral("900123456"));
    // Once a client certificate is used, user name and password are not sent.
    EXPECT_FALSE(server.LastRequest().contains("Authorization"));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("...conectar con certificado...")));

    // Removes only the certificate; trust in the server remains, so the failure comes from the
    // missing client certificate.
    request_.Cert().Clear();
    EXPECT_THROW(GetInetResource(request_), Exception); // the server demands a certificate
}

TEST_F(HttpsClient, CertificatesItCannotUseRaise) {
    // The folder has to exist, though empty: otherwise the search would fail on opening the store
    // instead of on the name.
    QDir().mkpath(store_.Folder(QStringLiteral("MY")));
    // Nothing needs to listen there. The certificate is looked up before connecting, so its error
    // comes first.
    request_.URL = QStringLiteral("https://127.0.0.1:1/x");
    request_.Cert().SetAliasName(QStringLiteral("Nadie"));
    EXPECT_EQ(ErrorOf([this] { GetInetResource(request_); }),
              QStringLiteral("GetInetResourceWIN - No se puede encontrar el certificado Nadie en "
                             "este ordenador."));
    // Drops the alias, so that the file name alone decides the second case.
    request_.Cert().Clear();
    request_.Cert().SetFileName(QStringLiteral("/tmp/cert.pfx"));
    // The text of the file function comes through as it is, without the GetInetResourceWIN prefix
    // of the alias case.
    EXPECT_TRUE(ErrorOf([this] {
                    GetInetResource(request_);
                }).startsWith(QStringLiteral("GetCertificateFromFile no está implementado")));
}
