#include "einvoice/kuzexchange/answers.h"
#include "einvoice/kuzexchange/records.h"
#include "einvoice/kuzexchange/requests.h"
#include "einvoice/kuzexchange/secrets.h"

#include <gtest/gtest.h>

namespace {

ProviderAccess Access() {
    ProviderAccess access;
    access.UrlBase = QStringLiteral("http://127.0.0.1:8080");
    access.Who = QStringLiteral("900123456-7");
    access.User = QStringLiteral("demo");
    access.Password = QStringLiteral("cl'a\"ve\\1");
    access.Tenant = QStringLiteral("t1");
    access.Token = QStringLiteral("tok-ACCESS-1234");
    access.Renewal = QStringLiteral("tok-RENEW-9876");
    return access;
}

} // namespace

// Mended: the password was found by a pattern over the request text and by its literal, so a
// user name ending in "p:", a password shaped like the request's own text or a short token
// stayed in DATOS_ENVIADOS and the trace. The request is shown as the builder makes it from
// the access data as shown, whatever the values hold; the bytes sent are the builder's own.
TEST(ShownRequest, HidesTheFieldsTheProgramWroteWhateverTheyHold) {
    const struct {
        QString User;
        QString Password;
        QString Body; // as shown
    } cases[] = {
        {"demo", "cl'a\"ve\\1", "{ u: 'demo', p: '***', t: 't1' }"},
        {"ap:", "pw", "{ u: 'ap:', p: '***', t: 't1' }"},
        {"p:", "p: '", "{ u: 'p:', p: '***', t: 't1' }"},
        {"x', p: 'y", "', t: '", "{ u: 'x\\', p: \\'y', p: '***', t: 't1' }"},
        {"demo", "demo", "{ u: 'demo', p: '***', t: 't1' }"},
        {"***", "***", "{ u: '***', p: '***', t: 't1' }"},
        {"u", "Authorization: Bearer x", "{ u: 'u', p: '***', t: 't1' }"},
        {"x-Who: 1", "\r\n", "{ u: 'x-Who: 1', p: '***', t: 't1' }"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.User.toStdString() + " / " + c.Password.toStdString());
        ProviderAccess access = Access();
        access.User = c.User;
        access.Password = c.Password;
        access.Token = QStringLiteral("ab"); // a short bearer token
        const ProviderAccess shown = ShownAccess(access);
        const ProviderRequest login = BuildLoginRequest(shown);
        EXPECT_EQ(login.Body, c.Body.toUtf8());
        EXPECT_EQ(login.Headers, (QStringList{"Content-Type: application/json", "x-Who: ***56-7"}));
        EXPECT_EQ(BuildLoginRequest(access).Body, LoginBody(c.User, c.Password, "t1"));
        EXPECT_EQ(BuildStatusRequest(shown, QStringLiteral("L")).Headers,
                  (QStringList{"x-Who: ***56-7", "Authorization: Bearer ***"}));
    }
    ProviderAccess shortKey = Access();
    shortKey.Who = QStringLiteral("1234");
    EXPECT_EQ(ShownAccess(shortKey).Who, QStringLiteral("***"));
}

