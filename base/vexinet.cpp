/*
 * Carries out one HTTP request described by a TVexInetParams through libcurl and writes the
 * outcome back into the same object. GetInetResource picks a path by method: GET and POST are
 * prepared by GetPostRequest and run by an Exchange, HEAD takes a shorter path that asks only for
 * the status, and other methods are refused without any network traffic. Preparation order
 * matters, because default headers, credentials and the body's length are written into the
 * request's header list before it is handed to libcurl. A bad status ends in a false result or an
 * optional exception, while transport failures throw.
 */
#include "base/vexinet.h"

#include "base/asciicase.h"
#include "base/codepages.h"
#include "base/exception.h"
#include "base/trace.h"
#include "base/vexutils/serverdata.h"
#include "base/vexutilsbase/compression.h"
#include "base/vexutilsbase/texthelpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <exception>

namespace {

const QString kContentLength = QStringLiteral("Content-Length");

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The part of a URL after its authority: path, query and fragment.
QString PathAndQuery(const QString& url) {
    const qsizetype schemeEnd = url.indexOf(QStringLiteral("://"));
    const qsizetype start = schemeEnd < 0 ? 0 : schemeEnd + 3;
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
    const qsizetype end = url.indexOf(authorityEnd, start);
    return end < 0 ? QString() : url.mid(end);
}

QString PathOnly(const QString& url) {
    QString path = PathAndQuery(url);
    static const QRegularExpression queryStart(QStringLiteral("[?#]"));
    const qsizetype end = path.indexOf(queryStart);
    return end < 0 ? path : path.left(end);
}

// The User-Agent is the executable's name without its last suffix, so "app.v2.exe" gives "app.v2".
// The fixed name stands in when no file name can be obtained.
QString AgentName() {
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return name.isEmpty() ? QStringLiteral("VexorKuz") : name;
}

QByteArray ReadWhole(TStream& stream) {
    // Rewinding makes the result independent of where the caller left the stream, so the same body
    // can be sent again by a second request.
    stream.SetPosition(0);
    QByteArray bytes(stream.Size(), '\0');
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

// The request's header block: each line ended by CR LF.
QString HeaderBlock(const TStringList& headers) {
    QString block = headers.Text();
    if (!block.isEmpty() && !block.endsWith(QStringLiteral("\r\n")))
        block += QStringLiteral("\r\n");
    return block;
}

// Takes the text before the first colon, so "Host: a:80" gives "Host". A line without a colon
// would come back whole, which is why HeaderLines checks for the colon first.
QString HeaderName(const QString& line) {
    return line.section(QLatin1Char(':'), 0, 0).trimmed();
}

// The positions of the lines of a header, whatever the case of its name, first to last.
QList<int> HeaderLines(const TStringList& headers, const QString& name) {
    QList<int> lines;
    for (int i = 0; i < headers.Count(); ++i)
        if (headers.Strings(i).contains(QLatin1Char(':')) &&
            SameTextAscii(HeaderName(headers.Strings(i)), name))
            lines << i;
    return lines;
}

bool HasHeader(const TStringList& headers, const QString& name) {
    return !HeaderLines(headers, name).isEmpty();
}

void DeleteLines(TStringList& headers, const QList<int>& lines) {
    // Deletes from the back, because each deletion shifts the later lines down. The positions must
    // therefore be in ascending order, as HeaderLines returns them.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        headers.Delete(lines[i]);
}

// The body's real length, in the caller's line of that name whatever its case, once.
void SetContentLength(TStringList& headers, qint64 length) {
    // With length 12, the lines "content-length: 5", "X: 1", "Content-Length: 7" become
    // "content-length: 12", "X: 1". The first match is rewritten in place under the caller's
    // spelling, and taking it out of the list leaves just the duplicates to delete.
    QList<int> lines = HeaderLines(headers, kContentLength);
    const QString value = QString::number(length);
    if (lines.isEmpty()) {
        headers.Add(kContentLength + QStringLiteral(": ") + value);
        return;
    }
    const int first = lines.takeFirst();
    headers.SetStrings(first, HeaderName(headers.Strings(first)) + QStringLiteral(": ") + value);
    DeleteLines(headers, lines);
}

// The lines handed to libcurl: the caller's, an empty value written so that libcurl sends
// it, and switches that keep libcurl from adding headers of its own.
QStringList CurlHeaderLines(const TStringList& headers) {
    QStringList lines;
    for (int i = 0; i < headers.Count(); ++i) {
        const QString line = headers.Strings(i).trimmed();
        // A line without a colon is no header and is left out of the request, though it stays in
        // the caller's list.
        if (!line.contains(QLatin1Char(':')))
            continue;
        // To libcurl "Name:" means "do not send this header", and "Name;" means "send it with an
        // empty value". So "X-Empty: " is trimmed to "X-Empty:" and handed over as "X-Empty;".
        lines << (line.endsWith(QLatin1Char(':')) ? line.chopped(1) + QLatin1Char(';') : line);
    }
    // Without this switch libcurl may add "Expect: 100-continue" to a larger body and wait for the
    // server's interim answer before sending it.
    if (!HasHeader(headers, QStringLiteral("Expect")))
        lines << QStringLiteral("Expect:");
    // Without this switch libcurl labels a POST body as application/x-www-form-urlencoded when the
    // caller named no type.
    if (!HasHeader(headers, QStringLiteral("Content-Type")))
        lines << QStringLiteral("Content-Type:");
    return lines;
}

// The first characters of a body, for the trace.
QString BodyExcerpt(const QByteArray& body) {
    // The body is cut to 128 bytes before decoding, so a large body costs little. A UTF-8
    // character takes at most 4 bytes, so 128 bytes hold at least 32 characters, and one split by
    // the cut lies beyond the limit of 20.
    return TruncateText(QString::fromUtf8(body.left(128)), 20, QStringLiteral("..."));
}

// The caller's mask, else the header secrets hidden and the body cut short.
QString TracedText(const TVexInetParams& p, TTracedPart part, const QByteArray& text) {
    // A caller's mask replaces the default treatment entirely: it receives the part unmasked, and
    // what it returns goes into the trace as it is.
    if (p.TraceMask)
        return p.TraceMask(part, text);
    return part == TTracedPart::Headers ? MaskHeaderSecrets(QString::fromUtf8(text))
                                        : BodyExcerpt(text);
}

// Shows the header list as it stands before CurlHeaderLines converts it, so the switches meant for
// libcurl do not appear in the trace.
void TraceSentHeaders(const TVexInetParams& p, const TStringList& headers) {
    Trace(tlTrace, QStringLiteral("Headers: >") +
                       TracedText(p, TTracedPart::Headers, HeaderBlock(headers).toUtf8()) +
                       QLatin1Char('<'));
}

QString SystemText(const QString& text, CURLcode code, const CurlEasy& easy) {
    // The library's detail (address, port, reason) stays in the trace.
    Trace(tlWarning, QStringLiteral("...libcurl (") + QString::number(code) +
                         QStringLiteral("): ") + easy.LibraryDescription(code));
    return WithSystemText(text, code, easy.ErrorDescription(code));
}

// This text ends up in exception messages, so the URL passed in must already have its password
// masked.
QString AtUrl(const QString& url, const QString& method) {
    return QStringLiteral(" al acceder la URL ") + Quoted(url) + QStringLiteral(" con el método ") +
           method;
}

void CommonOptions(CURL* curl, const QByteArray& url) {
    // libcurl copies string options, so the temporary byte arrays passed here and below need not
    // outlive the call.
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are limited separately, so that a server cannot send the client on to another
    // scheme such as file or ftp.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // An eleventh redirect makes the transfer fail with an error code, which the callers turn into
    // an exception.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Keeps "/../" and "/./" in the path as the caller wrote them; by default libcurl would
    // resolve them before sending.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    // The body must arrive still compressed, because FinishBody unpacks it itself according to the
    // response headers. If libcurl decoded it too, it would be unpacked twice.
    curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, AgentName().toUtf8().constData());
}

// The code of a response's status line ("HTTP/1.1 200 OK", or "HTTP/1.1 200" from servers
// that send no reason phrase), without the line end.
QString StatusCode(const QByteArray& block) {
    const qsizetype end = block.indexOf('\n');
    // Skipping empty sections tolerates repeated spaces: "HTTP/1.1  404 Not Found" still gives
    // "404".
    return QString::fromLatin1(block.left(end).trimmed())
        .section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty);
}

