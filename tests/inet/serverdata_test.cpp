/*
 * Follows a server descriptor from text to transfer: tables turn URLs into descriptors and back,
 * and the later tests use descriptors to reach files in local folders, a mounted share, and HTTP
 * and FTP servers started by the test. The fetching tests go through GetFileFromServerInt, whose
 * last argument chooses between only checking that the file is there (true) and bringing its
 * content into the stream (false). Trace captures and exception texts are compared literally,
 * including the *** that replaces a password. Several tests reuse one descriptor and one stream on
 * purpose, so the order of their calls matters.
 */
#include "base/exception.h"
#include "base/vexutils/serverdata.h"

#include "inettestsupport.h"
#include "testftpserver.h"
#include "testhttpserver.h"
#include "testpki.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// Rewinds first, so the result does not depend on where the fetch left the position.
QByteArray ReadAll(TStream& stream) {
    stream.SetPosition(0);
    return stream.ReadRemaining();
}

// A readable test name: the letters and digits of the text, after its number.
std::string TestName(size_t index, const char* text) {
    std::string name = "Case" + std::to_string(index) + "_";
    // The cast is needed because isalnum is undefined for negative char values, which UTF-8 bytes
    // can be.
    for (const char* c = text; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

} // namespace

// --- URL analysis ---------------------------------------------------------------------------

struct UrlCase {
    // The input; the other members are the expected descriptor, where an empty string means that
    // the field must be empty.
    const char* url;
    TServerScheme scheme;
    const char* servicio;
    const char* names;
    const char* ports;
    const char* user;
    const char* password;
    // The whole parameter text, so the order of its pieces is checked as well: BUSQUEDA, then
    // FICHERO, then CARPETA.
    const char* params;
};

class UrlToServerDataTable : public ::testing::TestWithParam<UrlCase> {};

TEST_P(UrlToServerDataTable, FillsTheDescriptor) {
    const UrlCase& c = GetParam();
    const std::unique_ptr<TServerData> sd = UrlToServerData(QString::fromUtf8(c.url));
    // Has to be an ASSERT, since the following lines dereference the pointer.
    ASSERT_TRUE(sd);
    EXPECT_EQ(sd->Esquema, c.scheme);
    EXPECT_EQ(sd->Servicio, QString::fromUtf8(c.servicio));
    EXPECT_EQ(sd->ServerNames, QString::fromUtf8(c.names));
    EXPECT_EQ(sd->ServerPorts, QString::fromUtf8(c.ports));
    EXPECT_EQ(sd->UserName, QString::fromUtf8(c.user));
    EXPECT_EQ(sd->Passwd, QString::fromUtf8(c.password));
    EXPECT_EQ(sd->Params(), QString::fromUtf8(c.params));
}

// The last path segment counts as a file when it has an extension: a.xml goes to FICHERO, while
// v1.2/notas stays whole in CARPETA because the dot is in an earlier segment. A missing port is
// filled with the scheme's own (80, 443, 21, 990), except for sftp and files. The first colon
// splits user from password, so juan:s3cr:et gives juan and s3cr:et. An @ after the question mark
// belongs to the query and names no user.
INSTANTIATE_TEST_SUITE_P(
    Urls, UrlToServerDataTable,
    ::testing::Values(
        UrlCase{"https://host/api/Issue/XML3", sssHTTPS, "HTTPS", "host", "443", "", "",
                "CARPETA=api/Issue/XML3"},
        UrlCase{"http://juan:s3cr:et@host:8080/docs/a.xml?x=1", sssHTTP, "HTTP", "host", "8080",
                "juan", "s3cr:et", "BUSQUEDA=x=1;FICHERO=a.xml;CARPETA=docs"},
        UrlCase{"HTTP://Host", sssHTTP, "HTTP", "Host", "80", "", "", ""},
        UrlCase{"https://h:8443?q=1", sssHTTPS, "HTTPS", "h", "8443", "", "", "BUSQUEDA=q=1"},
        UrlCase{"http://h/x?mail=a@b.c", sssHTTP, "HTTP", "h", "80", "", "",
                "BUSQUEDA=mail=a@b.c;CARPETA=x"},
        UrlCase{"ftp://anon@files/pub/", sssFTP, "FTP", "files", "21", "anon", "", "CARPETA=pub/"},
        UrlCase{"ftps://h:2121/v1.2/notas", sssFTPS, "FTPS", "h", "2121", "", "",
                "CARPETA=v1.2/notas"},
        UrlCase{"ftps://h/factura.xml", sssFTPS, "FTPS", "h", "990", "", "", "FICHERO=factura.xml"},
        UrlCase{"sftp://h/x", sssSFTP, "SFTP", "h", "", "", "", "CARPETA=x"},
        UrlCase{"\\\\srv\\share\\dir\\a.xml", sssFILE, "", "srv", "", "", "",
                "FICHERO=a.xml;CARPETA=share\\dir"},
        UrlCase{"\\\\srv", sssFILE, "", "srv", "", "", "", ""},
        UrlCase{"C:\\docs\\a.xml", sssFILE, "", "", "", "", "", "FICHERO=a.xml;CARPETA=C:\\docs"},
        UrlCase{"/home/vexor/docs/a.xml", sssFILE, "", "", "", "", "",
                "FICHERO=a.xml;CARPETA=/home/vexor/docs"},
        UrlCase{"/srv/docs", sssFILE, "", "", "", "", "", "CARPETA=/srv/docs"}),
    [](const auto& info) { return TestName(info.index, info.param.url); });

TEST(UrlToServerData, GivesNothingForWhatItCannotAnalyse) {
    // An unknown scheme, no scheme, an empty user before the @, and empty text: each gives a null
    // pointer instead of an exception.
    for (const char* url : {"gopher://host/x", "host/docs/a.xml", "http://@host/x", ""}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(UrlToServerData(QString::fromUtf8(url)));
    }
}

TEST(UrlToServerData, TracesTheDescriptorWithoutThePassword) {
    TraceCapture trace;
    ASSERT_TRUE(UrlToServerData(QStringLiteral("http://u:topsecret@h:81/d")));
    const QString text = trace.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("UrlToServerData(http://u:***@h:81/d)...")));
    EXPECT_TRUE(text.contains(QStringLiteral("Dominio/IP: h\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Puertos:    81\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Servicio:   HTTP\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Esquema:    http\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Parametros: CARPETA=d\r\n")));
    // Searches the whole trace, so the password may not slip out through the descriptor's listing
    // either.
    EXPECT_FALSE(text.contains(QStringLiteral("topsecret")));
}