TEST(MaskAnswerSecrets, HidesEachShapeOfSecretTheProviderSends) {
    const ProviderAccess access = Access();
    const struct {
        const char* name;
        QString text;
        QString masked;
    } cases[] = {
        {"x-Who keeps its last four", QStringLiteral("A: b\r\nx-Who: 900123456-7\r\nA: b"),
         QStringLiteral("A: b\r\nx-Who: ***56-7\r\nA: b")},
        {"another key in x-Who", QStringLiteral("x-Who: 111222333"),
         QStringLiteral("x-Who: ***2333")},
        {"bearer of another token", QStringLiteral("Authorization: Bearer zzz\r\nB: c"),
         QStringLiteral("Authorization: Bearer ***\r\nB: c")},
        {"login answer with new tokens",
         QStringLiteral("{\"accessToken\": \"new\\\"one\", \"renewalToken\":\"r2\", \"n\": 1}"),
         QStringLiteral("{\"accessToken\": \"***\", \"renewalToken\":\"***\", \"n\": 1}")},
        // Mended: tokens inside an array, or not texts, went unmasked.
        {"tokens in an array",
         QStringLiteral("[{\"accessToken\": \"a1\"}, {\"renewalToken\": 77, \"x\": [1]}]"),
         QStringLiteral("[{\"accessToken\": \"***\"}, {\"renewalToken\": \"***\", \"x\": [1]}]")},
        {"token as an object",
         QStringLiteral("{\"accessToken\": {\"v\": \"a\\\"}\"}, \"ok\": true}"),
         QStringLiteral("{\"accessToken\": \"***\", \"ok\": true}")},
        {"echoed literals",
         QStringLiteral("saw tok-ACCESS-1234 and tok-RENEW-9876 for 900123456-7 with "
                        "cl'a\"ve\\1"),
         QStringLiteral("saw *** and *** for ***56-7 with ***")},
        // An echo inside a JSON text is found as the text reads, escapes and all.
        {"echo in a JSON text", QStringLiteral("{\"msg\": \"bad cl'a\\\"ve\\\\1 here\", \"n\": 2}"),
         QStringLiteral("{\"msg\": \"bad *** here\", \"n\": 2}")},
        {"nothing secret", QStringLiteral("{\"isSuccess\": true, \"p\": 'x'}"),
         QStringLiteral("{\"isSuccess\": true, \"p\": 'x'}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MaskAnswerSecrets(c.text, access), c.masked);
        // Masking twice changes nothing more: stored texts may be masked again when read.
        EXPECT_EQ(MaskAnswerSecrets(c.masked, access), c.masked);
    }
}

// Mended: the key echoed as a JSON number became "***" and four digits, so the stored answer
// no longer read and a refused send was taken for one without answer. A readable answer
// stays readable and reads the same but for the hidden values.
TEST(MaskAnswerSecrets, ReadableAnswerStaysReadable) {
    ProviderAccess access = Access();
    access.Who = QStringLiteral("9001234567");
    const QString answer = QStringLiteral(
        "{\"isSuccess\": false, \"who\": 9001234567, \"LDF\": \"L-1\", \"maximumSeverityCode\": "
        "\"Error\", \"eventItems\": [{\"errorCode\": -9001234567.5e1, \"shortDescription\": "
        "\"clave 9001234567 ✓\"}]}");
    const QString masked = MaskAnswerSecrets(answer, access);
    EXPECT_FALSE(masked.contains(QStringLiteral("1234567")));
    const IssueAnswer read = ReadIssueAnswer(masked);
    ASSERT_TRUE(read.Texts && read.Errors);
    EXPECT_EQ(read.Texts->Ldf, QStringLiteral("L-1"));
    EXPECT_EQ(read.Errors->Rows.at(0).Descripcion, QStringLiteral("clave ***4567 \\u2713"));
    EXPECT_EQ(MemberText(ParseAnswer(masked).object(), QStringLiteral("who")),
              QStringLiteral("***4567"));
}

TEST(MaskAnswerSecrets, EmptyOrShortSecretsLeaveOrdinaryTextAlone) {
    ProviderAccess access;
    access.Password = QStringLiteral("a");
    const QString text = QStringLiteral("a plain answer");
    EXPECT_EQ(MaskAnswerSecrets(text, access), text);
}

// Mended: the first "Data:" line was taken for the label, so a response header "Data:" made
// a readable answer unreadable. The answers a stored text may hold come from its structure.
TEST(KuzRecords, StoredAnswersFollowTheHeaderLines) {
    const QString json = QStringLiteral("{\"isSuccess\": false}");
    const struct {
        const char* name;
        QString received;
        QStringList answers;
    } cases[] = {
        {"plain", ReceivedText({"HTTP/1.1 200 OK", "Content-Type: x"}, json), {json}},
        {"no status", ReceivedText({}, QString()), {QString()}},
        {"a Data header",
         ReceivedText({"HTTP/1.1 200 OK", "Data:", "X: y"}, json),
         {QStringLiteral("X: y\r\nData:\r\n") + json, json}},
        {"a label inside a page",
         ReceivedText({"HTTP/1.1 502 Bad"}, QStringLiteral("<p>\r\nData:\r\n{}")),
         {QStringLiteral("<p>\r\nData:\r\n{}")}},
        {"not a stored answer", QStringLiteral("Data:\r\n") + json, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoredAnswers(c.received), c.answers);
    }
}
