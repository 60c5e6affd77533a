/*
 * Converts between a URL or path and a TServerData descriptor, and uses the descriptor to fetch
 * files over HTTP, FTP or the file system. UrlToServerData fills the fields and a list of
 * NAME=value parameters (CARPETA for the folder, FICHERO for the file, BUSQUEDA for the query);
 * ServerDataToUrl joins them again. GetFileFromServerInt chooses the fetch by Esquema: the FTP and
 * file fetches first open a connection through SetConnected, while the HTTP fetch builds a URL and
 * passes it to GetInetResource. ServerNames and ServerPorts may hold several entries separated by
 * ";".
 */
#include "base/vexutils/serverdata.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/trace.h"
#include "base/vexinet.h"
#include "base/vexutils/ftpsession.h"
#include "base/vexutilsbase/files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <netdb.h>

#include <array>

namespace {

// The position of a name is the numeric value of its TServerProtocol, in both directions, so the
// order here must follow the enum.
const std::array<QString, 3> kProtocolNames = {QString(), QStringLiteral("TCP"),
                                               QStringLiteral("UDP")};
// Indexed by TServerScheme in the same way. The names stay in lower case because SetEsquemaStr
// lowers its text before comparing.
const std::array<QString, 7> kSchemeNames = {QString(),
                                             QStringLiteral("http"),
                                             QStringLiteral("https"),
                                             QStringLiteral("ftp"),
                                             QStringLiteral("ftps"),
                                             QStringLiteral("sftp"),
                                             QStringLiteral("file")};

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString FirstEntry(const QString& list) {
    return list.section(QLatin1Char(';'), 0, 0);
}

// Splits a path into FICHERO (when its last "." lies after its last separator) and CARPETA.
void AppendPathParams(const QString& path, QChar sep, QStringList& params) {
    const qsizetype lastSep = path.lastIndexOf(sep);
    const qsizetype lastDot = path.lastIndexOf(QLatin1Char('.'));
    QString folder = path;
    // With "/" as separator, "docs/in/report.pdf" gives FICHERO=report.pdf and CARPETA=docs/in. In
    // "docs/v1.2/data" the last dot belongs to a folder, so the whole path becomes CARPETA.
    if (lastDot >= 0 && lastDot > lastSep) {
        const QString file = path.mid(lastSep + 1);
        if (!file.isEmpty())
            params << QStringLiteral("FICHERO=") + file;
        folder = lastSep >= 0 ? path.left(lastSep) : QString();
    }
    if (!folder.isEmpty())
        params << QStringLiteral("CARPETA=") + folder;
}

// The index of the "@" that ends the user part of the authority starting at start; -1 when
// the authority has none.
qsizetype UserPartEnd(const QString& url, qsizetype start) {
    static const QRegularExpression authorityEnd(QStringLiteral("[/?#]"));
    // The search stops at the end of the authority, so the "@" in "host/a@b" is not taken for the
    // end of a user part.
    const qsizetype end = url.indexOf(authorityEnd, start);
    // The prefix is cut from the beginning of the text, so the index returned counts from there
    // and not from start.
    return QStringView(url).left(end < 0 ? url.size() : end).indexOf(QLatin1Char('@'), start);
}

// Analyses "scheme://[user[:password]@]host[:port][/path][?query]"; false when the user
// part is empty.
bool ParseUrl(const QString& text, qsizetype schemeEnd, TServerData& sd, QStringList& params) {
    sd.Servicio = UpperCaseAscii(text.left(schemeEnd));
    // Raises for a scheme that is not in the table; UrlToServerData turns that into a null result.
    sd.SetEsquemaStr(sd.Servicio);
    // Holds unless the URL names a port of its own, which replaces it at the end.
    sd.ServerPorts = DefaultPort(sd.Esquema);
    QString rest = text.mid(schemeEnd + 3);
    const qsizetype at = UserPartEnd(rest, 0);
    if (at >= 0) {
        const QString user = rest.left(at);
        if (user.isEmpty())
            return false;
        const qsizetype colon = user.indexOf(QLatin1Char(':'));
        sd.UserName = colon >= 0 ? user.left(colon) : user;
        sd.Passwd = colon >= 0 ? user.mid(colon + 1) : QString();
        rest = rest.mid(at + 1);
    }
    // The query comes off before the path and the port are looked for, so that a "/" or ":" inside
    // it is not mistaken for theirs.
    const qsizetype query = rest.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        // Written back, a query gains a "?" only when it has none: one that starts with "?"
        // keeps the URL's own in front, so that both come back.
        const QString text = rest.mid(query + 1);
        params << QStringLiteral("BUSQUEDA=") +
                      (text.startsWith(QLatin1Char('?')) ? rest.mid(query) : text);
        rest = rest.left(query);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    sd.ServerNames = slash >= 0 ? rest.left(slash) : rest;
    if (slash >= 0)
        AppendPathParams(rest.mid(slash + 1), QLatin1Char('/'), params);
    // The user part is already gone, so the first colon is read as the start of the port:
    // "srv:8080" gives "srv" and "8080".
    const qsizetype colon = sd.ServerNames.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        sd.ServerPorts = sd.ServerNames.mid(colon + 1);
        sd.ServerNames = sd.ServerNames.left(colon);
    }
    return true;
}