// The source is first parsed into a descriptor, and the URL is then composed from it with fileName
// added, so a row checks both directions together.
struct ToUrlCase {
    const char* source;
    const char* fileName;
    const char* url;
};

class ServerDataToUrlTable : public ::testing::TestWithParam<ToUrlCase> {};

TEST_P(ServerDataToUrlTable, ComposesTheUrl) {
    const std::unique_ptr<TServerData> sd = UrlToServerData(QString::fromUtf8(GetParam().source));
    ASSERT_TRUE(sd);
    EXPECT_EQ(ServerDataToUrl(*sd, QString::fromUtf8(GetParam().fileName)),
              QString::fromUtf8(GetParam().url));
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ServerDataToUrlTable,
    ::testing::Values(ToUrlCase{"http://juan:pw@host:8080/docs/a.xml?x=1", "",
                                "http://juan:pw@host:8080/docs/a.xml?x=1"},
                      ToUrlCase{"https://host:443/api/x", "", "https://host/api/x"},
                      ToUrlCase{"http://h/docs", "\\sub\\b.xml\\", "http://h/docs/sub/b.xml"},
                      ToUrlCase{"ftp://u@h:21/", "a.txt", "ftp://u@h/a.txt"},
                      ToUrlCase{"http://h:81?a=1", "", "http://h:81?a=1"},
                      ToUrlCase{"http://h/api;v=2/doc.xml?ids=1;2", "",
                                "http://h/api;v=2/doc.xml?ids=1;2"},
                      ToUrlCase{"ftp://u@h/in;box", "a.txt", "ftp://u@h/in;box/a.txt"},
                      ToUrlCase{"http://h/p??a=1", "", "http://h/p??a=1"},
                      ToUrlCase{"ftp://:s3cret@host/dir/f.txt", "", "ftp://:s3cret@host/dir/f.txt"},
                      ToUrlCase{"ftp://u:@host/f.txt", "", "ftp://u@host/f.txt"},
                      ToUrlCase{"ftp://u:p:q@host/", "", "ftp://u:p:q@host"},
                      ToUrlCase{"\\\\srv\\share\\a.xml", "", "file://srv/share/a.xml"},
                      ToUrlCase{"C:\\docs\\a.xml", "", "file:\\C:\\docs\\a.xml"}),
    [](const auto& info) { return TestName(info.index, info.param.source); });

