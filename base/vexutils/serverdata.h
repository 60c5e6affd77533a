#pragma once

#include "base/streams.h"
#include "base/stringlist.h"

#include <QString>

#include <memory>

// Where a resource lives: scheme, hosts and ports, credentials and named parameters
// (CARPETA folder, FICHERO file, BUSQUEDA query, TLS, SSL), built from a URL or a path and
// turned back into one. A descriptor can open a connection of its own kind and fetch one
// document. A descriptor and its connection belong to one thread at a time.

enum TServerProtocol { sspNone, sspTCP, sspUDP };
enum TServerScheme { sssNone, sssHTTP, sssHTTPS, sssFTP, sssFTPS, sssSFTP, sssFILE };

// The open connection of a descriptor.
class TServerConnection {
public:
    virtual ~TServerConnection() = default;
};

// An HTTP(S) target; nothing is contacted until a request is made.
struct THttpTarget : TServerConnection {
    QString Host;
    int Port = 0;
    QString UserName;
    QString Password;
    bool Ssl = false;
};

// A shared folder reached through its local mount.
struct TShareConnection : TServerConnection {
    QString LocalPath;
};

class TServerData {
public:
    TServerData();
    TServerData(const QString& Codigo, const QString& ServerNames, const QString& ServerPorts,
                TServerProtocol Protocolo, const QString& UserName, const QString& Passwd,
                const QString& Params, const QString& Servicio, TServerScheme Esquema,
                const QString& CarpetaMntLinux);
    ~TServerData();
    TServerData(const TServerData&) = delete;
    TServerData& operator=(const TServerData&) = delete;

    QString Codigo;
    QString ServerNames; // separated by ";"
    QString ServerPorts; // numbers or service names, separated by ";"
    TServerProtocol Protocolo = sspNone;
    QString UserName;
    QString Passwd;
    QString Servicio; // the URL's scheme as written, upper case
    TServerScheme Esquema = sssNone;
    // Where the share named by the first part of CARPETA is mounted here; when empty, the
    // desktop's own smb mount is used.
    QString CarpetaMntLinux;
    QString TmpFolder; // sub-folder of the current fetch

    QString ProtStr() const;
    void SetProtStr(const QString& value); // raises for a name not in the table
    QString EsquemaStr() const;
    void SetEsquemaStr(const QString& value); // raises for a name not in the table
    const QString& Params() const { return params_; }
    void SetParams(const QString& value); // rebuilds ParamArr: one line per ";" piece
    // Params from its pieces, one line each, kept whole even when a value holds ";" (a
    // URL's path or query); Params is then their text joined by ";".
    void SetParamList(const QStringList& pieces);
    const TStringList& ParamArr() const { return *paramArr_; }
    QString Param(const QString& name) const { return paramArr_->Values(name); }

    TServerConnection* Connection() const { return connection_.get(); }
    bool Connected() const { return connection_ != nullptr; }
    // Opens or closes the connection of the descriptor's kind; a failure raises and leaves
    // the descriptor unconnected.
    void SetConnected(bool value);

    void Clear();

    // Tests for (OnlyCheck) or fetches FileName in the descriptor's folder and SubFolder.
    // A fetched document arrives in OutStream (a memory stream, or the local file opened
    // for reading); on an error OutStream is empty and the error raises.
    bool GetFileFromServerInt(std::unique_ptr<TStream>& OutStream, const QString& FileName,
                              const QString& SubFolder, bool OnlyCheck);

private:
    std::unique_ptr<TServerConnection> OpenHttp();
    std::unique_ptr<TServerConnection> OpenFtp();
    std::unique_ptr<TServerConnection> OpenShare();
    bool FlagParam(const QString& name, bool fallback) const;
    QString CurrentFolder() const;
    QString LocalShareFolder(const QString& folder) const;
    bool FetchHttp(std::unique_ptr<TStream>& out, const QString& fileName, bool onlyCheck);
    bool FetchFtp(std::unique_ptr<TStream>& out, const QString& fileName, bool onlyCheck);
    bool FetchFile(std::unique_ptr<TStream>& out, const QString& fileName, bool onlyCheck);

    QString params_;
    std::unique_ptr<TStringList> paramArr_;
    std::unique_ptr<TServerConnection> connection_;
};

// A new descriptor for a URL or a path, or null when it cannot be analysed (a scheme not in
// the table, text that is neither URL nor path, an empty user before "@"). Never raises.
std::unique_ptr<TServerData> UrlToServerData(const QString& Url);
// The descriptor's URL (or path) for FileName.
QString ServerDataToUrl(const TServerData& ServerData, const QString& FileName);

// The URL with the password of its user part replaced by "***", for traces and messages.
QString MaskUrlPassword(const QString& Url);
// The default port of a scheme ("80", "443", "21", "990"), empty for the others.
QString DefaultPort(TServerScheme scheme);
// A port number or a service name as a port number; -1 when it is neither.
int ResolvePort(const QString& port);
