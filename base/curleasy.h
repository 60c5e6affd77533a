#pragma once

#include <QString>
#include <QStringList>

#include <curl/curl.h>

class TCertContext;

// How long a transfer may take to connect, and how long it may stay below 1 byte/s before
// it fails. Defaults 60 s and 120 s; the environment variables VEXOR_HTTP_CONNECT_TIMEOUT
// and VEXOR_HTTP_STALL_TIMEOUT (seconds) change them.
struct TransferTimeouts {
    int connectSeconds = 60;
    int stallSeconds = 120;
    static TransferTimeouts FromEnvironment();
};

// One libcurl easy handle with what every transfer of ours shares: no signals, the given
// timeouts, TLS verified against the system's authorities plus the store folder "ROOT",
// an optional client certificate, and an error text that says what went wrong.
class CurlEasy {
public:
    CurlEasy(); // Handle() is null when libcurl cannot give one
    ~CurlEasy();
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    CURL* Handle() const { return curl_; }
    void SetTimeouts(const TransferTimeouts& timeouts);
    // The certificate must outlive every transfer of this handle.
    void SetClientCertificate(const TCertContext* cert) { clientCert_ = cert; }
    // Header lines to send; a line "Name:" removes a header libcurl would add.
    void SetHeaders(const QStringList& lines);

    CURLcode Perform();
    // The description of the last failure for the user: in Spanish for the failures a user
    // meets (no connection, time-out, no or a cut answer, name not found, certificate),
    // else libcurl's.
    QString ErrorDescription(CURLcode code) const;
    // libcurl's own detail of the last failure, else its code's text.
    QString LibraryDescription(CURLcode code) const;

private:
    static CURLcode OnSslContext(CURL* curl, void* sslContext, void* self);

    CURL* curl_ = nullptr;
    curl_slist* headers_ = nullptr;
    const TCertContext* clientCert_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};