// Share (\\server\share\...), drive (C:\...) and rooted paths; false for any other text.
bool ParsePath(const QString& text, TServerData& sd, QStringList& params) {
    const QChar backslash = QLatin1Char('\\');
    QString path = text;
    QChar sep = backslash;
    if (text.startsWith(QStringLiteral("\\\\"))) {
        // "\\srv\docs\in\a.txt" gives the server "srv" and the path "docs\in\a.txt"; the share
        // name stays as the first level of the folder.
        const QString remainder = text.mid(2);
        const qsizetype next = remainder.indexOf(backslash);
        sd.ServerNames = next >= 0 ? remainder.left(next) : remainder;
        path = next >= 0 ? remainder.mid(next + 1) : QString();
    } else if (text.mid(1, 2) == QStringLiteral(":\\")) {
        // The drive stays in the path, so "C:\tmp\a.txt" gives CARPETA=C:\tmp and FICHERO=a.txt.
        sd.ServerNames.clear();
    } else if (text.startsWith(QLatin1Char('/')) || text.startsWith(backslash)) {
        // The first character decides the separator and is kept: "/srv/a.txt" gives CARPETA=/srv.
        sep = text.at(0);
    } else {
        return false;
    }
    // Set only for a recognised path. Any other text leaves the scheme at sssNone, which
    // UrlToServerData rejects.
    sd.Esquema = sssFILE;
    AppendPathParams(path, sep, params);
    return true;
}

void TraceDescriptor(const TServerData& sd) {
    Trace(tlTrace, QStringLiteral("Dominio/IP: ") + sd.ServerNames);
    Trace(tlTrace, QStringLiteral("Puertos:    ") + sd.ServerPorts);
    Trace(tlTrace, QStringLiteral("Servicio:   ") + sd.Servicio);
    Trace(tlTrace, QStringLiteral("Esquema:    ") + sd.EsquemaStr());
    Trace(tlTrace, QStringLiteral("Parametros: ") + sd.Params());
}

// The other separator replaced by sep, one leading and one trailing sep removed.
QString NormalisePath(QString path, QChar sep) {
    // With "/" as separator, "\docs\in\" becomes "docs/in", ready to be joined without doubling a
    // separator.
    path.replace(sep == QLatin1Char('/') ? QLatin1Char('\\') : QLatin1Char('/'), sep);
    if (path.startsWith(sep))
        path.remove(0, 1);
    if (path.endsWith(sep))
        path.chop(1);
    return path;
}

QString JoinWith(const QString& a, const QString& b, QChar sep) {
    // An empty part brings no separator with it, so joining "" and "a.txt" gives "a.txt".
    if (a.isEmpty() || b.isEmpty())
        return a + b;
    return a + sep + b;
}

} // namespace

// --- free routines ------------------------------------------------------------------------

QString DefaultPort(TServerScheme scheme) {
    switch (scheme) {
    case sssHTTP:
        return QStringLiteral("80");
    case sssHTTPS:
        return QStringLiteral("443");
    case sssFTP:
        return QStringLiteral("21");
    case sssFTPS:
        return QStringLiteral("990");
    // The remaining schemes have no default port; the empty text also keeps ServerDataToUrl from
    // dropping a port given for them.
    default:
        return QString();
    }
}

