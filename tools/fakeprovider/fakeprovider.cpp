/*
 * Runs an HTTP server on the loopback address that imitates login, document submission and status
 * queries, and can spoil its answers on demand. An accept thread gives each connection its own
 * thread, which peeks at the path, takes a matching injected fault, reads and records the request,
 * then answers, delays or drops it. These threads and the caller share tokens, receipts, faults
 * and settings under one non-recursive mutex, so a method that locks it must not be called with it
 * held. A client has to log in before submitting, and submit before asking for a status.
 */
#include "tools/fakeprovider/fakeprovider.h"

#include "tools/fakeprovider/providerrules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

namespace {

// Upper limit in milliseconds of one poll, so that waiting threads look at stopping_ again at
// least this often.
constexpr int kPollMs = 50;
const QByteArray kStatusPath = "/Documents/Status/";
const QSet<QString> kDocumentTypes{QStringLiteral("FA"), QStringLiteral("NC"), QStringLiteral("ND"),
                                   QStringLiteral("SOPORTE-ADQUISICION"),
                                   QStringLiteral("NA-SOPORTE-ADQUISICION")};

QString NewSecret() {
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding));
}

// bytes must be a multiple of 4: fillRange writes whole 32-bit words, and a remainder would stay
// uninitialized. Each byte becomes two digits, so NewHex(8) gives 16 characters.
QString NewHex(int bytes) {
    QByteArray random(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), bytes / 4);
    return QString::fromLatin1(random.toHex());
}

HttpResponse Json(int status, const QJsonObject& object) {
    return {status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

HttpResponse Refusal(int status, const QString& description) {
    return {status, "application/json", ErrorItemsJson(description)};
}

// The request line, peeked: the request stays unread.
std::optional<QByteArray> PeekTarget(int socket, const std::function<bool()>& stopping) {
    char buffer[2048];
    while (!stopping()) {
        pollfd poller{socket, POLLIN, 0};
        if (poll(&poller, 1, kPollMs) <= 0)
            continue;
        const ssize_t got = recv(socket, buffer, sizeof buffer, MSG_PEEK);
        if (got <= 0)
            return std::nullopt;
        const QByteArray seen(buffer, got);
        const qsizetype end = seen.indexOf("\r\n");
        if (end >= 0)
            return seen.left(end).split(' ').value(1);
        if (got == sizeof buffer)
            return std::nullopt;
        // Peeked bytes stay unread and make poll return at once, so without this pause the loop
        // would spin until the line is complete.
        usleep(1000);
    }
    return std::nullopt;
}

} // namespace

FakeProvider::FakeProvider(FakeProviderSettings settings) : settings_(std::move(settings)) {}

FakeProvider::~FakeProvider() {
    Stop();
}

// stopping_ doubles as the not-running state, so a second Start does nothing. Listen comes first:
// when it throws, the provider still counts as stopped and Start can be tried again.
void FakeProvider::Start() {
    std::lock_guard lock(mutex_);
    if (!stopping_)
        return;
    Listen();
    stopping_ = false;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// Needs mutex_ held by the caller. port_ is 0 the first time, so the system picks a free port;
// later calls bind the port stored then, which keeps BaseUrl the same after a refusal period or a
// restart.
void FakeProvider::Listen() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0)
            close(listener_);
        listener_ = -1;
        throw std::runtime_error("fake provider: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
}

// The accept thread is joined first, so no connection is added once the list is taken. Shutting
// the sockets down then ends blocked reads and sends, while Serve still does the closing. A second
// call finds nothing left to do, as when the destructor follows an explicit Stop.
void FakeProvider::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
    }
    if (acceptThread_.joinable())
        acceptThread_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        for (const int socket : std::as_const(openSockets_))
            shutdown(socket, SHUT_RDWR);
        // Taken out so the joins run without the mutex, which Serve needs for its last step.
        connections.swap(connections_);
    }
    for (std::thread& connection : connections)
        connection.join();
    if (listener_ >= 0)
        close(listener_);
    listener_ = -1;
}

