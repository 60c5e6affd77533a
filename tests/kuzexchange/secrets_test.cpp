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

TEST(MaskProviderSecrets, HidesEachShapeOfSecret) {
    const ProviderAccess access = Access();
    const struct {
        const char* name;
        QString text;
        QString masked;
    } cases[] = {
        {"x-Who keeps its last four", QStringLiteral("Url: u\r\nx-Who: 900123456-7\r\nA: b"),
         QStringLiteral("Url: u\r\nx-Who: ***56-7\r\nA: b")},
        {"another key in x-Who", QStringLiteral("x-Who: 111222333"),
         QStringLiteral("x-Who: ***2333")},
        {"short key", QStringLiteral("x-Who: 1234"), QStringLiteral("x-Who: ***")},
        // The body the request builder writes, the password escaped inside its quotes.
        {"login body", QString::fromUtf8(LoginBody(access.User, access.Password, access.Tenant)),
         QStringLiteral("{ u: 'demo', p: '***', t: 't1' }")},
        {"login body of another password", QStringLiteral("{ u: 'x', p: 'it\\'s', t: 'y' }"),
         QStringLiteral("{ u: 'x', p: '***', t: 'y' }")},
        {"bearer of another token", QStringLiteral("Authorization: Bearer zzz\r\nB: c"),
         QStringLiteral("Authorization: Bearer ***\r\nB: c")},
        {"login answer with new tokens",
         QStringLiteral("{\"accessToken\": \"new\\\"one\", \"renewalToken\":\"r2\", \"n\": 1}"),
         QStringLiteral("{\"accessToken\": \"***\", \"renewalToken\":\"***\", \"n\": 1}")},
        {"echoed literals",
         QStringLiteral("saw tok-ACCESS-1234 and tok-RENEW-9876 for 900123456-7 with "
                        "cl'a\"ve\\1"),
         QStringLiteral("saw *** and *** for ***56-7 with ***")},
        {"nothing secret", QStringLiteral("{\"isSuccess\": true, \"p\": 'x'}"),
         QStringLiteral("{\"isSuccess\": true, \"p\": 'x'}")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MaskProviderSecrets(c.text, access), c.masked);
        // Masking twice changes nothing more: stored texts may be masked again when read.
        EXPECT_EQ(MaskProviderSecrets(c.masked, access), c.masked);
    }
}

TEST(MaskProviderSecrets, EmptyOrShortSecretsLeaveOrdinaryTextAlone) {
    ProviderAccess access;
    access.Password = QStringLiteral("a");
    const QString text = QStringLiteral("a plain answer");
    EXPECT_EQ(MaskProviderSecrets(text, access), text);
}
