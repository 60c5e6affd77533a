#include "einvoice/kuzexchange/records.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kUrlLabel = QStringLiteral("Url: ");

} // namespace

QString HeaderText(const QStringList& lines) {
    return lines.join(kCrLf);
}

QString SentText(const ProviderRequest& request) {
    QString text = kUrlLabel + request.Url + kCrLf + QStringLiteral("Headers:") + kCrLf +
                   HeaderText(request.Headers);
    if (request.Body)
        text += kCrLf + QStringLiteral("Data:") + kCrLf + QString::fromUtf8(*request.Body);
    return text;
}

QString ReceivedText(const QStringList& responseHeaders, const QString& answer) {
    return QStringLiteral("Headers:") + kCrLf + HeaderText(responseHeaders) + kCrLf +
           QStringLiteral("Data:") + kCrLf + answer;
}

CallKind CallKindOf(const QString& sentText) {
    if (!sentText.startsWith(kUrlLabel))
        return CallKind::Unknown;
    const qsizetype end = sentText.indexOf(kCrLf);
    const QString url = sentText.mid(kUrlLabel.size(), end < 0 ? -1 : end - kUrlLabel.size());
    // The LDF of a status URL is encoded, so its "/" cannot fake another path.
    if (url.endsWith(QStringLiteral("/Auth/Login")))
        return CallKind::Login;
    if (url.endsWith(QStringLiteral("/Issue/XML3")))
        return CallKind::Issue;
    if (url.contains(QStringLiteral("/Documents/Status/")))
        return CallKind::Status;
    return CallKind::Unknown;
}