TEST(ServerDataToUrl, PathFormDropsUserPortAndQueryWithAWarning) {
    // With no scheme the result is a \\server\folder path, which has no place for juan, port 445
    // or the BUSQUEDA piece; they are left out and the trace says so. The slash in share/dir comes
    // out as a backslash.
    TServerData sd(QStringLiteral("DOCS"), QStringLiteral("srv"), QStringLiteral("445"), sspNone,
                   QStringLiteral("juan"), QStringLiteral("pw"),
                   QStringLiteral("CARPETA=share/dir;BUSQUEDA=x"), QString(), sssNone, QString());
    TraceCapture trace;
    EXPECT_EQ(ServerDataToUrl(sd, QStringLiteral("a.xml")),
              QStringLiteral("\\\\srv\\share\\dir\\a.xml"));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral(
        "ServerDataToUrl DOCS - se suprime el nombre de usuario y/o el puerto y/o la búsqueda.")));
}

TEST(ServerDataToUrl, TracesTheResultWithoutThePassword) {
    // Parsed before the capture starts, so the trace holds only what ServerDataToUrl writes. The
    // returned URL keeps the real password; only the trace masks it.
    const std::unique_ptr<TServerData> sd = UrlToServerData(QStringLiteral("http://u:pw42@h/d"));
    TraceCapture trace;
    EXPECT_EQ(ServerDataToUrl(*sd, QString()), QStringLiteral("http://u:pw42@h/d"));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("...ServerDataToUrl: http://u:***@h/d")));
    EXPECT_FALSE(trace.Text().contains(QStringLiteral("pw42")));
}

// --- the descriptor -------------------------------------------------------------------------