QString FakeProvider::BaseUrl() const {
    std::lock_guard lock(mutex_);
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void FakeProvider::SetLog(std::function<void(const QString&)> log) {
    std::lock_guard lock(mutex_);
    log_ = std::move(log);
}

void FakeProvider::InjectFault(const QByteArray& pathPrefix, ProviderFault fault, int count) {
    std::lock_guard lock(mutex_);
    faults_.push_back({pathPrefix, fault, count, releases_, {}});
}

void FakeProvider::InjectAnswer(const QByteArray& pathPrefix, HttpResponse answer, int count) {
    std::lock_guard lock(mutex_);
    faults_.push_back({pathPrefix, ProviderFault::Canned, count, releases_, std::move(answer)});
}

void FakeProvider::InjectRefusal(const QByteArray& pathPrefix, HttpResponse answer, int count) {
    std::lock_guard lock(mutex_);
    faults_.push_back({pathPrefix, ProviderFault::Declined, count, releases_, std::move(answer)});
}

void FakeProvider::Release() {
    std::lock_guard lock(mutex_);
    ++releases_;
    wake_.notify_all();
}

// Waits at most 500 ms for the port to close, and the period already runs meanwhile. A new call
// replaces the earlier deadline, even with a nearer one.
void FakeProvider::RefuseConnections(std::chrono::milliseconds period) {
    std::unique_lock lock(mutex_);
    refuseUntil_ = std::chrono::steady_clock::now() + period;
    // The accept loop closes the port on its next turn; the caller may count on it.
    wake_.wait_for(lock, std::chrono::milliseconds(10 * kPollMs),
                   [this] { return listener_ < 0 || stopping_; });
}

// The port, closed or opened again as the refusal period says; -1 while closed.
int FakeProvider::CurrentListener() {
    std::lock_guard lock(mutex_);
    const bool refusing = std::chrono::steady_clock::now() < refuseUntil_;
    if (refusing && listener_ >= 0) {
        close(listener_);
        listener_ = -1;
        wake_.notify_all();
    } else if (!refusing && listener_ < 0) {
        try {
            Listen();
        } catch (const std::exception&) {
            // Someone took the port meanwhile: try again on the next turn.
        }
    }
    // While the accept thread runs, it alone closes or reopens the port, so the descriptor stays
    // valid for its turn after the mutex is released.
    return listener_;
}

void FakeProvider::AcceptLoop() {
    while (!Stopping()) {
        const int listener = CurrentListener();
        if (listener < 0) {
            usleep(kPollMs * 1000);
            continue;
        }
        pollfd poller{listener, POLLIN, 0};
        if (poll(&poller, 1, kPollMs) <= 0)
            continue;
        const int socket = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // The socket is listed before its thread starts, so Serve cannot remove it too early.
        // Finished threads stay in connections_ until Stop joins them.
        std::lock_guard lock(mutex_);
        openSockets_.insert(socket);
        connections_.emplace_back([this, socket] { Serve(socket); });
    }
}

// The first fault in the list whose prefix fits is used. With a Count of 2, the first request
// leaves 1 and the second removes the entry; a Count of 0 still serves one request.
std::optional<FakeProvider::Pending> FakeProvider::TakeFault(const QByteArray& path) {
    std::lock_guard lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!path.startsWith(it->PathPrefix))
            continue;
        const Pending taken = *it;
        if (--it->Count <= 0)
            faults_.erase(it);
        return taken;
    }
    return std::nullopt;
}

bool FakeProvider::Stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

// Comparing counters keeps a Release that comes between injection and request from being lost:
// injected at 0 and released once, a later request finds 1 > 0 and goes on at once. False means
// the provider is stopping.
bool FakeProvider::WaitForRelease(quint64 generation) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return stopping_ || releases_ > generation; });
    return !stopping_;
}

