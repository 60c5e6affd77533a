/*
 * Builds the login, issue and status requests from the access data, without sending them or
 * keeping state. Each builder joins the base URL with a fixed path and lists the header lines in
 * sending order; the values that could break their surroundings pass through EscapeLoginValue in
 * the login body and EncodeLdf in the status path. The same access data gives the same request, so
 * a masked copy of it yields a request of the same form.
 */
#include "einvoice/kuzexchange/requests.h"

namespace {

const QString kAuthorization = QStringLiteral("Authorization: Bearer ");
const QString kWho = QStringLiteral("x-Who: ");

bool KeptInLdf(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!$'()*-.@_").contains(c);
}

} // namespace

QString EscapeLoginValue(const QString& value) {
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\' || c == u'\'')
            escaped += u'\\' + QString(c);
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
        else
            escaped += c;
    }
    return escaped;
}

QByteArray LoginBody(const QString& user, const QString& password, const QString& tenant) {
    return (QStringLiteral("{ u: '") + EscapeLoginValue(user) + QStringLiteral("', p: '") +
            EscapeLoginValue(password) + QStringLiteral("', t: '") + EscapeLoginValue(tenant) +
            QStringLiteral("' }"))
        .toUtf8();
}

QString EncodeLdf(const QString& ldf) {
    QString encoded;
    // Works on UTF-8 bytes, so "é" gives %C3%A9. "/" gives %2F and cannot add a path segment; a
    // literal "+" gives %2B, which keeps it apart from a space.
    for (const char c : ldf.toUtf8()) {
        if (KeptInLdf(c))
            encoded += QLatin1Char(c);
        else if (c == ' ')
            encoded += u'+';
        else
            encoded +=
                QStringLiteral("%%1").arg(static_cast<uchar>(c), 2, 16, QChar(u'0')).toUpper();
    }
    return encoded;
}

ProviderRequest BuildLoginRequest(const ProviderAccess& access) {
    return {access.UrlBase + QStringLiteral("/Auth/Login"),
            QStringLiteral("POST"),
            {QStringLiteral("Content-Type: application/json"), kWho + access.Who},
            LoginBody(access.User, access.Password, access.Tenant)};
}

ProviderRequest BuildIssueRequest(const ProviderAccess& access, const QString& documentType,
                                  const std::optional<QString>& keyControl, const QByteArray& xml) {
    QStringList headers{QStringLiteral("Content-Type: application/xml"), kWho + access.Who,
                        QStringLiteral("X-REF-DOCUMENTTYPE: ") + documentType};
    // Presence decides, not content: an empty value still sends the header line.
    if (keyControl)
        headers << QStringLiteral("X-KEYCONTROL: ") + *keyControl;
    headers << kAuthorization + access.Token;
    return {access.UrlBase + QStringLiteral("/Issue/XML3"), QStringLiteral("POST"), headers, xml};
}

ProviderRequest BuildStatusRequest(const ProviderAccess& access, const QString& ldf) {
    // Without a body the stored text of this request gets no "Data:" section.
    return {access.UrlBase + QStringLiteral("/Documents/Status/") + EncodeLdf(ldf),
            QStringLiteral("GET"),
            {kWho + access.Who, kAuthorization + access.Token},
            std::nullopt};
}