TEST(TServerData, SettersCheckTheirTables) {
    TServerData sd;
    // Lower case is accepted, and ProtStr gives the name back in upper case.
    sd.SetProtStr(QStringLiteral("udp"));
    EXPECT_EQ(sd.Protocolo, sspUDP);
    EXPECT_EQ(sd.ProtStr(), QStringLiteral("UDP"));
    sd.SetEsquemaStr(QStringLiteral("FTPS"));
    EXPECT_EQ(sd.Esquema, sssFTPS);
    try {
        sd.SetProtStr(QStringLiteral("sctp"));
        // FAIL returns from the test without throwing, so the handler below cannot swallow it; it
        // is reached only when the setter accepts the name.
        FAIL();
    } catch (const Exception& e) {
        // The message carries the name in upper case for protocols, and in lower case for schemes
        // further down, whatever case was passed in.
        EXPECT_EQ(e.Message(), QStringLiteral("El protocolo 'SCTP' no está implementado."));
    }
    try {
        sd.SetEsquemaStr(QStringLiteral("Gopher"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El esquema 'gopher' no está implementado."));
    }
}

TEST(TServerData, ParamsKeepEveryPieceAndClearEmptiesAll) {
    TServerData sd;
    // The two semicolons enclose an empty piece that counts: CARPETA=a, nothing, TLS=no makes
    // three. Dropping it would shift the index of the pieces after it.
    sd.SetParams(QStringLiteral("CARPETA=a;;TLS=no"));
    ASSERT_EQ(sd.ParamArr().Count(), 3);
    EXPECT_EQ(sd.ParamArr().Strings(1), QString());
    // Lookup by name ignores case.
    EXPECT_EQ(sd.Param(QStringLiteral("carpeta")), QStringLiteral("a"));
    sd.ServerNames = QStringLiteral("h");
    sd.Clear();
    EXPECT_EQ(sd.ParamArr().Count(), 0);
    EXPECT_TRUE(sd.ServerNames.isEmpty());
    EXPECT_EQ(sd.Esquema, sssNone);
}

// Both lists have an unusable first entry, an empty host and a port that is not a number. They are
// skipped independently, which pairs web1 with 8443.
TEST(TServerData, HttpConnectionTakesFirstUsableHostAndPort) {
    TServerData sd(QString(), QStringLiteral(";web1;web2"), QStringLiteral("x-not-a-port;8443"),
                   sspTCP, QStringLiteral("u"), QStringLiteral("p"), QString(), QString(), sssHTTPS,
                   QString());
    sd.SetConnected(true);
    const auto* target = dynamic_cast<const THttpTarget*>(sd.Connection());
    // The cast gives null when the connection is of another type, so this guards the reads below.
    ASSERT_TRUE(target);
    EXPECT_EQ(target->Host, QStringLiteral("web1"));
    EXPECT_EQ(target->Port, 8443);
    EXPECT_EQ(target->UserName, QStringLiteral("u"));

    // The ssl parameter turns a plain http descriptor into a TLS one: with no port given,
    // connecting writes 443 back into ServerPorts.
    TServerData ssl(QString(), QStringLiteral("h"), QString(), sspTCP, QString(), QString(),
                    QStringLiteral("ssl=Yes"), QString(), sssHTTP, QString());
    ssl.SetConnected(true);
    EXPECT_EQ(ssl.ServerPorts, QStringLiteral("443"));
    EXPECT_TRUE(dynamic_cast<const THttpTarget*>(ssl.Connection())->Ssl);
    ssl.SetConnected(false);
    EXPECT_FALSE(ssl.Connected());
}

TEST(TServerData, SftpAndUnknownSchemesNeverConnect) {
    TServerData sd;
    sd.Esquema = sssSFTP;
    // Connecting over sftp neither raises nor connects, and the fetch below answers false even
    // though it is not a mere check.
    sd.SetConnected(true);
    EXPECT_FALSE(sd.Connected());
    std::unique_ptr<TStream> out;
    EXPECT_FALSE(sd.GetFileFromServerInt(out, QStringLiteral("a"), QString(), false));
}

// --- fetching local and shared files -------------------------------------------------------

TEST(GetFileFromServerInt, LocalFolderChecksAndOpensTheFile) {
    QTemporaryDir dir;
    WriteFile(dir.filePath(QStringLiteral("sub/a.xml")), "<a/>");
    // The file x.xml is never created. It only ends the path with a file name, so that the
    // temporary folder becomes the descriptor's folder; the name passed to each call is the one
    // looked up.
    const std::unique_ptr<TServerData> sd = UrlToServerData(dir.path() + QStringLiteral("/x.xml"));
    ASSERT_TRUE(sd);
    std::unique_ptr<TStream> out;
    TraceCapture trace;
    EXPECT_TRUE(
        sd->GetFileFromServerInt(out, QStringLiteral("a.xml"), QStringLiteral("sub"), true));
    // A check must not open the file, so the stream stays null after a successful one.
    EXPECT_FALSE(out);
    // A missing file is a plain false when checking, but the same file raises when it is to be
    // fetched, as shown below.
    EXPECT_FALSE(
        sd->GetFileFromServerInt(out, QStringLiteral("b.xml"), QStringLiteral("sub"), true));
    EXPECT_TRUE(
        sd->GetFileFromServerInt(out, QStringLiteral("a.xml"), QStringLiteral("sub"), false));
    ASSERT_TRUE(out);
    EXPECT_EQ(ReadAll(*out), QByteArray("<a/>"));
    EXPECT_FALSE(sd->Connected());
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("Documento local: ") + dir.path() +
                                      QStringLiteral("/sub/a.xml")));
    try {
        sd->GetFileFromServerInt(out, QStringLiteral("b.xml"), QStringLiteral("sub"), false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se puede abrir el documento ") + dir.path() +
                                   QStringLiteral("/sub/b.xml"));
    }
    // The stream still held a.xml from the earlier fetch, so this shows that a failed fetch
    // empties it and leaves no stale content.
    EXPECT_FALSE(out);
}

TEST(GetFileFromServerInt, SharedFolderIsReadThroughItsMount) {
    QTemporaryDir mount;
    WriteFile(mount.filePath(QStringLiteral("docs/2026/a.xml")), "shared");
    // The first part of CARPETA is the share's name, and the mount path takes its place:
    // facturas\docs with subfolder 2026 is read from docs/2026 under the mount.
    TServerData sd(QString(), QStringLiteral("fileserver"), QString(), sspNone, QString(),
                   QString(), QStringLiteral("CARPETA=facturas\\docs"), QString(), sssFILE,
                   mount.path());
    std::unique_ptr<TStream> out;
    EXPECT_TRUE(
        sd.GetFileFromServerInt(out, QStringLiteral("a.xml"), QStringLiteral("2026"), false));
    EXPECT_EQ(ReadAll(*out), QByteArray("shared"));

    // An unreachable share raises even for a check, unlike a missing file, so callers can tell
    // "not there" from "cannot look".
    sd.CarpetaMntLinux = mount.filePath(QStringLiteral("missing"));
    try {
        sd.GetFileFromServerInt(out, QStringLiteral("a.xml"), QString(), true);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se puede conectar con la carpeta compartida ") +
                                   mount.filePath(QStringLiteral("missing/docs")));
    }
    EXPECT_FALSE(sd.Connected());
}