// Ends a request: the final trace, and the error raised when the caller asks for it.
bool Conclude(TVexInetParams& p, bool ok) {
    // Success returns before ErrorText is looked at, so a text left from an earlier request cannot
    // raise. On failure the caller must have set ErrorText already; an empty one gives false even
    // when RaiseOnError is set.
    if (ok) {
        Trace(tlTrace, QStringLiteral("...GetInetResourceWIN OK"));
        return true;
    }
    Trace(tlWarning, QStringLiteral("...GetInetResourceWIN: ") + p.ResultCode +
                         QStringLiteral(" - ") + p.ErrorText);
    if (p.RaiseOnError && !p.ErrorText.isEmpty())
        throw Exception(p.ErrorText);
    return false;
}

// --- GET and POST -------------------------------------------------------------------------

// One GET or POST exchange through libcurl: the response's status and headers are taken
// when they are complete, its body streams into the caller's stream (or, when gzipped,
// into memory first).
class Exchange {
public:
    // The URL given here is the masked one and serves only for messages; the address actually
    // requested goes to Run.
    Exchange(TVexInetParams& params, const QString& shownUrl) : p_(params), url_(shownUrl) {}

    CurlEasy& Easy() { return easy_; }
    void Run(const QString& target, const QByteArray& body);

private:
    // libcurl is a C library and calls plain functions, so the callbacks are static and get the
    // Exchange back through the self pointer set in Run.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    void TakeHeaderLine(const QByteArray& line);
    void TakeBody(const char* data, qint64 size);
    void FinishHeaders();
    void FinishBody();
    QString StatusError(const QString& status) const;