int ResolvePort(const QString& port) {
    bool ok = false;
    const int number = port.trimmed().toInt(&ok);
    // Text that reads as a number is settled here: "8080" gives 8080, while "0" and "70000" give
    // -1 without a look at the service names.
    if (ok)
        return number > 0 && number <= 65535 ? number : -1;
    if (port.trimmed().isEmpty())
        return -1;
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    const QByteArray name = port.trimmed().toLatin1();
    // The strings of the entry live in the local buffer, so it must last until the port is read.
    // An unknown service can return 0 with found left null, hence the second test.
    if (getservbyname_r(name.constData(), "tcp", &entry, buffer, sizeof buffer, &found) != 0 ||
        !found)
        return -1;
    // The services database gives the port in network byte order.
    return ntohs(static_cast<uint16_t>(found->s_port));
}

QString MaskUrlPassword(const QString& Url) {
    const qsizetype schemeEnd = Url.indexOf(QStringLiteral("://"));
    if (schemeEnd < 0)
        return Url;
    const qsizetype start = schemeEnd + 3;
    const qsizetype at = UserPartEnd(Url, start);
    const qsizetype colon = at >= 0 ? Url.left(at).indexOf(QLatin1Char(':'), start) : -1;
    if (colon < 0)
        return Url;
    return Url.left(colon + 1) + QStringLiteral("***") + Url.mid(at);
}

std::unique_ptr<TServerData> UrlToServerData(const QString& Url) {
    Trace(tlTrace,
          QStringLiteral("UrlToServerData(") + MaskUrlPassword(Url) + QStringLiteral(")..."));
    auto sd = std::make_unique<TServerData>();
    // An Exception raised during the analysis, including the one below for a text without a
    // recognised scheme or path, ends as a null result. Callers must test for null rather than
    // catch.
    try {
        QStringList params;
        const qsizetype schemeEnd = Url.indexOf(QStringLiteral("://"));
        if (schemeEnd >= 0) {
            if (!ParseUrl(Url, schemeEnd, *sd, params))
                return nullptr;
        } else {
            ParsePath(Url, *sd, params);
        }
        // Passed as separate pieces, because going through one joined text would split a file name
        // or query that contains ";".
        sd->SetParamList(params);
        TraceDescriptor(*sd);
        if (sd->Esquema == sssNone)
            throw Exception(QStringLiteral("UrlToServerData: No se puede analizar la url ") +
                            Quoted(MaskUrlPassword(Url)));
    } catch (const Exception&) {
        return nullptr;
    }
    return sd;
}

QString ServerDataToUrl(const TServerData& ServerData, const QString& FileName) {
    const TServerData& sd = ServerData;
    Trace(tlTrace, QStringLiteral("ServerDataToUrl(") + sd.Codigo + QStringLiteral(", ") +
                       FileName + QLatin1Char(')'));
    const QString host = FirstEntry(sd.ServerNames);
    QString port = FirstEntry(sd.ServerPorts);
    // A port equal to the scheme's default is left out, so HTTPS with "443" shows none; HTTPS with
    // "8443" keeps ":8443".
    if (!port.isEmpty() && port == DefaultPort(sd.Esquema))
        port.clear();
    const QString scheme = sd.EsquemaStr();
    // Without a scheme or a host the result is written as a path: backslashes, and no user, port
    // or query. The warning below records what is lost.
    const bool pathForm = scheme.isEmpty() || host.isEmpty();
    const QChar sep = pathForm ? QLatin1Char('\\') : QLatin1Char('/');
    const QString query = sd.Param(QStringLiteral("BUSQUEDA"));
    QString url = scheme.isEmpty() ? QString() : scheme + QLatin1Char(':');
    if (!host.isEmpty()) {
        // Gives "//" before the host of a URL and "\\" before the server of a share path.
        url += QString(2, sep);
        // An empty user with a password still needs its ":password@" to survive.
        if (!pathForm && (!sd.UserName.isEmpty() || !sd.Passwd.isEmpty()))
            url += sd.UserName + (sd.Passwd.isEmpty() ? QString() : QLatin1Char(':') + sd.Passwd) +
                   QLatin1Char('@');
        url += host + (!pathForm && !port.isEmpty() ? QLatin1Char(':') + port : QString());
    }
    if (pathForm && (!sd.UserName.isEmpty() || !port.isEmpty() || !query.isEmpty()))
        Trace(tlWarning, QStringLiteral("ServerDataToUrl ") + sd.Codigo +
                             QStringLiteral(" - se suprime el nombre de usuario y/o el puerto "
                                            "y/o la búsqueda."));
    // CARPETA "\docs\" and FileName "a.txt" give "docs/a.txt" in URL form. Both are normalised
    // first, so that exactly one separator lands between them and one in front.
    const QString path = JoinWith(NormalisePath(sd.Param(QStringLiteral("CARPETA")), sep),
                                  NormalisePath(FileName, sep), sep);
    if (!path.isEmpty())
        url += sep + path;
    const QString file = sd.Param(QStringLiteral("FICHERO"));
    if (!file.isEmpty())
        url += sep + file;
    if (!pathForm && !query.isEmpty())
        url += query.startsWith(QLatin1Char('?')) ? query : QLatin1Char('?') + query;
    Trace(tlTrace, QStringLiteral("...ServerDataToUrl: ") + MaskUrlPassword(url));
    return url;
}