// --- fetching over HTTP and FTP ------------------------------------------------------------

TEST(GetFileFromServerInt, HttpFetchesWithGetAndChecksWithHead) {
    TestHttpServer server;
    server.SetResponse("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n<a/>");
    // The test server's URL carries no credentials, so they are spliced in after the scheme.
    const std::unique_ptr<TServerData> sd =
        UrlToServerData(server.Url(QStringLiteral("/docs"))
                            .replace(QStringLiteral("://"), QStringLiteral("://juan:clave@")));
    ASSERT_TRUE(sd);
    std::unique_ptr<TStream> out;
    EXPECT_TRUE(sd->GetFileFromServerInt(out, QStringLiteral("a.xml"), QString(), false));
    EXPECT_EQ(ReadAll(*out), QByteArray("<a/>"));
    EXPECT_TRUE(server.LastRequest().startsWith("GET /docs/a.xml HTTP/1.1\r\n"));
    // The server never asks for authentication, it just answers 200, so the credentials must be
    // sent unprompted.
    EXPECT_TRUE(server.LastRequest().contains("\r\nAuthorization: Basic " +
                                              QByteArray("juan:clave").toBase64() + "\r\n"));

    // A reply to HEAD announces the length but carries no body; a client that waited for those
    // four bytes would not finish normally.
    server.SetResponse("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n");
    EXPECT_TRUE(sd->GetFileFromServerInt(out, QStringLiteral("a.xml"), QString(), true));
    EXPECT_TRUE(server.LastRequest().startsWith("HEAD /docs/a.xml HTTP/1.1\r\n"));

    // The same 404 is false for the check and an exception for the fetch, whose message shows the
    // full URL with the password masked.
    server.SetResponse("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    EXPECT_FALSE(sd->GetFileFromServerInt(out, QStringLiteral("b.xml"), QString(), true));
    try {
        sd->GetFileFromServerInt(out, QStringLiteral("b.xml"), QString(), false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se puede bajar el documento desde http://juan:"
                                              "***@127.0.0.1:%1/docs/b.xml")
                                   .arg(server.Port()));
    }
    EXPECT_FALSE(out);
}

// Starts an FTP server over a temporary folder for every test. SetUp asks pki() for the server's
// identity, and a derived fixture that returns one gets a TLS server without repeating the setup.
class FtpFetch : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(dir_.filePath(QStringLiteral("root/docs/a.xml")), "<ftp/>");
        server_ = std::make_unique<TestFtpServer>(dir_.filePath(QStringLiteral("root")),
                                                  QStringLiteral("vexor"), QStringLiteral("clave"),
                                                  pki());
        // A fatal failure here keeps the test body from running against port 0.
        ASSERT_TRUE(server_->Started());
    }
    // Called from SetUp and not from a constructor, so the override is in effect and the derived
    // fixture's members already exist.
    virtual const TestPki* pki() { return nullptr; }
    // The folder docs has no extension, so it is taken as CARPETA and each call supplies the file
    // name.
    std::unique_ptr<TServerData> Descriptor(const QString& password = QStringLiteral("clave")) {
        return UrlToServerData(
            QStringLiteral("ftp://vexor:%1@127.0.0.1:%2/docs").arg(password).arg(server_->Port()));
    }

    // Declared before the server so that it is destroyed after it: the process is stopped before
    // its folder is removed.
    QTemporaryDir dir_;
    std::unique_ptr<TestFtpServer> server_;
};

