#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// What a call to the provider needs of the access data.
struct ProviderAccess {
    QString UrlBase; // without a trailing "/"
    QString Who;     // the issuer's main key, sent as x-Who
    QString User;
    QString Password;
    QString Tenant;
    QString Token;   // the bearer token of the issue and status calls
    QString Renewal; // the login's renewal token: never sent, only hidden where it shows
};

// One request as the application builds it: the header lines are ours only, in the order
// they are sent; what the HTTP library adds is not among them.
struct ProviderRequest {
    QString Url;
    QString Method;
    QStringList Headers;
    std::optional<QByteArray> Body; // none for the status call
};

ProviderRequest BuildLoginRequest(const ProviderAccess& access);
// KeyControl is the document's NUM_CLAVE_TECNICA; no value sends no X-KEYCONTROL line.
ProviderRequest BuildIssueRequest(const ProviderAccess& access, const QString& documentType,
                                  const std::optional<QString>& keyControl, const QByteArray& xml);
ProviderRequest BuildStatusRequest(const ProviderAccess& access, const QString& ldf);

// The login body: values between single quotes, with "\" and "'" escaped by a backslash and
// control characters written as \u and four hex digits, so no value can end its quotes.
QByteArray LoginBody(const QString& user, const QString& password, const QString& tenant);
QString EscapeLoginValue(const QString& value);

// The LDF as a path segment: ! $ ' ( ) * - . 0-9 @ A-Z _ a-z kept, space as "+", every other
// UTF-8 byte as "%" and two upper-case hex digits.
QString EncodeLdf(const QString& ldf);