    TVexInetParams& p_;
    QString url_;
    CurlEasy easy_;
    // The header bytes of the current response block, status line included; a new block replaces
    // them.
    QByteArray rawHeaders_;
    // True once a complete block other than a 1xx has arrived. Run uses it to tell a failure
    // before any response from one while the body is being read.
    bool headersEnded_ = false;
    bool blockEnded_ = true; // the next status line starts a new block
    // Set by the first FinishHeaders call, which makes the later calls from TakeBody and Run do
    // nothing.
    bool headersTaken_ = false;
    // Where body bytes go: the caller's stream, or gzipBody_ for a compressed response. It owns
    // neither, and null means the body is dropped.
    TStream* target_ = nullptr;
    std::unique_ptr<TMemoryStream> gzipBody_;
    qint64 bytesRead_ = 0;
    // An exception caught inside a callback, kept until Perform has returned and Run can rethrow
    // it.
    std::exception_ptr failure_;
};

void Exchange::Run(const QString& target, const QByteArray& body) {
    CURL* curl = easy_.Handle();
    CommonOptions(curl, target.toUtf8());
    easy_.SetTimeouts(p_.Timeouts);
    // The header list is converted at this point, so PrepareBody must have put the final
    // Content-Length into it beforehand.
    easy_.SetHeaders(CurlHeaderLines(p_.RequestHeaders()));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Exchange::OnHeader);
    // libcurl keeps this pointer for the callbacks, so the Exchange must stay where it is until
    // Perform returns.
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Exchange::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // An empty POST comes through here too, so that it is still sent as a POST with a length of 0.
    if (p_.Method == QStringLiteral("POST") || !body.isEmpty()) {
        // libcurl keeps the pointer without copying the bytes, so the body must live until Perform
        // returns. The explicit size lets it contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    }
    // Setting POSTFIELDS turns the request into a POST, so a GET with a body needs its method name
    // put back.
    if (p_.Method == QStringLiteral("GET") && !body.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    const CURLcode rc = easy_.Perform();
    // Read before any of the throws below, so RequestSent is also right when the request raises. A
    // refused connection leaves the size at 0 and the flag false.
    long requestSize = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestSize);
    p_.RequestSent = requestSize > 0;
    // Checked before rc: a failed callback also makes Perform return an error, and reporting that
    // would hide the real cause, for example a write error of the caller's stream.
    if (failure_)
        std::rethrow_exception(failure_);
    if (rc != CURLE_OK && !headersEnded_)
        throw Exception(SystemText(QStringLiteral("GetInetResourceWIN - Error en HttpSendRequest "
                                                  "(1)") +
                                       AtUrl(url_, p_.Method),
                                   rc, easy_));
    // A response without a body never reaches TakeBody, so its status and headers are taken here.
    // The call also comes before the next check, so a transfer broken off in the body still leaves
    // ResultCode and the response headers filled.
    FinishHeaders();
    // Throwing here skips FinishBody, so a truncated gzip body is not unpacked. Uncompressed bytes
    // already written stay in the caller's stream.
    if (rc != CURLE_OK)
        throw Exception(
            SystemText(QStringLiteral("GetInetResourceWIN - Error en InternetReadFile") +
                           AtUrl(url_, p_.Method),
                       rc, easy_));
    FinishBody();
}