void FakeProvider::WaitForPeerToLeave(int socket) const {
    while (!Stopping()) {
        // POLLIN is left out because unread request bytes would end each poll at once. POLLHUP and
        // POLLERR are reported unasked.
        pollfd poller{socket, POLLRDHUP, 0};
        if (poll(&poller, 1, kPollMs) > 0 && (poller.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return;
    }
}

// The fault is chosen from the peeked path before anything is read, so HangBeforeReading can leave
// the request in the socket and Hold can delay the reading. Without a path, or when Stop ends a
// hold, the connection closes unanswered and unrecorded.
void FakeProvider::Serve(int socket) {
    const std::optional<QByteArray> target = PeekTarget(socket, [this] { return Stopping(); });
    const std::optional<Pending> pending = target ? TakeFault(*target) : std::nullopt;
    const ProviderFault fault = pending ? pending->Fault : ProviderFault::None;
    std::optional<HttpRequest> request;
    if (fault == ProviderFault::HangBeforeReading)
        WaitForPeerToLeave(socket);
    else if (target && (fault != ProviderFault::Hold || WaitForRelease(pending->Releases)))
        request = ReadRequest(socket);
    if (request) {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(*request);
        }
        Respond(socket, *request, pending);
    }
    // Removal and close share one lock, so Stop cannot shut down a descriptor number that the
    // system has meanwhile given to another socket.
    std::lock_guard lock(mutex_);
    openSockets_.remove(socket);
    close(socket);
}

// First chooses the response, then how much of it the client gets. Faults that reach the last
// branch, Hold and the drops among them, run Answer and change tokens, receipts and asks as a
// normal request does.
void FakeProvider::Respond(int socket, const HttpRequest& request,
                           const std::optional<Pending>& pending) {
    const ProviderFault fault = pending ? pending->Fault : ProviderFault::None;
    HttpResponse response;
    QByteArray extraHeaders;
    if (fault == ProviderFault::Html500) {
        response = {500, "text/html",
                    "<html><body><h1>500 Internal Server Error</h1></body></html>"};
    } else if (fault == ProviderFault::Json503) {
        response = Refusal(503, QStringLiteral("Servicio no disponible."));
    } else if (fault == ProviderFault::Unauthorized) {
        // Released at the end of this branch, because Log below takes the mutex again.
        std::lock_guard lock(mutex_);
        tokens_.clear();
        response = Refusal(401, QStringLiteral("Token no válido."));
    } else if (fault == ProviderFault::Declined) {
        response = pending->Answer;
    } else if (fault == ProviderFault::RedirectThenDrop) {
        response = {307, "text/plain", "Temporary Redirect"};
        extraHeaders = "Location: " + request.Target + "\r\n";
        // Goes in front, so the repeated request meets the drop before any other waiting fault.
        std::lock_guard lock(mutex_);
        faults_.insert(faults_.begin(),
                       Pending{request.Target, ProviderFault::DropAfterReading, 1, releases_, {}});
    } else {
        response = Answer(request);
        if (fault == ProviderFault::Canned)
            response = pending->Answer;
    }
    Log(QString::fromLatin1(request.Method + ' ' + request.Target + ' ' +
                            QByteArray::number(response.Status)));
    // The headers announce the full body length, so a cut shows at the client: of a 101-byte body,
    // DropMidAnswer holds back 51 bytes and sends 50.
    const QByteArray bytes = FormatResponse(response, extraHeaders);
    if (fault == ProviderFault::TimeoutAfterProcessing)
        WaitForPeerToLeave(socket);
    else if (fault == ProviderFault::MalformedJson)
        SendAll(socket, FormatResponse({200, "application/json", "{\"isSuccess\": tru"}));
    else if (fault == ProviderFault::DropMidAnswer)
        SendAll(socket, bytes.left(bytes.size() - response.Body.size() / 2 - 1));
    else if (fault != ProviderFault::DropAfterReading)
        SendAll(socket, bytes);
}

HttpResponse FakeProvider::Answer(const HttpRequest& request) {
    if (request.Method == "POST" && request.Target == "/Auth/Login")
        return Login(request);
    if (request.Method == "POST" && request.Target == "/Issue/XML3")
        return Issue(request);
    if (request.Method == "GET" && request.Target.startsWith(kStatusPath))
        return Status(request);
    return Refusal(404, QStringLiteral("Recurso desconocido."));
}

// The first failing check decides the answer. An absent header compares unequal, so it is refused
// like a wrong one.
HttpResponse FakeProvider::Login(const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    if (request.Header("Content-Type") != "application/json")
        return Refusal(400, QStringLiteral("Content-Type no admitido."));
    if (request.Header("x-Who") != settings_.Key.toUtf8())
        return Refusal(401, QStringLiteral("Emisor desconocido."));
    const std::optional<LoginValues> values = ParseLoginBody(request.Body);
    if (!values)
        return Refusal(400, QStringLiteral("Cuerpo de inicio de sesión mal formado."));
    if (values->User != settings_.User || values->Password != settings_.Password ||
        values->Tenant != settings_.Tenant)
        return Refusal(401, QStringLiteral("Usuario o clave no válidos."));
    const QString access = NewSecret();
    // Only the access token is kept, so KnownToken does not accept the renewal token.
    tokens_.insert(access);
    return Json(200, {{QStringLiteral("accessToken"), access},
                      {QStringLiteral("renewalToken"), NewSecret()}});
}

// Needs mutex_ held by the caller; locking it here too would deadlock.
bool FakeProvider::KnownToken(const HttpRequest& request) const {
    const QByteArray authorization = request.Header("Authorization").value_or(QByteArray());
    return authorization.startsWith("Bearer ") &&
           tokens_.contains(QString::fromUtf8(authorization.mid(7)));
}

// Wrong headers, key or token are refused by HTTP status, while a problem with the document itself
// gives status 200 with isSuccess false. Documents refused for their type or XML are not counted
// as receipts.
HttpResponse FakeProvider::Issue(const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    // An absent header has position -1 and breaks the rising order. Positions 0, 2, 3 and 5 pass,
    // since other headers may stand between them; X-KEYCONTROL is optional but has to lie between
    // the last two, here at 4.
    const qsizetype order[] = {request.IndexOf("Content-Type"), request.IndexOf("x-Who"),
                               request.IndexOf("X-REF-DOCUMENTTYPE"),
                               request.IndexOf("Authorization")};
    const qsizetype keyControl = request.IndexOf("X-KEYCONTROL");
    if (request.Header("Content-Type") != "application/xml" || order[2] < 0 || order[3] < 0 ||
        !(order[0] < order[1] && order[1] < order[2] && order[2] < order[3]) ||
        (keyControl >= 0 && !(order[2] < keyControl && keyControl < order[3])))
        return Refusal(400, QStringLiteral("Cabeceras ausentes o fuera de orden."));
    if (request.Header("x-Who") != settings_.Key.toUtf8())
        return Refusal(401, QStringLiteral("Emisor desconocido."));
    if (!KnownToken(request))
        return Refusal(401, QStringLiteral("Token no válido."));
    const QString type = QString::fromUtf8(*request.Header("X-REF-DOCUMENTTYPE"));
    const QJsonObject failed{{QStringLiteral("isSuccess"), false}};
    if (!kDocumentTypes.contains(type))
        return {200, "application/json",
                ErrorItemsJson(QStringLiteral("Tipo de documento desconocido: ") + type, failed)};
    const std::optional<QString> numero = NumeroOfXml(request.Body);
    if (!numero)
        return {200, "application/json",
                ErrorItemsJson(QStringLiteral("XML mal formado o sin Numero."), failed)};
    // The first receipt reads 0 and leaves 1; the next reads 1 and is refused with the LDF given
    // the first time, so a client that lost its answer can still learn it.
    if (receipts_[*numero]++ > 0) {
        const QString ldf = ldfOfNumero_.value(*numero);
        QJsonObject again = failed;
        again.insert(QStringLiteral("LDF"), ldf);
        return {200, "application/json",
                ErrorItemsJson(QStringLiteral("Documento recibido antes; LDF ") + ldf, again)};
    }
    // The count makes each LDF distinct: numero A1 as the first document gives "LDF A1/1". A
    // status path carries its space and slash encoded, which DecodeLdf undoes.
    const QString ldf = QStringLiteral("LDF %1/%2").arg(*numero).arg(ldfOfNumero_.size() + 1);
    ldfOfNumero_.insert(*numero, ldf);
    numeroOfLdf_.insert(ldf, *numero);
    const QString base = QStringLiteral("https://provider.invalid/documents/") + NewHex(8);
    return Json(200, {{QStringLiteral("isSuccess"), true},
                      {QStringLiteral("requestId"), NewHex(16)},
                      {QStringLiteral("UUID"), NewHex(48)},
                      {QStringLiteral("LDF"), ldf},
                      {QStringLiteral("URL"), base},
                      {QStringLiteral("UrlPdf"), base + QStringLiteral(".pdf")},
                      {QStringLiteral("UrlXml"), base + QStringLiteral(".xml")},
                      {QStringLiteral("pdfFileName"), *numero + QStringLiteral(".pdf")},
                      {QStringLiteral("xmlFileName"), *numero + QStringLiteral(".xml")}});
}

HttpResponse FakeProvider::Status(const HttpRequest& request) {
    std::lock_guard lock(mutex_);
    if (request.Header("x-Who") != settings_.Key.toUtf8())
        return Refusal(401, QStringLiteral("Emisor desconocido."));
    if (!KnownToken(request))
        return Refusal(401, QStringLiteral("Token no válido."));
    const std::optional<QString> ldf = DecodeLdf(request.Target.mid(kStatusPath.size()));
    if (!ldf || !numeroOfLdf_.contains(*ldf))
        return Refusal(404, QStringLiteral("Documento desconocido."));
    // Counted per known LDF only. With AsksToAccept at 2, ask 1 gives ACKNOWLEDGED because 1 < 2,
    // and from ask 2 on the answer is REJECTED or ACCEPTED.
    const int asks = ++asks_[*ldf];
    const QString numero = numeroOfLdf_.value(*ldf);
    const QString stage = asks < settings_.AsksToAccept         ? QStringLiteral("ACKNOWLEDGED")
                          : settings_.Rejected.contains(numero) ? QStringLiteral("REJECTED")
                                                                : QStringLiteral("ACCEPTED");
    // DELIVERY carries no currentStage, so a client has to cope with a stage that lacks it.
    const QJsonArray stages{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("RECEPTION")},
                    {QStringLiteral("currentStage"),
                     QJsonObject{{QStringLiteral("name"), QStringLiteral("DONE")}}}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("ACCEPTANCE")},
                    {QStringLiteral("currentStage"), QJsonObject{{QStringLiteral("name"), stage}}}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("DELIVERY")}}};
    return {200, "application/json", QJsonDocument(stages).toJson(QJsonDocument::Compact)};
}

// The callback runs without the mutex, so it may call methods such as Requests, but not Stop,
// which would join the calling thread. Parallel connections can enter it at the same time.
void FakeProvider::Log(const QString& line) {
    std::function<void(const QString&)> log;
    {
        std::lock_guard lock(mutex_);
        log = log_;
    }
    if (log)
        log(line);
}

std::vector<HttpRequest> FakeProvider::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

int FakeProvider::Receipts(const QString& numero) const {
    std::lock_guard lock(mutex_);
    return receipts_.value(numero);
}

QString FakeProvider::LdfOf(const QString& numero) const {
    std::lock_guard lock(mutex_);
    return ldfOfNumero_.value(numero);
}

int FakeProvider::StatusAsks(const QString& ldf) const {
    std::lock_guard lock(mutex_);
    return asks_.value(ldf);
}

// change runs with the mutex held, so it must not call this object's locking methods. Requests
// checked later see the new values.
void FakeProvider::Configure(const std::function<void(FakeProviderSettings&)>& change) {
    std::lock_guard lock(mutex_);
    change(settings_);
}

FakeProviderSettings FakeProvider::Settings() const {
    std::lock_guard lock(mutex_);
    return settings_;
}
