/*
 * Wraps one libcurl handle so that every transfer starts from the same settings. The constructor
 * sets the TLS checks, the callback and the timeouts; callers then add headers or a client
 * certificate and call Perform. During the TLS set-up libcurl calls back into OnSslContext, which
 * adds the trusted roots and the client certificate. After a failure, ErrorDescription turns the
 * code into text, first from the Spanish list and then from what libcurl left in the error buffer.
 */
#include "base/curleasy.h"

#include "base/codepages.h"
#include "base/vexcert.h"

namespace {

int SecondsFromEnvironment(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    // Unset, non-numeric, zero and negative values all give the fallback, so a bad variable cannot
    // switch a timeout off.
    return ok && value > 0 ? value : fallback;
}

// The user's words for the failures a user meets: the server down or unreachable, no or
// half an answer, a wrong name, a certificate refused. The rest keep libcurl's text.
const char* SpanishDescription(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return "No se puede establecer una conexión con el servidor";
    case CURLE_OPERATION_TIMEDOUT:
        return "Se agotó el tiempo de espera de la operación";
    case CURLE_GOT_NOTHING:
        return "El servidor cerró la conexión sin devolver ninguna respuesta";
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
        return "La conexión con el servidor se terminó de forma anormal";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "No se pudo resolver el nombre o la dirección del servidor";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "No se pudo resolver el nombre o la dirección del proxy";
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
        return "El certificado del servidor no es válido o no es de confianza";
    case CURLE_SSL_CERTPROBLEM:
        return "El certificado del cliente no es válido";
    default:
        return nullptr;
    }
}

} // namespace

TransferTimeouts TransferTimeouts::FromEnvironment() {
    TransferTimeouts t;
    t.connectSeconds = SecondsFromEnvironment("VEXOR_HTTP_CONNECT_TIMEOUT", t.connectSeconds);
    t.stallSeconds = SecondsFromEnvironment("VEXOR_HTTP_STALL_TIMEOUT", t.stallSeconds);
    return t;
}

CurlEasy::CurlEasy() : curl_(curl_easy_init()) {
    if (!curl_)
        return;
    // Keeps libcurl from using signals for its time-outs, which a program with several threads
    // needs.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 asks that the certificate also carry the name of the host being contacted.
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    // Our callback adds trust to the context; a cached store would not see it.
    curl_easy_setopt(curl_, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(curl_, CURLOPT_SSL_CTX_FUNCTION, &CurlEasy::OnSslContext);
    // The handle keeps this pointer and the error buffer's address, so the object must stay where
    // it is; the header forbids copying for that.
    curl_easy_setopt(curl_, CURLOPT_SSL_CTX_DATA, this);
    SetTimeouts(TransferTimeouts::FromEnvironment());
}

CurlEasy::~CurlEasy() {
    if (curl_)
        curl_easy_cleanup(curl_);
    // Freed after the handle, which refers to the list until its clean-up.
    curl_slist_free_all(headers_);
}

void CurlEasy::SetTimeouts(const TransferTimeouts& timeouts) {
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, long(timeouts.connectSeconds));
    // Only waiting is limited: no total time is set here, so a long transfer may go on while bytes
    // keep arriving.
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, long(timeouts.stallSeconds));
}

void CurlEasy::SetHeaders(const QStringList& lines) {
    curl_slist* list = nullptr;
    for (const QString& line : lines)
        list = curl_slist_append(list, EncodeText(line, CP_WIN1252).constData());
    // The new list is installed before the old one is freed, so the handle never points at freed
    // memory. With no lines the list is null, which puts libcurl's own headers back.
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    curl_slist_free_all(headers_);
    headers_ = list;
}

CURLcode CurlEasy::Perform() {
    // Cleared first because libcurl may fail without writing any detail, and LibraryDescription
    // would then show the text of an earlier failure.
    errorBuffer_[0] = '\0';
    return curl_easy_perform(curl_);
}

QString CurlEasy::ErrorDescription(CURLcode code) const {
    if (const char* text = SpanishDescription(code))
        return QString::fromUtf8(text);
    return LibraryDescription(code);
}

QString CurlEasy::LibraryDescription(CURLcode code) const {
    if (errorBuffer_[0])
        return QString::fromUtf8(errorBuffer_);
    return QString::fromUtf8(curl_easy_strerror(code));
}

CURLcode CurlEasy::OnSslContext(CURL*, void* sslContext, void* self) {
    const auto* easy = static_cast<const CurlEasy*>(self);
    AddTrustedRoots(sslContext);
    // A certificate that cannot be used stops the connection, and the code returned here is the
    // one SpanishDescription words as an invalid client certificate.
    if (easy->clientCert_ && !easy->clientCert_->UseIn(sslContext))
        return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
}
