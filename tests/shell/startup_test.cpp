/*
 * Runs the start-up of TInitAppBase in a throwaway folder tree and checks the key, folders,
 * options files, trace and error texts that come out. A test writes XML files with the fixture's
 * helpers, may queue hook answers in guion_, and calls Start, which passes an environment pointing
 * into that tree to TInitAppBase::Crear. The hooks already run during that call and reach the
 * script through a static pointer, so answers must be queued before Start. Results are then read
 * from the getters, from the files on disk and from the recorded calls.
 */
#include "base/trace.h"
#include "shell/unitinitappbase.h"
#include "shell/vexoption.h"
#include "tests/support/errors.h"
#include "tests/support/lockservice_at.h"
#include "tests/support/lockservice_peer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What a scripted start-up answers and what it was asked.
struct Guion {
    QStringList Claves; // answers of the key hook, in turn; none left: the default
    // answers of the credentials hook, in turn; none left: the default
    QList<std::function<bool(QString&, QString&, QString&, QString&)>> Aperturas;
    // Hook calls in the order made, with the arguments as received. The list grows over several
    // starts in one test until the test clears it.
    QStringList Llamadas;
    QStringList Errores;
};

// A start-up whose hooks follow the script of the running test.
class TInitAppGuion : public TInitAppBase {
public:
    // Static because the hooks run while Crear is still working, before a test holds the object.
    // The hooks use it without a null check, so it must point to a living Guion during a start.
    static inline Guion* Actual = nullptr;

    QString GetClaveInstalacion() override {
        // Recorded before the answer is chosen, so a call that falls back to the base class counts
        // too.
        Actual->Llamadas << QStringLiteral("GetClaveInstalacion");
        return Actual->Claves.isEmpty() ? TInitAppBase::GetClaveInstalacion()
                                        : Actual->Claves.takeFirst();
    }
    bool AbrirBaseDeDatos(QString& Conexion, QString& Usuario, QString& Grupo, QString& Contrasena,
                          bool Forzar) override {
        // Grupo and Contrasena are left out of the record. The call with all three values replaces
        // the markers in one pass, so a percent sign inside a path is not taken for another
        // marker. An empty user without force reads "AbrirBaseDeDatos(path, , )".
        Actual->Llamadas << QStringLiteral("AbrirBaseDeDatos(%1, %2, %3)")
                                .arg(Conexion, Usuario, QString(Forzar ? "forzar" : ""));
        if (Actual->Aperturas.isEmpty())
            return TInitAppBase::AbrirBaseDeDatos(Conexion, Usuario, Grupo, Contrasena, Forzar);
        // The answer gets the caller's own references, so a lambda can change the credentials as a
        // user would in a dialog. It leaves the queue before it runs, so it serves one call.
        return Actual->Aperturas.takeFirst()(Conexion, Usuario, Grupo, Contrasena);
    }
    void MostrarError(const QString& Texto) override { Actual->Errores << Texto; }
};

const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Entries are separated by semicolons and their fields by bars: key, connection, then a text.
// Choosing EMP2 therefore gives the connection /datos/qdzemp2.fdb.
const QString kLista = QStringLiteral("EMP1|/datos/qdzemp1.fdb|Uno;EMP2|/datos/qdzemp2.fdb|Dos");

// Every folder of a start under a temporary folder: the program in prog/, the
// configuration roots in home/.config and etc/xdg, the current folder cwd/.
class StartUp : public ::testing::Test {
protected:
    StartUp() : closed_(ClosedPort(), 500) {
        TInitAppGuion::Actual = &guion_;
        QDir root(dir_.path());
        // home/.config is left out on purpose: the start-up has to create it, and the first test
        // checks the permissions it gets.
        for (const char* sub : {"prog", "home", "etc/xdg", "cwd"})
            root.mkpath(QLatin1String(sub));
        Write("prog/vexorkuz", "program");
    }
    ~StartUp() override {
        TInitAppGuion::Actual = nullptr;
        // The trace is set through a free function and not through the started object, so it is
        // switched off here. The destructor body runs before the members are destroyed, so dir_
        // still exists at this point.
        ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    }