TEST_F(FtpFetch, ChecksAndFetchesAFileOfTheFolder) {
    const std::unique_ptr<TServerData> sd = Descriptor();
    std::unique_ptr<TStream> out;
    TraceCapture trace;
    EXPECT_TRUE(sd->GetFileFromServerInt(out, QStringLiteral("a.xml"), QString(), true));
    EXPECT_FALSE(sd->GetFileFromServerInt(out, QStringLiteral("b.xml"), QString(), true));
    EXPECT_TRUE(sd->GetFileFromServerInt(out, QStringLiteral("a.xml"), QString(), false));
    EXPECT_EQ(ReadAll(*out), QByteArray("<ftp/>"));
    // The connection is closed again after each fetch, so the three calls above do not depend on
    // one another.
    EXPECT_FALSE(sd->Connected());
    EXPECT_TRUE(trace.Text().contains(
        QStringLiteral("Conectado con 127.0.0.1 en el puerto %1").arg(server_->Port())));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("Cambiar a la carpeta docs")));
}

TEST_F(FtpFetch, MissingFolderOrFileRaisesWithTheServersReplyTraced) {
    const std::unique_ptr<TServerData> sd = Descriptor();
    std::unique_ptr<TStream> out;
    TraceCapture trace;
    try {
        sd->GetFileFromServerInt(out, QStringLiteral("a.xml"), QStringLiteral("nodir"), false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("No se puede cambiar a la carpeta docs/nodir del servidor ftp "
                                 "127.0.0.1"));
    }
    // The server's own reply, starting with code 550, goes to the trace only; the exception names
    // just the folder and the server.
    EXPECT_TRUE(trace.Text().contains(
        QStringLiteral("No se puede cambiar a la carpeta docs/nodir:\r\n550")));
    try {
        sd->GetFileFromServerInt(out, QStringLiteral("b.xml"), QString(), false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se puede bajar el fichero b.xml del servidor ftp "
                                              "127.0.0.1 de la carpeta docs."));
    }
    EXPECT_FALSE(out);
}

TEST_F(FtpFetch, RefusedLoginTriesEveryPortAndRaises) {
    const std::unique_ptr<TServerData> sd = Descriptor(QStringLiteral("wrong"));
    // Lists the real port twice and then port 1, where no server is expected.
    sd->ServerPorts = QStringLiteral("%1;%1;1").arg(server_->Port());
    std::unique_ptr<TStream> out;
    TraceCapture trace;
    EXPECT_THROW(sd->GetFileFromServerInt(out, QStringLiteral("a.xml"), QString(), false),
                 Exception);
    EXPECT_FALSE(sd->Connected());
    const QString text = trace.Text();
    // The repeated port may appear only once, so duplicates in the list are not tried again. After
    // the refused login the search still goes on to port 1, where 7 is libcurl's code for a failed
    // connection.
    EXPECT_EQ(text.count(QStringLiteral("No se puede conectar con 127.0.0.1 en el puerto %1 (")
                             .arg(server_->Port())),
              1);
    EXPECT_TRUE(
        text.contains(QStringLiteral("No se puede conectar con 127.0.0.1 en el puerto 1 (7)")));
}

// Runs the same server with TLS required, and gives the test a certificate store of its own that
// does not yet hold the server's authority.
class FtpsFetch : public FtpFetch {
protected:
    const TestPki* pki() override { return &pki_; }
    TestPki pki_ = TestPki::Create();
    CertStoreScope store_;
};

// Checks work on the control connection alone (the test server cannot take libcurl's TLS data
// connections), which is where the upgrade and the verification happen.
TEST_F(FtpsFetch, UpgradesToTlsAndVerifiesTheServer) {
    const std::unique_ptr<TServerData> sd = Descriptor();
    std::unique_ptr<TStream> out;
    // A failed verification raises even in check mode, as it says nothing about whether the file
    // exists.
    EXPECT_THROW(sd->GetFileFromServerInt(out, QStringLiteral("a.xml"), QString(), true),
                 Exception); // the server's authority is not trusted yet
    // Adding the authority is the only change between the two calls, so it alone makes the second
    // succeed. The descriptor is the same, which shows that the store is not read just once.
    WriteFile(store_.Folder(QStringLiteral("ROOT")) + QStringLiteral("/ca.pem"), pki_.caPem);
    EXPECT_TRUE(sd->GetFileFromServerInt(out, QStringLiteral("a.xml"), QString(), true));
    EXPECT_FALSE(sd->GetFileFromServerInt(out, QStringLiteral("b.xml"), QString(), true));
    // The parameter is appended to the existing ones so that CARPETA is kept.
    sd->SetParams(sd->Params() + QStringLiteral(";TLS=N"));
    EXPECT_THROW(sd->GetFileFromServerInt(out, QStringLiteral("a.xml"), QString(), true),
                 Exception); // the server demands TLS
}