// --- TServerData --------------------------------------------------------------------------

TServerData::TServerData() : paramArr_(std::make_unique<TStringList>()) {
    // Clear writes to paramArr_, so the list has to exist before the constructor's body runs.
    Clear();
}

TServerData::TServerData(const QString& Codigo, const QString& ServerNames,
                         const QString& ServerPorts, TServerProtocol Protocolo,
                         const QString& UserName, const QString& Passwd, const QString& Params,
                         const QString& Servicio, TServerScheme Esquema,
                         const QString& CarpetaMntLinux)
    : TServerData() {
    this->Codigo = Codigo;
    this->ServerNames = ServerNames;
    this->ServerPorts = ServerPorts;
    this->Protocolo = Protocolo;
    this->UserName = UserName;
    this->Passwd = Passwd;
    // Goes through the setter so that the text and the list of parameters are filled together.
    SetParams(Params);
    this->Servicio = Servicio;
    this->Esquema = Esquema;
    this->CarpetaMntLinux = CarpetaMntLinux;
}

TServerData::~TServerData() = default;

QString TServerData::ProtStr() const {
    return kProtocolNames.at(Protocolo);
}

void TServerData::SetProtStr(const QString& value) {
    const QString upper = UpperCaseAscii(value);
    // An empty text matches the empty first name and so selects the value 0; the same holds for
    // SetEsquemaStr.
    for (size_t i = 0; i < kProtocolNames.size(); ++i)
        if (kProtocolNames[i] == upper) {
            Protocolo = static_cast<TServerProtocol>(i);
            return;
        }
    throw Exception(QStringLiteral("El protocolo '") + upper +
                    QStringLiteral("' no está implementado."));
}

QString TServerData::EsquemaStr() const {
    return kSchemeNames.at(Esquema);
}

void TServerData::SetEsquemaStr(const QString& value) {
    const QString lower = LowerCaseAscii(value);
    for (size_t i = 0; i < kSchemeNames.size(); ++i)
        if (kSchemeNames[i] == lower) {
            Esquema = static_cast<TServerScheme>(i);
            return;
        }
    throw Exception(QStringLiteral("El esquema '") + lower +
                    QStringLiteral("' no está implementado."));
}

void TServerData::SetParams(const QString& value) {
    // Setting the same text again leaves the list alone, so pieces that contain a ";" of their own
    // are not split by it.
    if (value != params_)
        SetParamList(value.split(QLatin1Char(';')));
}

void TServerData::SetParamList(const QStringList& pieces) {
    // The joined text and the list are two forms of the same parameters and must change together:
    // FlagParam reads the list, the comparison in SetParams the text.
    params_ = pieces.join(QLatin1Char(';'));
    paramArr_->Clear();
    paramArr_->AddStrings(pieces);
}