size_t Exchange::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<Exchange*>(self);
    // An exception must not pass through libcurl's C code, so it is stored. Returning 0 instead of
    // the number of bytes received makes libcurl abort the transfer.
    try {
        exchange->TakeHeaderLine(QByteArray(data, qsizetype(size * count)));
    } catch (...) {
        exchange->failure_ = std::current_exception();
        return 0;
    }
    return size * count;
}

size_t Exchange::OnBody(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<Exchange*>(self);
    try {
        exchange->TakeBody(data, qint64(size * count));
    } catch (...) {
        exchange->failure_ = std::current_exception();
        // A piece may have zero bytes, and then 0 would count as success; this special value means
        // failure for any size.
        return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
}

// Each response (a redirect, an interim 1xx) starts its own block with its status line; the
// last block counts. Inside a block, a header line that happens to start with "HTTP/" is
// just a header line.
void Exchange::TakeHeaderLine(const QByteArray& line) {
    // Trace of an interim answer: the blank line after "HTTP/1.1 100 Continue" sets blockEnded_
    // but leaves headersEnded_ false. The following "HTTP/1.1 200 OK" clears the collected bytes,
    // and its own blank line sets headersEnded_.
    if (blockEnded_ && line.startsWith("HTTP/")) {
        rawHeaders_.clear();
        headersEnded_ = false;
    }
    rawHeaders_ += line;
    blockEnded_ = line.trimmed().isEmpty();
    if (blockEnded_ && !StatusCode(rawHeaders_).startsWith(QLatin1Char('1')))
        headersEnded_ = true;
}

QString Exchange::StatusError(const QString& status) const {
    if (status == QStringLiteral("401"))
        return QStringLiteral("No tiene privilegios para acceder la url ") + Quoted(url_) +
               QStringLiteral(" (resultado ") + status + QStringLiteral(").");
    if (status == QStringLiteral("404"))
        return QStringLiteral("No se ha encontrado la url ") + Quoted(url_) +
               QStringLiteral(" (resultado ") + status + QStringLiteral(").");
    return QStringLiteral("Error ") + status + QStringLiteral(" en la petición a la url ") +
           Quoted(url_) + QLatin1Char('.');
}

// Publishes the status and headers and chooses the body's destination. It must run before the
// first body byte is written. libcurl delivers no body for a redirect it follows, so the first
// byte belongs to the last response.
void Exchange::FinishHeaders() {
    if (headersTaken_)
        return;
    headersTaken_ = true;
    const QString status = StatusCode(rawHeaders_);
    Trace(tlTrace, QStringLiteral("...conectar resultado: ") + status);
    p_.ResultCode = status;
    // A failing status only records the text here. The body is still read into ResponseBody, so
    // the caller can see what the server said, and Conclude decides later whether to raise.
    if (status != QStringLiteral("200") && !p_.IsAcceptedCode(status))
        p_.ErrorText = StatusError(status);
    if (!rawHeaders_.isEmpty()) {
        const QString text = DecodeText(rawHeaders_, CP_WIN1252);
        p_.ResponseHeaders().SetText(text);
        // The raw block ends with the blank line that closes the headers; this removes it from the
        // list.
        TVexInetParams::DeleteBlankLines(p_.ResponseHeaders());
        Trace(tlTrace, QStringLiteral("...recv. headers: ") + MaskHeaderSecrets(text));
    }
    if (!p_.ResponseBody)
        return;
    target_ = p_.ResponseBody;
    // Must follow SetText above, since the decision is read from the response headers just stored.
    if (p_.IsGzip(&p_.ResponseHeaders())) {
        gzipBody_ = std::make_unique<TMemoryStream>();
        target_ = gzipBody_.get();
    }
}

void Exchange::TakeBody(const char* data, qint64 size) {
    FinishHeaders();
    // Dropped bytes are not counted, so without a ResponseBody bytesRead_ stays 0 and FinishBody
    // has nothing to do.
    if (!target_ || size == 0)
        return;
    // Traced once, at the first piece; the size shown is that piece's, and FinishBody traces the
    // total.
    if (bytesRead_ == 0)
        Trace(tlTrace, QStringLiteral("Bajar los datos (") + QString::number(size) +
                           QStringLiteral(" bytes)..."));
    bytesRead_ += size;
    target_->WriteBuffer(data, size);
}

void Exchange::FinishBody() {
    // This also keeps an empty body with a gzip header away from the decompressor.
    if (bytesRead_ == 0)
        return;
    // Every byte read is written whole (WriteBuffer raises otherwise): the two counts agree.
    const QString count = QString::number(bytesRead_);
    Trace(tlTrace, QStringLiteral("...") + count + QStringLiteral(" bytes read. ") + count +
                       QStringLiteral(" bytes written."));
    if (!gzipBody_)
        return;
    // Decompressing straight into a memory stream would replace what it already held.
    TMemoryStream plain;
    DecompressStream(gzipBody_.get(), &plain, nullptr, 10, 1);
    p_.ResponseBody->WriteBytes(plain.Bytes());
}

std::unique_ptr<TCertContext> FindClientCertificate(const TVexInetParams& p) {
    const TVexCert& cert = p.Cert();
    // An alias that is not found in the store raises, rather than letting the request go out
    // without the certificate the caller asked for.
    if (!cert.AliasName().isEmpty()) {
        std::unique_ptr<TCertContext> found =
            GetCertificateByName(cert.AliasName(), QStringLiteral("MY"));
        if (!found)
            throw Exception(
                QStringLiteral("GetInetResourceWIN - No se puede encontrar el certificado ") +
                cert.AliasName() + QStringLiteral(" en este ordenador."));
        return found;
    }
    if (!cert.FileName().isEmpty())
        GetCertificateFromFile(cert.FileName(), cert.Password);
    return nullptr;
}

// scheme://host:port of the descriptor, then the caller's own path and query.
QString TargetUrl(const TServerData& sd, const QString& url) {
    if (sd.Esquema != sssHTTP && sd.Esquema != sssHTTPS)
        throw Exception(QStringLiteral("GetInetResourceWIN - Protocolo ") + sd.EsquemaStr() +
                        QStringLiteral(" no soportado."));
    bool ok = false;
    // Port text that is not a plain number, including an empty one, falls back to the scheme's
    // default port.
    int port = sd.ServerPorts.toInt(&ok);
    if (!ok)
        port = DefaultPort(sd.Esquema).toInt();
    QString path = PathAndQuery(url);
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return sd.EsquemaStr() + QStringLiteral("://") + sd.ServerNames + QLatin1Char(':') +
           QString::number(port) + path;
}

// Compression comes before the trace and the length, so Content-Length counts the bytes really
// sent and a TraceMask sees the compressed body.
QByteArray PrepareBody(TVexInetParams& p) {
    QByteArray body;
    if (p.RequestBody)
        body = ReadWhole(*p.RequestBody);
    if (p.IsGzip(&p.RequestHeaders())) {
        Trace(tlTrace, QStringLiteral("GetInetResourceWIN gzip body..."));
        body = CompressString(body, nullptr, 10, 1);
    }
    Trace(tlTrace,
          QStringLiteral("Body: >") + TracedText(p, TTracedPart::Body, body) + QLatin1Char('<'));
    // A length left from an earlier request of the same object must not make the server
    // wait for a body that never comes.
    if (p.RequestBody || p.Method == QStringLiteral("POST") ||
        HasHeader(p.RequestHeaders(), kContentLength))
        SetContentLength(p.RequestHeaders(), body.size());
    return body;
}

bool GetPostRequest(TVexInetParams& p) {
    // The masked form is for traces and messages only; the server data and the target are worked
    // out from p.URL itself.
    const QString url = MaskUrlPassword(p.URL);
    Trace(tlTrace, QStringLiteral("GetInetResourceWIN(") + url + QStringLiteral(", ") + p.Method +
                       QStringLiteral(")..."));
    const std::unique_ptr<TCertContext> cert = FindClientCertificate(p);
    Trace(tlTrace, QStringLiteral("GetInetResourceWIN - conectar con ") + Quoted(url) +
                       QStringLiteral("..."));
    const std::unique_ptr<TServerData> sd = UrlToServerData(p.URL);
    if (!sd)
        throw Exception(QStringLiteral("GetInetResourceWIN - No se puede analizar la url ") +
                        Quoted(url));
    Exchange exchange(p, url);
    if (!exchange.Easy().Handle())
        throw Exception(WithSystemText(QStringLiteral("GetInetResourceWIN - Error en InternetOpen"),
                                       CURLE_FAILED_INIT,
                                       QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT))));
    const QString target = TargetUrl(*sd, p.URL);
    QString basic;
    // A certificate takes precedence: when one is found, the user name and password are not sent
    // as Basic credentials.
    if (cert) {
        Trace(tlTrace, QStringLiteral("...conectar con certificado..."));
        exchange.Easy().SetClientCertificate(cert.get());
    } else if (!p.UserName.isEmpty() && !p.Password.isEmpty()) {
        Trace(tlTrace, QStringLiteral("...conectar con usuario/contraseña..."));
        // Basic credentials are the Base64 form of the UTF-8 text "name:password"; "user:pass"
        // gives "dXNlcjpwYXNz".
        basic =
            QStringLiteral("Basic ") +
            QString::fromLatin1((p.UserName + QLatin1Char(':') + p.Password).toUtf8().toBase64());
    }
    TStringList& headers = p.RequestHeaders();
    // The default type applies only to a completely empty list, so this test must come before the
    // credentials and the length add their lines. A caller who sets any header has to name the
    // type as well.
    if (headers.Count() == 0)
        TVexInetParams::SetHeader(headers, QStringLiteral("Content-Type"),
                                  QStringLiteral("text/xml;charset=UTF-8"));
    // An Authorization value already in the list is kept, so callers can supply a scheme of their
    // own.
    if (!basic.isEmpty() &&
        TVexInetParams::GetHeader(headers, QStringLiteral("Authorization")).isEmpty())
        TVexInetParams::SetHeader(headers, QStringLiteral("Authorization"), basic);
    // May add or rewrite the Content-Length line, so it runs before the headers are traced and
    // sent.
    const QByteArray body = PrepareBody(p);
    TraceSentHeaders(p, headers);
    exchange.Run(target, body);
    return Conclude(p, p.ResultCode == QStringLiteral("200") || p.IsAcceptedCode(p.ResultCode));
}

