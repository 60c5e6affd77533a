/*
 * Checks the requests built for the provider and the texts kept of each exchange, without sending
 * anything. The Build functions turn the access data into a URL, method, header lines and optional
 * body; SentText and ReceivedText lay an exchange out as plain text, and CallKindOf reads such a
 * text back to tell which call it was. All tests start from the same constant access data.
 */
#include "einvoice/kuzexchange/kuzexchange.h"

#include <gtest/gtest.h>

namespace {

// The values are matched to the members by position, so a change in the order of ProviderAccess
// would shift them without a compile error. The base URL has no slash at its end because the call
// paths bring their own.
const ProviderAccess kAccess{QStringLiteral("http://127.0.0.1:8080"),
                             QStringLiteral("900123"),
                             QStringLiteral("demo"),
                             QStringLiteral("clave"),
                             QStringLiteral("t1"),
                             QStringLiteral("tok"),
                             QString()};

TEST(KuzRequests, CallsGiveUrlMethodOurHeaderLinesInOrderAndBody) {
    // Headers are compared as a list, so their order counts. A key of nullopt leaves the
    // X-KEYCONTROL line out, but an empty key still writes it with nothing after the colon. The
    // status call has no body at all, which differs from an empty one.
    const struct {
        ProviderRequest request;
        const char* url;
        const char* method;
        QStringList headers;
        std::optional<QByteArray> body;
    } cases[] = {
        {BuildLoginRequest(kAccess),
         "http://127.0.0.1:8080/Auth/Login",
         "POST",
         {"Content-Type: application/json", "x-Who: 900123"},
         QByteArray("{ u: 'demo', p: 'clave', t: 't1' }")},
        {BuildIssueRequest(kAccess, QStringLiteral("FA"), QStringLiteral("k1"), "<x>ñ</x>"),
         "http://127.0.0.1:8080/Issue/XML3",
         "POST",
         {"Content-Type: application/xml", "x-Who: 900123", "X-REF-DOCUMENTTYPE: FA",
          "X-KEYCONTROL: k1", "Authorization: Bearer tok"},
         QByteArray("<x>ñ</x>")},
        {BuildIssueRequest(kAccess, QStringLiteral("NC"), std::nullopt, "<x/>"),
         "http://127.0.0.1:8080/Issue/XML3",
         "POST",
         {"Content-Type: application/xml", "x-Who: 900123", "X-REF-DOCUMENTTYPE: NC",
          "Authorization: Bearer tok"},
         QByteArray("<x/>")},
        {BuildIssueRequest(kAccess, QStringLiteral("FA"), QString(), "<x/>"),
         "http://127.0.0.1:8080/Issue/XML3",
         "POST",
         {"Content-Type: application/xml", "x-Who: 900123", "X-REF-DOCUMENTTYPE: FA",
          "X-KEYCONTROL: ", "Authorization: Bearer tok"},
         QByteArray("<x/>")},
        {BuildStatusRequest(kAccess, QStringLiteral("L 1/ñ")),
         "http://127.0.0.1:8080/Documents/Status/L+1%2F%C3%B1",
         "GET",
         {"x-Who: 900123", "Authorization: Bearer tok"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(c.request.Url, QString::fromUtf8(c.url));
        EXPECT_EQ(c.request.Method, QString::fromUtf8(c.method));
        EXPECT_EQ(c.request.Headers, c.headers);
        EXPECT_EQ(c.request.Body, c.body);
    }
}

TEST(KuzRequests, EncodeLdfKeepsTheSafeSetAndEncodesEveryOtherUtf8Byte) {
    // A space becomes "+", so a real plus sign has to become %2B or the two could not be told
    // apart. Encoding works on UTF-8 bytes, with upper-case hex: ñ is the two bytes C3 B1 and
    // gives %C3%B1.
    const struct {
        const char* ldf;
        const char* encoded;
    } cases[] = {
        {"a b/ñ!", "a+b%2F%C3%B1!"},
        {"AZaz09!$'()*-.@_", "AZaz09!$'()*-.@_"},
        {"", ""},
        {"%+?#&~\x7f", "%25%2B%3F%23%26%7E%7F"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeLdf(QString::fromUtf8(c.ldf)), QString::fromUtf8(c.encoded)) << c.ldf;
}

// Without escaping, a quote in the password ended its value and could add members.
TEST(KuzRequests, LoginBodyEscapesQuotesBackslashesAndControlCharacters) {
    const struct {
        QString password;
        const char* body;
    } cases[] = {
        {QStringLiteral("clave"), "{ u: 'demo', p: 'clave', t: 't1' }"},
        {QStringLiteral("a'b"), "{ u: 'demo', p: 'a\\'b', t: 't1' }"},
        {QStringLiteral("a\\'"), "{ u: 'demo', p: 'a\\\\\\'', t: 't1' }"},
        {QStringLiteral("a\nb\x01"), "{ u: 'demo', p: 'a\\u000ab\\u0001', t: 't1' }"},
        {QStringLiteral("ñ \""), "{ u: 'demo', p: 'ñ \"', t: 't1' }"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoginBody(QStringLiteral("demo"), c.password, QStringLiteral("t1")),
                  QByteArray(c.body));
}

TEST(KuzRecords, SentAndReceivedTextsHoldOurHeaderLinesOnly) {
    const ProviderRequest login = BuildLoginRequest(kAccess);
    EXPECT_EQ(SentText(login), QStringLiteral("Url: http://127.0.0.1:8080/Auth/Login\r\n"
                                              "Headers:\r\n"
                                              "Content-Type: application/json\r\n"
                                              "x-Who: 900123\r\n"
                                              "Data:\r\n"
                                              "{ u: 'demo', p: 'clave', t: 't1' }"));
    // Without a body the text stops after the last header, with no "Data:" label and no closing
    // line break.
    EXPECT_EQ(SentText(BuildStatusRequest(kAccess, QStringLiteral("L1"))),
              QStringLiteral("Url: http://127.0.0.1:8080/Documents/Status/L1\r\n"
                             "Headers:\r\n"
                             "x-Who: 900123\r\n"
                             "Authorization: Bearer tok"));
    // The status line goes in as the first of the header lines; it has no label of its own.
    EXPECT_EQ(ReceivedText({QStringLiteral("HTTP/1.1 200 OK"), QStringLiteral("A: b")},
                           QStringLiteral("{}")),
              QStringLiteral("Headers:\r\nHTTP/1.1 200 OK\r\nA: b\r\nData:\r\n{}"));
}

TEST(KuzRecords, CallKindOfTellsTheCallByItsPath) {
    // The kind comes from the stored text alone. The slashes of "x/Auth/Login" are stored as %2F,
    // so that LDF cannot pass for the login path, and an empty text gives Unknown.
    const struct {
        QString sent;
        CallKind kind;
    } cases[] = {
        {SentText(BuildLoginRequest(kAccess)), CallKind::Login},
        {SentText(BuildIssueRequest(kAccess, "FA", std::nullopt, "<x/>")), CallKind::Issue},
        {SentText(BuildStatusRequest(kAccess, QStringLiteral("L1"))), CallKind::Status},
        // An LDF that looks like another path is encoded in the status URL.
        {SentText(BuildStatusRequest(kAccess, QStringLiteral("x/Auth/Login"))), CallKind::Status},
        {QStringLiteral("Url: http://h/other\r\nHeaders:\r\n"), CallKind::Unknown},
        {QString(), CallKind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.kind, CallKindOf(c.sent)) << c.sent.toStdString();
}

} // namespace