void TServerData::Clear() {
    // An open connection was made from the old values, so it is dropped along with them.
    SetConnected(false);
    Codigo.clear();
    ServerNames.clear();
    ServerPorts.clear();
    UserName.clear();
    Passwd.clear();
    params_.clear();
    Servicio.clear();
    CarpetaMntLinux.clear();
    TmpFolder.clear();
    Protocolo = sspNone;
    Esquema = sssNone;
    paramArr_->Clear();
}

// "TLS=" / "SSL=" pieces: on when the value starts with S, Y or 1.
bool TServerData::FlagParam(const QString& name, bool fallback) const {
    for (int i = 0; i < paramArr_->Count(); ++i) {
        // The name is compared as passed, so callers must give it in upper case. The first piece
        // with that name decides: "TLS=No" switches the flag off even when the fallback is true.
        if (UpperCaseAscii(paramArr_->Names(i)) != name)
            continue;
        const QString value = UpperCaseAscii(paramArr_->ValueFromIndex(i));
        return value.startsWith(QLatin1Char('S')) || value.startsWith(QLatin1Char('Y')) ||
               value.startsWith(QLatin1Char('1'));
    }
    return fallback;
}

void TServerData::SetConnected(bool value) {
    // Nothing happens when the state is already the wanted one. This lets the fetches ask for a
    // connection each time and reuse one that is open.
    if (value == Connected())
        return;
    if (!value) {
        connection_.reset();
        return;
    }
    // An Open method that raises does so before the assignment, so connection_ stays empty and no
    // half-open connection is kept.
    switch (Esquema) {
    case sssHTTP:
    case sssHTTPS:
        connection_ = OpenHttp();
        break;
    case sssFTP:
    case sssFTPS:
        connection_ = OpenFtp();
        break;
    case sssFILE:
        connection_ = OpenShare();
        break;
    // No connection is made for the other schemes, and no error is raised.
    default:
        break;
    }
}

std::unique_ptr<TServerConnection> TServerData::OpenHttp() {
    // Only gathers the data of the target; nothing is sent to the server at this point.
    auto target = std::make_unique<THttpTarget>();
    target->Ssl = FlagParam(QStringLiteral("SSL"), false);
    // The default is written into the descriptor itself and so remains there after the connection
    // is closed.
    if (ServerPorts.isEmpty())
        ServerPorts = DefaultPort(target->Ssl ? sssHTTPS : sssHTTP);
    target->UserName = UserName;
    target->Password = Passwd;
    // The first entry that resolves is used. When none does, Port is left with the -1 of the last
    // attempt.
    for (const QString& port : ServerPorts.split(QLatin1Char(';')))
        if ((target->Port = ResolvePort(port)) > 0)
            break;
    for (const QString& host : ServerNames.split(QLatin1Char(';')))
        if (!host.isEmpty()) {
            target->Host = host;
            break;
        }
    return target;
}

std::unique_ptr<TServerConnection> TServerData::OpenFtp() {
    // TLS is on by default and asks for an upgrade of a plain connection; SSL is off by default
    // and asks for TLS from the start.
    const bool tls = FlagParam(QStringLiteral("TLS"), true);
    const bool ssl = FlagParam(QStringLiteral("SSL"), false);
    if (ServerPorts.isEmpty())
        ServerPorts = DefaultPort(ssl ? sssFTPS : sssFTP);
    QList<int> tried;
    // Each port is tried on all the servers before the next port: "990;21" with "srv1;srv2" tries
    // 990 on srv1 and srv2, then 21 on both. The first login that succeeds ends the search.
    for (const QString& port : ServerPorts.split(QLatin1Char(';'))) {
        const int number = ResolvePort(port);
        // Two entries for the same number, such as "21" and a service name that resolves to 21,
        // are tried once; entries that do not resolve are skipped.
        if (number <= 0 || tried.contains(number))
            continue;
        tried << number;
        // Decided from the entry as written: "990", the service name ftps in any case, or the SSL
        // flag for every port.
        const bool implicitTls =
            port == QStringLiteral("990") || UpperCaseAscii(port) == QStringLiteral("FTPS") || ssl;
        for (const QString& host : ServerNames.split(QLatin1Char(';'))) {
            if (host.isEmpty())
                continue;
            auto session =
                std::make_unique<TFtpSession>(host, number, UserName, Passwd, implicitTls, tls);
            if (session->Login()) {
                Trace(tlTrace, QStringLiteral("Conectado con ") + host +
                                   QStringLiteral(" en el puerto ") + port);
                return session;
            }
            Trace(tlWarning, QStringLiteral("No se puede conectar con ") + host +
                                 QStringLiteral(" en el puerto ") + port + QStringLiteral(" (") +
                                 QString::number(session->ErrorCode()) + QStringLiteral("): ") +
                                 session->ErrorDescription());
        }
    }
    // Reached when all logins failed, and also when no port resolved or no server was named.
    throw Exception(QStringLiteral("No se puede conectar con el servidor ftp ") + ServerNames);
}

