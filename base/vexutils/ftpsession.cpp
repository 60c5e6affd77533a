/*
 * Talks to an FTP server through one libcurl handle, so that successive steps can reuse its
 * connection. The constructor sets the options common to the transfers; the public steps each
 * build a path and go through Run, which adds the URL, the body switch and the target, performs
 * the transfer and records its outcome. A successful ChangeDir sets the folder that PathOf puts
 * before later file names. During a transfer libcurl calls OnReply with the server's replies and
 * OnData with the content.
 */
#include "base/vexutils/ftpsession.h"

#include <QRegularExpression>
#include <QUrl>

TFtpSession::TFtpSession(const QString& host, int port, const QString& userName,
                         const QString& password, bool implicitTls, bool tryTls)
    : base_((implicitTls ? QStringLiteral("ftps://") : QStringLiteral("ftp://")) + host +
            QLatin1Char(':') + QString::number(port)) {
    CURL* curl = easy_.Handle();
    // Without a handle the object is still built; the first Run then reports CURLE_FAILED_INIT.
    if (!curl)
        return;
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(curl, CURLOPT_USERNAME, userName.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(tryTls ? CURLUSESSL_TRY : CURLUSESSL_NONE));
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TFtpSession::OnReply);
    // The handle keeps this pointer, so the session must not move in memory while it is in use.
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TFtpSession::OnData);
}

bool TFtpSession::Login() {
    return Run(QStringLiteral("/"), true, nullptr);
}

bool TFtpSession::ChangeDir(const QString& folder) {
    // The closing slash makes libcurl take the whole path as a folder: "in/new" becomes
    // "/in/new/".
    if (!Run(QLatin1Char('/') + folder + QLatin1Char('/'), true, nullptr))
        return false;
    folder_ = folder;
    return true;
}

qint64 TFtpSession::FileSize(const QString& fileName) {
    if (!Run(PathOf(fileName), true, nullptr))
        return -1;
    curl_off_t size = -1;
    curl_easy_getinfo(easy_.Handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return size;
}

bool TFtpSession::Retrieve(const QString& fileName, QByteArray& data) {
    data.clear();
    return Run(PathOf(fileName), false, &data);
}

QString TFtpSession::PathOf(const QString& fileName) const {
    return QLatin1Char('/') +
           (folder_.isEmpty() ? fileName : folder_ + QLatin1Char('/') + fileName);
}

QString TFtpSession::UrlOf(const QString& path) const {
    return base_ + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
}

bool TFtpSession::Run(const QString& path, bool noBody, QByteArray* data) {
    CURL* curl = easy_.Handle();
    if (!curl) {
        errorCode_ = CURLE_FAILED_INIT;
        errorDescription_ = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return false;
    }
    curl_easy_setopt(curl, CURLOPT_URL, UrlOf(path).toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_NOBODY, long(noBody));
    // Handed to OnData as its target; null means that content is dropped.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, data);
    const CURLcode rc = easy_.Perform();
    errorCode_ = rc;
    errorDescription_ = rc == CURLE_OK ? QString() : easy_.ErrorDescription(rc);
    return rc == CURLE_OK;
}

// The server's replies arrive line by line; a line "nnn text" ends a reply.
size_t TFtpSession::OnReply(char* data, size_t size, size_t count, void* self) {
    auto* session = static_cast<TFtpSession*>(self);
    const QString line = QString::fromLatin1(data, qsizetype(size * count));
    session->pendingReply_ += line;
    static const QRegularExpression lastLine(QStringLiteral("^\\d{3} "));
    // In a reply of several lines, "220-Welcome" is only collected; "220 Ready" completes it and
    // moves the whole text to lastReply_.
    if (lastLine.match(line).hasMatch()) {
        session->lastReply_ = session->pendingReply_.trimmed();
        session->pendingReply_.clear();
    }
    return size * count;
}

size_t TFtpSession::OnData(char* data, size_t size, size_t count, void* target) {
    if (target)
        static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    // Any count other than the one received would make libcurl abort the transfer.
    return size * count;
}