// --- HEAD and refused methods -------------------------------------------------------------

size_t DiscardHeader(char*, size_t size, size_t count, void*) {
    // Reports the whole line as taken; a different count would make libcurl abort the request.
    return size * count;
}

QString HeadStatusError(const QString& status, const QString& url) {
    if (status == QStringLiteral("401"))
        return QStringLiteral("No tiene privilegios para acceder la url ") + url +
               QStringLiteral(" (resultado 401).");
    if (status == QStringLiteral("404"))
        return QStringLiteral("Error ") + status + QStringLiteral(" en la petición a la url ") +
               Quoted(url) + QLatin1Char('.');
    return QStringLiteral("Error ") + status + QStringLiteral(" al acceder a la url ") +
           Quoted(url) + QLatin1Char('.');
}

// Asks only for the status of the resource: no certificate, no default headers, no body.
bool HeadRequest(TVexInetParams& p) {
    const QString url = MaskUrlPassword(p.URL);
    Trace(tlTrace, QStringLiteral("GetInetResourceWIN(") + url + QStringLiteral(", HEAD)..."));
    CurlEasy easy;
    if (!easy.Handle())
        throw Exception(QStringLiteral("Error ") + QString::number(CURLE_FAILED_INIT) +
                        QStringLiteral(" al abrir la librería WinInet."));
    // A HEAD carries no body, so no length is sent; the caller's list stays as it is.
    TStringList sent;
    sent.Assign(p.RequestHeaders());
    DeleteLines(sent, HeaderLines(sent, kContentLength));
    TraceSentHeaders(p, sent);
    CommonOptions(easy.Handle(), p.URL.toUtf8());
    easy.SetTimeouts(p.Timeouts);
    easy.SetHeaders(CurlHeaderLines(sent));
    // Turns the request into a HEAD, so libcurl does not wait for a body even when the response
    // announces a length.
    curl_easy_setopt(easy.Handle(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(easy.Handle(), CURLOPT_HEADERFUNCTION, &DiscardHeader);
    const CURLcode rc = easy.Perform();
    if (rc != CURLE_OK)
        throw Exception(QStringLiteral("Error ") + QString::number(rc) +
                        QStringLiteral(" al abrir la URL ") + url + QLatin1Char('.'));
    Trace(tlTrace, QStringLiteral("HEAD: Comprobar existencia..."));
    long code = 0;
    // After redirects this is the status of the last response. It stays 0 when no status was
    // received, which is raised as an error below rather than reported as a result code.
    curl_easy_getinfo(easy.Handle(), CURLINFO_RESPONSE_CODE, &code);
    if (code == 0)
        throw Exception(QStringLiteral("Error ") + QString::number(CURLE_WEIRD_SERVER_REPLY) +
                        QStringLiteral(" al acceder la URL ") + url +
                        QStringLiteral(" con el método ") + p.Method + QLatin1Char('.'));
    const QString status = QString::number(code);
    Trace(tlTrace, QStringLiteral("...resultado: ") + status);
    p.ResultCode = status;
    const bool ok = status == QStringLiteral("200") || p.IsAcceptedCode(status);
    if (!ok)
        p.ErrorText = HeadStatusError(status, url);
    return Conclude(p, ok);
}

// Sends nothing: it traces the request line, sets ErrorText, and returns false or raises.
// ResultCode stays empty, as GetInetResource left it.
bool RefuseMethod(TVexInetParams& p) {
    const QString url = MaskUrlPassword(p.URL);
    Trace(tlTrace, QStringLiteral("GetInetResource(") + url + QStringLiteral(")..."));
    if (p.RequestBody) {
        TMemoryStream copy;
        if (p.IsGzip(&p.RequestHeaders()))
            CompressStream(p.RequestBody, &copy, nullptr, 10, 1);
        else
            copy.CopyFrom(*p.RequestBody, 0);
    }
    Trace(tlTrace, QStringLiteral(">>>>> Request >>>>>"));
    Trace(tlTrace,
          p.Method + QLatin1Char(' ') + PathOnly(url) + QStringLiteral(" HTTP/") + p.HTTPVersion);
    const QString error = QStringLiteral("GetInetResource(") + url + QStringLiteral("): método ") +
                          p.Method + QStringLiteral(" no soportado.");
    Trace(tlWarning, QStringLiteral("GetInetResource excepción: ") + error);
    p.ErrorText = error;
    Trace(tlWarning, QStringLiteral("...GetInetResource: No se puede bajar la url '") + url +
                         QStringLiteral("'."));
    if (p.RaiseOnError && !p.ErrorText.isEmpty())
        throw Exception(p.ErrorText);
    return false;
}

} // namespace

// --- TVexInetParams -----------------------------------------------------------------------

TVexInetParams::TVexInetParams()
    : Timeouts(TransferTimeouts::FromEnvironment()), cert_(std::make_unique<TVexCert>()),
      requestHeaders_(std::make_unique<TVexStringList>()),
      responseHeaders_(std::make_unique<TVexStringList>()) {
    // During construction this call runs this class's own Clear, not an override in a derived
    // class. The certificate and both lists already exist by then, as Clear needs.
    Clear();
}

TVexInetParams::~TVexInetParams() = default;

// The certificate and header lists are emptied in place, so references obtained from Cert,
// RequestHeaders or ResponseHeaders stay valid. For the two body streams only the pointers are
// dropped.
void TVexInetParams::Clear() {
    HTTPVersion = QStringLiteral("1.1");
    URL.clear();
    Method = QStringLiteral("GET");
    cert_->Clear();
    UserName.clear();
    Password.clear();
    requestHeaders_->Clear();
    RequestBody = nullptr;
    ResultCode.clear();
    responseHeaders_->Clear();
    ResponseBody = nullptr;
    ErrorText.clear();
    RequestSent = false;
    RaiseOnError = false;
}

bool TVexInetParams::IsGzip(const TStringList* headers) const {
    // Looks for the complete line, so a value such as "gzip, deflate" or a line without the space
    // after the colon does not count. A null list gives false.
    return headers && headers->IndexOf(QStringLiteral("Content-Encoding: gzip")) >= 0;
}

bool TVexInetParams::IsAcceptedCode(const QString& code) const {
    const QString wanted = code.trimmed();
    // Tokens are taken off a copy, so AcceptedCodes itself is unchanged. With "201; 204,404" and
    // code "204", the second token is " 204", which matches once trimmed.
    QString rest = AcceptedCodes;
    QString token;
    while (GetTokenS2(rest, token, {QStringLiteral(";"), QStringLiteral(",")},
                      TCharSet(QStringLiteral("\""))))
        if (token.trimmed() == wanted)
            return true;
    return false;
}

void TVexInetParams::PrepareCert() {
    cert_->ResetLoaded();
    cert_->LoadPFX();
}

int TVexInetParams::IndexOfHeader(const TStringList& list, const QString& name, QString& value) {
    for (int i = 0; i < list.Count(); ++i) {
        const QString line = list.Strings(i);
        if (!line.startsWith(name))
            continue;
        const QString rest = line.mid(name.size()).trimmed();
        // Requiring the colon keeps a name from matching a longer one: "Content" against
        // "Content-Type: x" leaves "-Type: x" and is passed over. Spaces before the colon are
        // tolerated.
        if (rest.startsWith(QLatin1Char(':'))) {
            value = rest.mid(1).trimmed();
            return i;
        }
    }
    // Clearing the value here keeps the caller from reading whatever the variable held before.
    value.clear();
    return -1;
}

// A missing header and one with an empty value both give an empty string; IndexOfHeader tells them
// apart.
QString TVexInetParams::GetHeader(const TStringList& list, const QString& name) {
    QString value;
    IndexOfHeader(list, name, value);
    return value;
}

void TVexInetParams::SetHeader(TStringList& list, const QString& name, const QString& value) {
    QString old;
    const int index = IndexOfHeader(list, name, old);
    const QString line = name + QStringLiteral(": ") + value;
    // An existing line is replaced where it stands, keeping the order of the list; only the first
    // match is changed.
    if (index >= 0)
        list.SetStrings(index, line);
    else
        list.Add(line);
}

void TVexInetParams::DeleteBlankLines(TStringList& list) {
    for (int i = list.Count() - 1; i >= 0; --i) {
        const QString line = list.Strings(i);
        // The empty test comes first, so at(0) is reached only when the line has a character. A
        // line that starts with a NUL character counts as blank too.
        if (line.trimmed().isEmpty() || line.at(0) == QChar(0))
            list.Delete(i);
    }
}

bool GetInetResource(TVexInetParams& Params) {
    // A request that fails before any status arrives must not show an earlier one's.
    Params.ResultCode.clear();
    Params.RequestSent = false;
    // Methods are compared exactly, so "get" in lower case ends in RefuseMethod.
    if (Params.Method == QStringLiteral("GET") || Params.Method == QStringLiteral("POST"))
        return GetPostRequest(Params);
    if (Params.Method == QStringLiteral("HEAD"))
        return HeadRequest(Params);
    return RefuseMethod(Params);
}

QString MaskHeaderSecrets(const QString& headerBlock) {
    // Authorization keeps a known scheme word when credentials follow it; anything else
    // there, and a header named after a token or a password, is hidden whole.
    static const QRegularExpression authorization(
        QStringLiteral("^((?:Proxy-)?Authorization[ \\t]*:[ \\t]*)"
                       "((?:Basic|Bearer|Digest|Negotiate|NTLM)[ \\t]+(?=\\S))?[^\\r\\n]*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    // Matches by any part of the name: "X-Auth-Token: abc" becomes "X-Auth-Token: ***". The
    // Spanish letter is written as an escape in the pattern, so it does not depend on the encoding
    // of the source.
    static const QRegularExpression secretName(
        QStringLiteral(
            "^([^:\\r\\n]*(?:token|password|contrase(?:n|\\x{00F1})a)[^:\\r\\n]*:[ \\t]*)"
            "[^\\r\\n]*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QString masked = headerBlock;
    // "Authorization: Bearer abc" becomes "Authorization: Bearer ***", while "Authorization: abc"
    // and a bare "Authorization: Basic" both become "Authorization: ***". The match stops before
    // CR or LF, so the line structure of the block is kept.
    masked.replace(authorization, QStringLiteral("\\1\\2***"));
    masked.replace(secretName, QStringLiteral("\\1***"));
    return masked;
}