// CARPETA with the sub-folder of the current fetch.
QString TServerData::CurrentFolder() const {
    return JoinFolders(Param(QStringLiteral("CARPETA")), TmpFolder, QLatin1Char('/'));
}

// The local mount of \\host\share\rest: CarpetaMntLinux stands for the share; without it,
// the desktop's smb mount of that share.
QString TServerData::LocalShareFolder(const QString& folder) const {
    QStringList parts =
        QDir::fromNativeSeparators(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The first level is the share. It is taken off because the mount folder already stands for
    // it: "docs/in/new" with CarpetaMntLinux "/mnt/docs" gives "/mnt/docs/in/new".
    const QString share = parts.isEmpty() ? QString() : parts.takeFirst();
    QString base = CarpetaMntLinux;
    // Server and share are written in lower case here: "SRV" and "Docs" end in
    // "server=srv,share=docs".
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
               QStringLiteral("/gvfs/smb-share:server=") + FirstEntry(ServerNames).toLower() +
               QStringLiteral(",share=") + share.toLower();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return parts.isEmpty() ? base : base + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

std::unique_ptr<TServerConnection> TServerData::OpenShare() {
    auto share = std::make_unique<TShareConnection>();
    // Without a server the files are local. The connection then only marks the descriptor as
    // connected, with an empty LocalPath and no check of any folder.
    if (FirstEntry(ServerNames).isEmpty())
        return share;
    share->LocalPath = LocalShareFolder(CurrentFolder());
    Trace(tlTrace, QStringLiteral("Conectar con la carpeta compartida ") + share->LocalPath);
    // Checked now, so that an unmounted share is reported as such and not as a file that fails to
    // open.
    if (!QFileInfo(share->LocalPath).isDir())
        throw Exception(QStringLiteral("No se puede conectar con la carpeta compartida ") +
                        share->LocalPath);
    return share;
}

// --- fetching -----------------------------------------------------------------------------

bool TServerData::GetFileFromServerInt(std::unique_ptr<TStream>& OutStream, const QString& FileName,
                                       const QString& SubFolder, bool OnlyCheck) {
    Trace(tlInfo, (OnlyCheck ? QStringLiteral("GetFileFromServerInt: Comprobar existencia del "
                                              "fichero ")
                             : QStringLiteral("GetFileFromServerInt: Bajar el fichero ")) +
                      FileName + QStringLiteral("..."));
    // Remembers who opened the connection: one that was open before the call survives it for the
    // next fetch, one opened during it is closed whether the fetch succeeds or raises.
    const bool wasConnected = Connected();
    // Must be set before a fetch starts, since CurrentFolder adds it both when a share is opened
    // and when a path is built.
    TmpFolder = SubFolder;
    OutStream.reset();
    try {
        // Schemes without a fetch of their own leave this false and raise nothing.
        bool result = false;
        if (Esquema == sssHTTP || Esquema == sssHTTPS)
            result = FetchHttp(OutStream, FileName, OnlyCheck);
        else if (Esquema == sssFTP || Esquema == sssFTPS)
            result = FetchFtp(OutStream, FileName, OnlyCheck);
        else if (Esquema == sssFILE)
            result = FetchFile(OutStream, FileName, OnlyCheck);
        if (!wasConnected)
            SetConnected(false);
        return result;
    } catch (...) {
        // The caller never receives a stream from a fetch that raised.
        OutStream.reset();
        if (!wasConnected)
            SetConnected(false);
        throw;
    }
}

bool TServerData::FetchHttp(std::unique_ptr<TStream>& out, const QString& fileName,
                            bool onlyCheck) {
    const QString url = ServerDataToUrl(*this, fileName);
    Trace(tlInfo, QStringLiteral("Servidor http: ") + MaskUrlPassword(url));
    TVexInetParams request;
    request.URL = url;
    request.UserName = UserName;
    request.Password = Passwd;
    // A check asks for the headers alone and answers false on failure, whereas a failed download
    // raises.
    if (onlyCheck) {
        request.Method = QStringLiteral("HEAD");
        return GetInetResource(request);
    }
    auto body = std::make_unique<TMemoryStream>();
    // The request gets a plain pointer; body keeps the ownership and must outlive the call.
    request.ResponseBody = body.get();
    if (!GetInetResource(request))
        throw Exception(QStringLiteral("No se puede bajar el documento desde ") +
                        MaskUrlPassword(url));
    // Writing left the position at the end, and the caller is to read from the start.
    body->SetPosition(0);
    out = std::move(body);
    return true;
}

bool TServerData::FetchFtp(std::unique_ptr<TStream>& out, const QString& fileName, bool onlyCheck) {
    Trace(tlInfo, QStringLiteral("Servidor ftp: ") + ServerNames);
    // Keeps a session that is already open; otherwise logs in, and raises when no server accepts.
    SetConnected(true);
    // Esquema can change while a connection is open, so the connection may be of another kind; the
    // cast then gives null.
    auto* session = dynamic_cast<TFtpSession*>(connection_.get());
    if (!session)
        throw Exception(QStringLiteral("TServerData.GetFileFromServerInt error interno: la "
                                       "conexión no es ftp."));
    const QString folder = CurrentFolder();
    if (!folder.isEmpty()) {
        Trace(tlTrace, QStringLiteral("Cambiar a la carpeta ") + folder);
        if (!session->ChangeDir(folder)) {
            Trace(tlWarning, QStringLiteral("No se puede cambiar a la carpeta ") + folder +
                                 QStringLiteral(":\r\n") + session->FullResult());
            throw Exception(QStringLiteral("No se puede cambiar a la carpeta ") + folder +
                            QStringLiteral(" del servidor ftp ") + ServerNames);
        }
    }
    // FileSize answers -1 when the request fails or no size is reported, and an empty file has
    // size 0, so 0 counts as existing.
    if (onlyCheck)
        return session->FileSize(fileName) >= 0;
    QByteArray data;
    if (!session->Retrieve(fileName, data)) {
        Trace(tlWarning, QStringLiteral("No se puede bajar el fichero ") + fileName +
                             QStringLiteral(" de la carpeta ") + folder + QStringLiteral(":\r\n") +
                             session->FullResult());
        throw Exception(QStringLiteral("No se puede bajar el fichero ") + fileName +
                        QStringLiteral(" del servidor ftp ") + ServerNames +
                        QStringLiteral(" de la carpeta ") + folder + QLatin1Char('.'));
    }
    out = std::make_unique<TMemoryStream>(data);
    return true;
}

bool TServerData::FetchFile(std::unique_ptr<TStream>& out, const QString& fileName,
                            bool onlyCheck) {
    // For a share this raises when its folder is missing, even if only a check was asked for.
    SetConnected(true);
    const QString folder = CurrentFolder();
    QString path;
    if (FirstEntry(ServerNames).isEmpty()) {
        // A folder that already ends in "/", such as the root, gets no second one.
        path = folder.endsWith(QLatin1Char('/')) ? folder + fileName
                                                 : folder + QLatin1Char('/') + fileName;
        Trace(tlInfo, QStringLiteral("Documento local: ") + path);
    } else {
        path = LocalShareFolder(folder) + QLatin1Char('/') + fileName;
        Trace(tlInfo, QStringLiteral("Documento compartido: ") + path);
    }
    // A folder with that name does not count as the document.
    if (onlyCheck)
        return QFileInfo(path).isFile();
    try {
        out = std::make_unique<TFileStream>(path, TFileMode::fmOpenRead);
    } catch (const Exception&) {
        // Replaces the stream's own error with one that names the document; GetFileFromServerInt
        // passes it on after its clean-up.
        throw Exception(QStringLiteral("No se puede abrir el documento ") + path);
    }
    return true;
}