    QString Path(const QString& relative) const { return dir_.filePath(relative); }
    // The user's folder of the program, with the key when one is given.
    QString Usr(const QString& rest = {}) const {
        // Plain concatenation: Usr("INS/") keeps the final slash that the folder getters return,
        // while Usr("INS") names the same folder without it.
        return Path(QStringLiteral("home/.config/vexorkuz/")) + rest;
    }
    // Creates missing parent folders and replaces an existing file, so a test can write the base
    // file again for each case. It returns void because ASSERT_TRUE needs that; a failed open ends
    // this helper, not the calling test. The file is closed on return, before a start reads it.
    void Write(const QString& relative, const QByteArray& content) const {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // The body goes in as raw XML inside the root element, so callers must write special
    // characters as XML references themselves.
    void WriteConfig(const QString& relative, const QByteArray& body) const {
        Write(relative, kDeclaration + "<CONFIG>" + body + "</CONFIG>\n");
    }
    // A missing file gives a marker text, which tells it apart from an empty file in a failed
    // comparison.
    QByteArray Read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // The base file of the all-users folder.
    void WriteBase(const QByteArray& body) const {
        WriteConfig(QStringLiteral("etc/xdg/vexorkuz/vexorkuz.xml"), body);
    }
    // One complete element, so that tests can append further elements such as BASE_DE_DATOS to it.
    QByteArray Lista() const { return "<INSTALACION Instalaciones=\"" + kLista.toUtf8() + "\"/>"; }

    StartEnvironment Env(const QStringList& args) const {
        StartEnvironment env;
        env.ProgramFile = Path(QStringLiteral("prog/vexorkuz"));
        env.Arguments = args;
        // The command line begins with the program file, while Arguments does not hold it. The
        // arguments {"-c", "EMP1"} give the program's path followed by " -c EMP1", without
        // quoting.
        env.CommandLine = (QStringList{env.ProgramFile} + args).join(QLatin1Char(' '));
        env.UserConfigRoot = Path(QStringLiteral("home/.config"));
        env.SystemConfigRoot = Path(QStringLiteral("etc/xdg"));
        env.ProfileFolder = Path(QStringLiteral("home"));
        env.CurrentFolder = Path(QStringLiteral("cwd"));
        return env;
    }
    // The caller owns the result. In Start(...)->ClaveInstalacion() the object dies at the end of
    // the statement, and destroying it can write files, because modified options are saved then.
    std::unique_ptr<TInitAppGuion> Start(const QStringList& args = {},
                                         bool enCarpetaPrograma = false) const {
        return std::unique_ptr<TInitAppGuion>(TInitAppBase::Crear<TInitAppGuion>(
            QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOpt::staticMetaObject,
            &TVexAppOpt::staticMetaObject, false, enCarpetaPrograma, Env(args)));
    }
    // A start that succeeds is destroyed at once inside the lambda, so only the text remains.
    QString StartError(const QStringList& args = {}) const {
        return ErrorOf([&] { Start(args); });
    }

    // Declared first and therefore destroyed last: the folder outlives the other members.
    QTemporaryDir dir_;
    LockServiceAt closed_;
    Guion guion_;
};

// Qt also reports what the current user may do as separate User flags. The mask drops those, so a
// folder with owner rights alone compares equal to the three Owner flags.
QFile::Permissions Mode(const QString& path) {
    return QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

// The script is empty, so both hooks use the base class. The key becomes INS, and the database is
// empresa.fdb in the user's folder itself, one level above INS/.
TEST_F(StartUp, WithoutArgumentsOrBaseFileTheDefaultInstallationIsMade) {
    auto app = Start();
    EXPECT_EQ(app->NombreApp(), "VexorKuz");
    EXPECT_EQ(app->CarpetaPrograma(), Path("prog/"));
    EXPECT_EQ(app->NombrePrograma(), "vexorkuz");
    EXPECT_EQ(app->LineaComando(), Path("prog/vexorkuz"));
    // No base file exists here, yet the getter still gives a name: the one beside the program.
    EXPECT_EQ(app->IniFileNameIni(), Path("prog/vexorkuz.xml"));
    EXPECT_EQ(app->CarpetaInstal(), "");
    EXPECT_EQ(app->CarpetaConfigSys(), Path("etc/xdg/vexorkuz/"));
    EXPECT_EQ(app->CarpetaConfigUsrOld(), Usr());
    EXPECT_EQ(app->CarpetaConfigUsr(), Usr("INS/"));
    EXPECT_EQ(app->ClaveInstalacion(), "INS");
    EXPECT_EQ(app->IniFileName(), Usr("INS/vexorkuz.xml"));
    EXPECT_EQ(app->TraceFileName(), Usr("INS/vexorkuz.log"));
    EXPECT_EQ(guion_.Llamadas, QStringList({"GetClaveInstalacion",
                                            "AbrirBaseDeDatos(" + Usr("empresa.fdb") + ", , )"}));
    EXPECT_FALSE(app->DBConnected());

    const QByteArray saved = Read(app->IniFileName());
    EXPECT_TRUE(saved.contains("ClaveInstalacion=\"INS\"")) << saved.constData();
    EXPECT_TRUE(saved.contains("Conexion=\"" + Usr("empresa.fdb").toUtf8() + "\""));
    EXPECT_TRUE(
        saved.contains("Instalaciones=\"INS|" + Usr("empresa.fdb").toUtf8() + "|Empresa\""));
    const auto privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    EXPECT_EQ(Mode(Path("home/.config")), privateFolder);
    EXPECT_EQ(Mode(Usr()), privateFolder);
    EXPECT_EQ(Mode(Usr("INS")), privateFolder);
    EXPECT_EQ(Mode(app->IniFileName()), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(StartUp, TracesTheValuesInOrderAtTheEnd) {
    // The folder is written without a final slash and expected with one in the trace. The file
    // lists no installations, so the argument EMP1 is not accepted and the folders below are those
    // of INS.
    WriteBase("<INSTALACION CarpetaFicheros=\"/srv/vexorkuz\"/>");
    auto app = Start({"-c", "EMP1"});
    const QString trace = QString::fromUtf8(Read(app->TraceFileName()));
    const QStringList labels = {"NombreApp: VexorKuz",
                                "AppVersion: ",
                                "CarpetaPrograma: ",
                                "NombrePrograma: vexorkuz",
                                "CarpetaInstal: /srv/vexorkuz/",
                                "CarpetaActual: " + Path("cwd/"),
                                "CarpetaPersonal: " + Path("home"),
                                "CarpetaConfigSys: ",
                                "CarpetaConfigUsr: " + Usr("INS/"),
                                "CarpetaInstal: /srv/vexorkuz/",
                                "TraceFileName: ",
                                "XMLFileNameIni: " + Path("etc/xdg/vexorkuz/vexorkuz.xml"),
                                "XMLFileName: " + Usr("INS/vexorkuz.xml"),
                                "VXKFileName: "};
    qsizetype at = trace.indexOf(Path("prog/vexorkuz") + " -c EMP1");
    ASSERT_GE(at, 0) << "the raw command line";
    for (const QString& label : labels) {
        // Each search begins one character after the previous match, which enforces the order and
        // makes the repeated CarpetaInstal label need two occurrences. The ASSERT below matters:
        // after a -1 the next search would begin again at 0 and could accept a label out of order.
        at = trace.indexOf(label, at + 1);
        ASSERT_GE(at, 0) << label.toStdString();
    }
    EXPECT_EQ(app->LineaComando(), Path("prog/vexorkuz") + " -c EMP1");
}

TEST_F(StartUp, CommandLineKeyChosenOnlyWhenListed) {
    WriteBase(Lista());
    EXPECT_EQ(Start({"-c", "EMP2"})->ClaveInstalacion(), "EMP2");
    EXPECT_TRUE(guion_.Llamadas.filter("GetClaveInstalacion").isEmpty());
    guion_.Claves = QStringList{"EMP1"};
    auto app = Start({"-c", "EMPX"});
    EXPECT_EQ(app->ClaveInstalacion(), "EMP1");
    // The calls of both starts are in the same list. One entry means that EMP2, which is listed,
    // asked nothing and that EMPX, which is not, asked once.
    EXPECT_EQ(guion_.Llamadas.filter("GetClaveInstalacion").size(), 1);
    EXPECT_EQ(app->CarpetaConfigUsr(), Usr("EMP1/"));
}

// The extension is recognised in capitals too, and the file name keeps its case when it is reused
// in the installation's folder.
TEST_F(StartUp, XmlArgumentIsTheBaseFileAndNamesTheInstallationsFile) {
    WriteConfig("cfg/Otro.XML", Lista());
    auto app = Start({Path("cfg/Otro.XML"), "-c", "EMP1"});
    EXPECT_EQ(app->IniFileNameIni(), Path("cfg/Otro.XML"));
    EXPECT_EQ(app->IniFileName(), Usr("EMP1/Otro.XML"));
    EXPECT_TRUE(QFileInfo::exists(Usr("EMP1/Otro.XML")));
    // A base file without CarpetaFicheros gives a lone slash here, unlike the empty text of a
    // start without a base file.
    EXPECT_EQ(app->CarpetaInstal(), "/");
}

// With -t, tracing begins in the user's folder before the key is known, and the file then moves
// into the folder of EMP1. Logs of earlier runs in both places are kept as .old0, and the
// positions below show that lines from before the move are still in the moved file.
TEST_F(StartUp, EarlyTraceContinuesInTheInstallationsTraceFile) {
    WriteBase(Lista());
    Write("home/.config/vexorkuz/vexorkuz.log", "earlier run\n");
    Write("home/.config/vexorkuz/EMP1/vexorkuz.log", "earlier installation run\n");
    auto app = Start({"-t", "-c", "EMP1"});
    EXPECT_EQ(Read(Usr("vexorkuz.log.old0")), "earlier run\n");
    EXPECT_EQ(Read(Usr("EMP1/vexorkuz.log.old0")), "earlier installation run\n");
    EXPECT_FALSE(QFileInfo::exists(Usr("vexorkuz.log")));
    const QString trace = QString::fromUtf8(Read(Usr("EMP1/vexorkuz.log")));
    const qsizetype early = trace.indexOf("Leer fichero de configuración \"" +
                                          Path("etc/xdg/vexorkuz/vexorkuz.xml") + "\".");
    const qsizetype renamed = trace.indexOf("File renamed from \"" + Usr("vexorkuz.log") +
                                            "\" to \"" + Usr("EMP1/vexorkuz.log") + "\".");
    const qsizetype last = trace.indexOf("VXKFileName: ");
    EXPECT_GE(early, 0);
    EXPECT_GT(renamed, early);
    EXPECT_GT(last, renamed);
}

// The option -o writes a second file with the suffix _patron that also holds keys the base file
// does not set, such as MaxRegistros. GuardarTodo must be off again afterwards, or the
// installation's own file would receive them as well.
TEST_F(StartUp, PatternCopyHoldsEveryKey) {
    WriteBase(Lista());
    auto app = Start({"-o", "-c", "EMP1"});
    const QByteArray pattern = Read(Usr("EMP1/vexorkuz_patron.xml"));
    for (const char* key : {"MaxRegistros=", "EulaAceptada=\"No\"", "Puerto=", "Formulario=",
                            "NivelDebug=\"ignore\"", "ClaveInstalacion=\"EMP1\""})
        EXPECT_TRUE(pattern.contains(key)) << key << "\n" << pattern.constData();
    EXPECT_FALSE(app->PrgOpt()->GuardarTodo);
    EXPECT_FALSE(Read(app->IniFileName()).contains("MaxRegistros="));
}

TEST_F(StartUp, LastArgumentOptionsFileLoadsLastAndIsSavedInto) {
    WriteBase(Lista());
    WriteConfig("cwd/x.vkx", "<INTERFAZ Entorno=\"desde vkx\"/>");
    auto app = Start({"-c", "EMP1", "x.vkx"});
    // The relative name is resolved against CurrentFolder of the environment, which is cwd/ here.
    EXPECT_EQ(app->VXKFileName(), Path("cwd/x.vkx"));
    EXPECT_EQ(app->PrgOpt()->Interfaz->Entorno, "desde vkx");
    app->PrgOpt()->EMail->From = QStringLiteral("ana@example.com");
    app->PrgOpt()->SetModificado(true);
    // Copied now because the object is gone after reset, and it is the destruction that saves the
    // modified options to both files.
    const QString installation = app->IniFileName();
    app.reset();
    EXPECT_TRUE(Read(Path("cwd/x.vkx")).contains("From=\"ana@example.com\""));
    EXPECT_TRUE(Read(installation).contains("From=\"ana@example.com\""));

    Write("cwd/x.txt", "text");
    EXPECT_EQ(StartError({"-c", "EMP1", "x.txt"}),
              "La extensión del fichero de opciones " + Path("cwd/x.txt") + " está desconocida.");
}

// Without a list of installations the key comes from the database's file name: QDZEMP1.FDB gives
// EMP1, and empresa.fdb, which lacks that prefix, gives INS. The connection itself stays as
// written, with host and capitals.
TEST_F(StartUp, OlderBaseFileWithOneDatabase) {
    const struct {
        QByteArray conexion;
        QString clave;
    } cases[] = {{"127.0.0.1:/data/QDZEMP1.FDB", "EMP1"}, {"127.0.0.1:/data/empresa.fdb", "INS"}};
    for (const auto& c : cases) {
        WriteBase("<BASE_DE_DATOS Conexion=\"" + c.conexion + "\"/>");
        auto app = Start();
        EXPECT_EQ(app->ClaveInstalacion(), c.clave);
        EXPECT_EQ(app->CarpetaConfigUsr(), Usr(c.clave + "/"));
        EXPECT_EQ(app->PrgOpt()->BaseDeDatos->Conexion, c.conexion);
    }
}

// For MAL and MTO the scripted hook would accept, so the missing connection can only come from the
// lock service's reply. For OK the hook is reached and refuses. The key comes from the base file,
// since Start gets no arguments.
TEST_F(StartUp, LockServiceAndCredentials) {
    const struct {
        QByteArray reply;
        bool abre;
        const char* warning;
        bool preguntado;
    } cases[] = {{"MAL;", true, "Base de datos bloqueada.", false},
                 {"MTO;", true, "Base de datos bloqueada por mantenimiento.", false},
                 {"OK;", false, "No se puede conectar con la base de datos.", true}};
    WriteBase(Lista() + "<BASE_DE_DATOS ClaveInstalacion=\"EMP1\" "
                        "Conexion=\"127.0.0.1:/datos/qdzemp1.fdb\" Usuario=\"ANA\" "
                        "Contrasena=\"secreta\"/>");
    for (const auto& c : cases) {
        FakeLockService peer({FakeLockService::Reply(c.reply)});
        // Replaces the fixture's lock service setting for this pass. It is declared after peer, so
        // it is gone before the peer it points to.
        LockServiceAt at(peer.Port(), 2000);
        guion_.Llamadas.clear();
        // Assigned and not appended, because a blocked case leaves its answer unused in the queue.
        guion_.Aperturas = {[&](QString&, QString&, QString&, QString&) { return c.abre; }};
        auto app = Start();
        EXPECT_FALSE(app->DBConnected()) << c.reply.constData();
        EXPECT_EQ(!guion_.Llamadas.filter("AbrirBaseDeDatos").isEmpty(), c.preguntado);
        EXPECT_TRUE(Read(app->TraceFileName()).contains(c.warning)) << c.warning;
        EXPECT_EQ(peer.Requests().size(), 1);
    }
}

TEST_F(StartUp, ChangedCredentialsAreSaved) {
    WriteBase(Lista() +
              "<BASE_DE_DATOS Usuario=\"ANA\" Contrasena=\"vieja\" MostrarLogin=\"Si\"/>");
    guion_.Aperturas = {[](QString&, QString&, QString&, QString& contrasena) {
        contrasena = QStringLiteral("nueva");
        return true;
    }};
    auto app = Start({"-c", "EMP2"});
    EXPECT_TRUE(app->DBConnected());
    // The base file gives no connection, so the path comes from the entry of EMP2 in the list.
    // MostrarLogin is what asks for the forced call although user and password are present.
    EXPECT_EQ(guion_.Llamadas.last(), "AbrirBaseDeDatos(/datos/qdzemp2.fdb, ANA, forzar)");
    EXPECT_EQ(app->PrgOpt()->BaseDeDatos->Contrasena, "nueva");
    EXPECT_TRUE(Read(app->IniFileName()).contains("Contrasena=\"nueva\""));
    // The new password was saved during the start, so nothing is left pending for the destructor.
    EXPECT_FALSE(app->PrgOpt()->Modificado());
}

TEST_F(StartUp, FailuresStopTheStartUp) {
    EXPECT_EQ(StartError({"-c"}), "Parametro \"-c\" sin clave de instalación");
    WriteBase(Lista() + "<BASE_DE_DATOS ClaveInstalacion=\"EMP9\"/>");
    EXPECT_EQ(StartError(),
              "Error interno: No existe ninguna entrada en FPrgOpt.INSTALACION para la clave EMP9");
    // The same kind of file with inst/ starts normally in EulaAndReadmeOfTheInstallationFolder.
    // Here the folder is the program's own, and a missing list of installations is an error.
    WriteBase("<INSTALACION CarpetaFicheros=\"" + Path("prog").toUtf8() + "\"/>");
    EXPECT_EQ(StartError(), "Error de instalación: No se ha definido ninguna empresa en el "
                            "fichero de configuración.");
}

// Everything under the temporary folder, files and folders, as relative paths.
QStringList Listing(const QString& root) {
    QStringList paths;
    // Hidden is needed because .config begins with a dot and would otherwise be skipped with all
    // it holds.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, so lists are sorted before they are compared.
    paths.sort();
    return paths;
}

// The key comes from a base file that may sit on a share: joined to the user's folder
// unchecked, it would put the installation's options, password included, anywhere.
TEST_F(StartUp, KeyThatIsNoPlainFolderNameStopsTheStartWritingNothing) {
    // The tab is written as a character reference, because an XML parser turns a literal tab in an
    // attribute into a space.
    const QStringList claves{"..",   "../x",    "../../fuera",     "a/b",   "a\\b",
                             "/abs", ".hidden", QString(65, u'K'), "A&#9;B"};
    for (const QString& clave : claves) {
        WriteBase("<INSTALACION Instalaciones=\"" + clave.toUtf8() +
                  "|/datos/x.fdb|X\"/><BASE_DE_DATOS ClaveInstalacion=\"" + clave.toUtf8() +
                  "\" Contrasena=\"secreta\"/>");
        const QStringList before = Listing(dir_.path());
        // The message shows the key after parsing, so the reference becomes a real tab in the
        // expected text.
        const QString read = QString(clave).replace("&#9;", "\t");
        EXPECT_EQ(StartError(), QString::fromUtf8("Clave de instalación no válida: ") + read)
            << clave.toStdString();
        // Only the program's own private folder, named before any key is read.
        const QStringList made{"home/.config", "home/.config/vexorkuz"};
        // The first pass has to add both folders. In later passes they are already in before, and
        // adding them again would break the comparison.
        QStringList expected = before;
        for (const QString& path : made)
            if (!expected.contains(path))
                expected << path;
        expected.sort();
        EXPECT_EQ(Listing(dir_.path()), expected) << clave.toStdString();
    }
}

// The older files were loaded into the tree when the broken one failed: saving it would
// overwrite one of them, or the shared base file, with a mix of all.
TEST_F(StartUp, FailedStartUpSavesNothing) {
    WriteBase(Lista());
    WriteConfig("home/.config/vexorkuz/a.xml", "<BASE_DE_DATOS Conexion=\"/otra.fdb\"/>");
    // The port cannot be read as a number, so loading fails here, after a.xml has already been
    // read in name order.
    WriteConfig("home/.config/vexorkuz/b.xml", "<SERVICIO Puerto=\"no es un número\"/>");
    const QStringList files = {Path("etc/xdg/vexorkuz/vexorkuz.xml"), Usr("a.xml"), Usr("b.xml")};
    QList<QByteArray> before;
    for (const QString& file : files)
        before << Read(file);
    // Any failure will do, as the exact wording is not the point of this test.
    EXPECT_NE(StartError({"-c", "EMP1"}), "<no error>");
    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ(Read(files[i]), before[i]) << files[i].toStdString();
    EXPECT_FALSE(QFileInfo::exists(Usr("EMP1/vexorkuz.xml")));
}

// The search ends at b.xml, the first file that names the database of EMP1. Values of a.xml stay
// loaded although its database is another one, so Entorno is "A". If c.xml were read as well, it
// would be "C".
TEST_F(StartUp, OlderFilesSearchedInNameOrder) {
    WriteBase(Lista());
    WriteConfig("home/.config/vexorkuz/a.xml",
                "<BASE_DE_DATOS Conexion=\"/otra.fdb\"/><INTERFAZ Entorno=\"A\"/>");
    WriteConfig("home/.config/vexorkuz/b.xml",
                "<BASE_DE_DATOS Conexion=\"/datos/qdzemp1.fdb\"/><EMAIL From=\"B\"/>");
    WriteConfig("home/.config/vexorkuz/c.xml",
                "<BASE_DE_DATOS Conexion=\"/datos/qdzemp1.fdb\"/><INTERFAZ Entorno=\"C\"/>");
    auto app = Start({"-t", "-c", "EMP1"});
    EXPECT_EQ(app->PrgOpt()->Interfaz->Entorno, "A");
    EXPECT_EQ(app->PrgOpt()->EMail->From, "B");
    EXPECT_EQ(app->PrgOpt()->BaseDeDatos->Conexion, "/datos/qdzemp1.fdb");
    const QByteArray trace = Read(app->TraceFileName());
    EXPECT_TRUE(trace.contains(("Base de datos \"/datos/qdzemp1.fdb\" encontrado en el fichero "
                                "de configuración antiguo \"" +
                                Usr("b.xml") + "\".")
                                   .toUtf8()));
    EXPECT_TRUE(
        trace.contains(("Ini-File \"" + Usr("EMP1/vexorkuz.xml") +
                        "\" no existe. Buscar por configuraciones antiguas en \"" + Usr() + "\"...")
                           .toUtf8()));
    EXPECT_TRUE(Read(app->IniFileName()).contains("From=\"B\""));
}

// The installation's file carries its own list with another path for EMP1. The list of the base
// file must win, both in memory and in the file saved afterwards.
TEST_F(StartUp, InstallationsFileCannotChangeTheInstallations) {
    WriteBase(Lista());
    WriteConfig("home/.config/vexorkuz/EMP1/vexorkuz.xml",
                "<INSTALACION Instalaciones=\"EMP1|/elsewhere.fdb|Otra\"/>"
                "<BASE_DE_DATOS ClaveInstalacion=\"EMP1\" Conexion=\"/datos/qdzemp1.fdb\" "
                "Usuario=\"ANA\" Contrasena=\"x\"/>");
    guion_.Aperturas = {[](QString&, QString& usuario, QString&, QString&) {
        usuario = QStringLiteral("EVA"); // a change, so the file is saved
        return true;
    }};
    auto app = Start({"-c", "EMP1"});
    EXPECT_EQ(app->PrgOpt()->Instalacion->Instalaciones(), kLista);
    EXPECT_FALSE(app->PrgOpt()->Instalacion->NodoExcluido);
    const QByteArray saved = Read(app->IniFileName());
    EXPECT_TRUE(saved.contains("Instalaciones=\"" + kLista.toUtf8() + "\"")) << saved.constData();
    EXPECT_TRUE(saved.contains("Usuario=\"EVA\""));
}

TEST_F(StartUp, EulaAndReadmeOfTheInstallationFolder) {
    WriteBase("<INSTALACION CarpetaFicheros=\"" + Path("inst").toUtf8() + "\"/>");
    Write("inst/EULA.txt", "eula");
    auto app = Start();
    EXPECT_EQ(app->EulaFileName(), Path("inst/EULA.txt"));
    EXPECT_EQ(app->ReadmeFileName(), "");
    Write("inst/README.txt", "readme");
    // A new start is made because the file was written after the first one had run.
    EXPECT_EQ(Start()->ReadmeFileName(), Path("inst/README.txt"));
}

// Covers two passwords: the one read from the base file and the one the hook puts in its place
// during the start.
TEST_F(StartUp, NoTraceLineHoldsThePassword) {
    WriteBase(Lista() + "<BASE_DE_DATOS Usuario=\"ANA\" Contrasena=\"Cl4veSecreta\"/>"
                        "<DEBUG NivelDebug=\"all\"/>");
    guion_.Aperturas = {[](QString&, QString&, QString&, QString& contrasena) {
        contrasena = QStringLiteral("Otr4Secreta");
        return true;
    }};
    auto app = Start({"-t", "-c", "EMP1"});
    const QByteArray trace = Read(app->TraceFileName());
    // Shows that the detailed level was really active; without it, the two checks below could pass
    // on an almost empty trace.
    EXPECT_TRUE(trace.contains("InternalLoadXML")); // traced at level all
    EXPECT_FALSE(trace.contains("Cl4veSecreta"));
    EXPECT_FALSE(trace.contains("Otr4Secreta"));
}

// With enCarpetaPrograma set, the options and the trace stay beside the program. No key is chosen
// although the file lists two installations, and neither hook is called although it holds
// credentials.
TEST_F(StartUp, InProgramFolderEverythingStaysThere) {
    WriteConfig("prog/vexorkuz.xml", Lista() + "<BASE_DE_DATOS Usuario=\"ANA\" Contrasena=\"x\" "
                                               "Conexion=\"/datos/qdzemp1.fdb\"/>");
    auto app = Start({"-t"}, true);
    EXPECT_EQ(app->IniFileName(), Path("prog/vexorkuz.xml"));
    EXPECT_EQ(app->TraceFileName(), Path("prog/vexorkuz.log"));
    EXPECT_TRUE(QFileInfo::exists(Path("prog/vexorkuz.log")));
    EXPECT_EQ(app->ClaveInstalacion(), "");
    EXPECT_FALSE(app->DBConnected());
    EXPECT_TRUE(guion_.Llamadas.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Usr("vexorkuz.log")));
}

TEST_F(StartUp, InitAppIsClearedWithItsObject) {
    auto app = Start();
    // Set by hand, so that the check covers the destructor alone: it must clear the global pointer
    // when that pointer refers to the object being destroyed.
    InitApp = app.get();
    app.reset();
    EXPECT_EQ(InitApp, nullptr);
}

} // namespace
