/*
 * Runs the built program as a child process and judges it by its exit code, its output and the
 * files it leaves behind. The fixture redirects the configuration folders into a temporary one;
 * its start method launches the program, may wait for a text in the trace before sending SIGTERM,
 * then collects the result. Tests steer this through fixture fields, which have to be set before
 * the launch. Where two programs overlap or a window must be answered, the tests call the
 * launching, watching and finishing steps themselves. The display tests add a private X server, on
 * which xdotool finds windows and presses keys.
 */
#include "tests/shell/restartprobe/probe.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/firebird_server.h"
#include "tests/support/lockservice_peer.h"
#include "tests/support/ownnetwork.h"
#include "tests/support/xserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Exit codes separate the outcomes the tests look for: 0 for an orderly end, 1 for a start-up
// error, 2 for a database that could not be opened.
struct Result {
    // Stays -1 for a run killed at the time limit and is set to -1 for one ended by a signal, so
    // neither can pass for an exit code the tests expect.
    int exitCode = -1;
    QString out;
    QString err;
};

// The built program, started with every configuration folder under a temporary folder.
class Program : public ::testing::Test {
protected:
    // With whenTraced_ empty the program has to end by itself; otherwise it gets SIGTERM once the
    // text is in the trace.
    Result Start(const QStringList& args,
                 const QString& program = QStringLiteral(VEXORKUZ_PROGRAM)) const {
        QProcess process;
        Launch(process, args, program);
        if (!whenTraced_.isEmpty()) {
            // The result is not used: SIGTERM is sent even if the text never came, and the caller
            // sees from the exit code and the trace what happened.
            Traced(process, Folder() + QStringLiteral("vexorkuz.log"), whenTraced_);
            process.terminate();
        }
        return Finish(process);
    }
    // Starts the program with its configuration under root (the test's folder when empty).
    void Launch(QProcess& process, const QStringList& args,
                const QString& program = QStringLiteral(VEXORKUZ_PROGRAM),
                const QString& root = {}) const {
        // With root_ and root both empty this is the temporary folder itself. A root passed in
        // moves the configuration but not the probe's report, which stays under the test's own
        // folder.
        const QDir base(root.isEmpty() ? Path(QString()) : root);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kProbeReport), Path(QStringLiteral("probe.out")));
        // The system environment is copied first, so these three must be replaced: otherwise the
        // program would read and write the settings of the user who runs the tests.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), base.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), base.filePath(QStringLiteral("xdg")));
        env.insert(QStringLiteral("HOME"), base.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Insert replaces the earlier value, so a display set by the test wins over offscreen.
        if (!display_.isEmpty()) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), display_);
        }
        // Has to come after the insert above. Removing also drops a value inherited from the
        // user's session, so that $HOME/.config under the test's folder is what remains.
        if (withoutConfigHome_)
            env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        process.setProcessEnvironment(env);
        // The folder exists by now: it is a temporary folder, or BaseFile or Write created it
        // while the case was prepared or the arguments were built.
        process.setWorkingDirectory(base.path());
        // In the new user namespace root appears as user 1000 and loses its power to pass over
        // permission bits, yet still owns the files it made. unshare replaces itself with the
        // program, so the process id stays the same and signals reach the program.
        if (unprivileged_ && ::geteuid() == 0) {
            // Root writes anywhere: as the owner without privileges, folder permissions hold.
            process.start(
                QStringLiteral("unshare"),
                QStringList{QStringLiteral("--user"), QStringLiteral("--map-user=1000"), program} +
                    args);
        } else {
            process.start(program, args);
        }
    }
    // Waits for the end, at most two minutes (then it is killed and the result is empty).
    static Result Finish(QProcess& process) {
        Result run;
        // A program that ended while the trace was watched has nothing left to wait for.
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        // A program that dies of SIGTERM instead of handling it counts as a crash exit and gives
        // -1. An expected 0 after terminate() therefore proves that the program closed down by
        // itself.
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    // root_ is empty or ends in a slash: with "MAL/", the name "vexorkuz.xml" becomes
    // MAL/vexorkuz.xml in the temporary folder. Paths are built at the moment of the call, so one
    // taken before root_ changes keeps pointing to the old folder.
    QString Path(const QString& relative) const { return dir_.filePath(root_ + relative); }
    // Where the program keeps the trace and the saved options of DEMO. It matches the
    // XDG_CONFIG_HOME that Launch sets, so it does not hold for a start with another root or with
    // withoutConfigHome_.
    QString Folder() const { return Path(QStringLiteral("config/vexorkuz/DEMO/")); }
    // Whether the trace comes to hold the text while the program runs (at most two minutes).
    static bool Traced(QProcess& process, const QString& trace, const QByteArray& text) {
        // 1200 rounds of 100 ms make the two minutes. The wait is also the pause between two
        // looks, and it keeps reading the program's output so that a full pipe cannot block it.
        for (int i = 0; i < 1200; ++i) {
            // The whole file is searched each round, so a trace left by an earlier run would match
            // at once. Tests that start the program again in the same folder remove the trace
            // first or use a new folder.
            if (Read(trace).contains(text))
                return true;
            // An end during the wait gives false without another look at the trace.
            if (process.waitForFinished(100))
                return false;
        }
        return false;
    }
    // A base options file whose one installation DEMO is the database.
    QString BaseFile(const QString& database) const {
        // Each call writes the file anew, and it is closed on return, so the program finds it
        // complete. The database path goes into the attribute unescaped and must not contain
        // quotes, ampersands or angle brackets.
        const QString path = Path(QStringLiteral("vexorkuz.xml"));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n"
                   "  <INSTALACION Instalaciones=\"DEMO|" +
                   database.toUtf8() +
                   "|Demo\"/>\n"
                   "  <BASE_DE_DATOS Usuario=\"SYSDBA\" Contrasena=\"masterkey\"/>\n"
                   "</CONFIG>\n");
        return path;
    }
    // A file that is missing or cannot be opened reads as empty, which lets Traced begin before
    // the program has created its trace.
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    // googletest builds a new fixture for each test, so these fields start from their defaults
    // there. Between the cases of one test they keep their values and must be set again or reset.
    QByteArray whenTraced_;          // Start sends SIGTERM once the trace holds it
    bool withoutConfigHome_ = false; // the configuration under $HOME/.config
    QString root_;                   // the folder of the case inside the temporary one
    bool unprivileged_ = false;      // folder permissions hold even when the tests run as root
    QString display_;                // an X display to run on instead of offscreen
};

TEST_F(Program, HelpPrintsTheUsageAndCreatesNothing) {
    for (const char* option : {"-h", "--help"}) {
        // The trace is asked for before the help option, to show that even then no configuration
        // folder or trace file appears.
        const Result run = Start({QStringLiteral("-t"), QLatin1String(option)});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith("Uso: vexorkuz")) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains("-c CLAVE"));
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

TEST_F(Program, RunsOnTheDemoDatabaseUntilSigterm) {
    const TestDatabase db({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                           QStringLiteral("demo.sql")});
    // The leading dots belong to the line traced when the creation has finished. SIGTERM thus
    // arrives with the company open.
    whenTraced_ = "...TDM.DataModulCreate(";
    const Result run = Start(
        {BaseFile(db.Path()), QStringLiteral("-c"), QStringLiteral("DEMO"), QStringLiteral("-t")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray trace = Read(Folder() + QStringLiteral("vexorkuz.log"));
    // These lines follow a whole life in order: start, the main window closed by SIGTERM, the
    // company module taken down.
    EXPECT_TRUE(trace.contains("NombreApp: VexorKuz"));
    EXPECT_TRUE(trace.contains("Closing form FormPrincipalKuz [TFormPrincipalKuz]"))
        << trace.constData();
    EXPECT_TRUE(trace.contains("...TDM.DataModulDestroy("));
    // The password stands in the base file the program has just read; it must not reach the trace.
    EXPECT_FALSE(trace.contains("masterkey"));

    // The file the program writes for the installation, not the base file passed on the command
    // line.
    const QString options = Folder() + QStringLiteral("vexorkuz.xml");
    const QByteArray saved = Read(options);
    EXPECT_TRUE(saved.contains("ClaveInstalacion=\"DEMO\"")) << saved.constData();
    EXPECT_TRUE(saved.contains("Conexion=\"" + db.Path().toUtf8() + "\""));
    EXPECT_TRUE(saved.contains("FormPrincipal")) << saved.constData();
    // The mask keeps the owner, group and other bits of QFile::Permissions and leaves out 0x0700,
    // which repeats the rights of the current user. 0x6000 is read and write for the owner, so the
    // file must have mode 0600.
    EXPECT_EQ(QFileInfo(options).permissions() & 0x7077, QFile::Permissions(0x6000));
}

TEST_F(Program, ASigtermWhileTheCompanyOpensEndsTheProgramCleanly) {
    const TestDatabase db({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                           QStringLiteral("demo.sql")});
    // Without the dots the text already matches the line that begins the creation, so SIGTERM
    // falls in the middle of it. The module must still be destroyed in full and the exit code be
    // 0.
    whenTraced_ = "TDM.DataModulCreate("; // the company module has only begun
    const Result run = Start(
        {BaseFile(db.Path()), QStringLiteral("-c"), QStringLiteral("DEMO"), QStringLiteral("-t")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(
        Read(Folder() + QStringLiteral("vexorkuz.log")).contains("...TDM.DataModulDestroy("));
}

TEST_F(Program, DatabaseThatCannotBeOpenedEndsWithTwo) {
    EmbeddedFirebird::Instance();
    // Neither the folder nor the file is ever created.
    const QString missing = Path(QStringLiteral("missing/NODB.FDB"));
    const Result run = Start({BaseFile(missing), QStringLiteral("-c"), QStringLiteral("DEMO")});
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("No se puede abrir la base de datos ") + missing +
                                 QStringLiteral(":\n")))
        << run.err.toStdString();
    // The program's own line has the path followed by a colon, so the closing quote can come only
    // from the text after it.
    EXPECT_TRUE(run.err.contains("NODB.FDB\"")) << run.err.toStdString(); // the server's text
}

TEST_F(Program, AReadOnlyDatabaseEndsWithTwoNamingItAndStaysUnchanged) {
    const TestDatabase db({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                           QStringLiteral("demo.sql")});
    // The database's own read-only mode: as root, file permissions would not hold.
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-mode"), QStringLiteral("read_only"), QStringLiteral("-user"),
                QStringLiteral("SYSDBA"), QStringLiteral("-password"), QStringLiteral("masterkey"),
                db.Path()});
    ASSERT_TRUE(gfix.waitForFinished(60000));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
    // Read after gfix has run, as the mode change itself alters the file.
    const QByteArray before = Read(db.Path());
    const Result run = Start({BaseFile(db.Path()), QStringLiteral("-c"), QStringLiteral("DEMO")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("No se puede abrir la base de datos ") + db.Path() +
                                 QStringLiteral(":\nattempted update on read-only database")))
        << run.err.toStdString();
    // Compared inside EXPECT_TRUE, so that a difference does not print two whole databases.
    EXPECT_TRUE(Read(db.Path()) == before);
}

// The lock service is always asked at port 15000 of the database's host. In a network
// namespace of the test's own, a stand-in takes that port on the loopback address beside a
// Firebird server of the test's own on the default port, which serves the database (a name
// without a port: a port would be a field of the request).
TEST_F(Program, ALockedDatabaseIsTracedAndTheCompanyStillOpensWhenReachable) {
    const TestDatabase db({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                           QStringLiteral("demo.sql")});
    // Copied while root_ is still empty, so the file lies outside the case folders and both cases
    // use it.
    const QString path = Path(QStringLiteral("VEXDEMO.FDB")); // its lock key is "DEMO"
    ASSERT_TRUE(QFile::copy(db.Path(), path));
    const struct {
        const char* reply;
        const char* traced;
    } cases[] = {{"MAL;", "Base de datos bloqueada."},
                 {"MTO;", "Base de datos bloqueada por mantenimiento."}};
    // GTEST_SKIP returns only from the function it stands in. The lambda therefore carries the
    // reason out, and the test skips after it.
    QString noServer;
    const QString noNetwork = RunInOwnNetwork([&] {
        const LocalFirebirdServer server(3050);
        if (!server.Started()) {
            noServer = server.Problem();
            return;
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(c.reply);
            // "MAL;" loses its semicolon and gives the folder "MAL/". With a folder per case, the
            // second start cannot match the trace of the first.
            root_ = QString::fromLatin1(c.reply).chopped(1) + QLatin1Char('/');
            const QByteArray reply(c.reply);
            // Three equal answers are ready in case the program asks more than once; the checks
            // look at the first request.
            const FakeLockService peer({FakeLockService::Reply(reply),
                                        FakeLockService::Reply(reply),
                                        FakeLockService::Reply(reply)},
                                       15000);
            // Neither reply may stop the opening, so the finished creation is still the moment to
            // wait for.
            whenTraced_ = "...TDM.DataModulCreate(";
            const Result run =
                Start({BaseFile(QStringLiteral("127.0.0.1:") + path), QStringLiteral("-c"),
                       QStringLiteral("DEMO"), QStringLiteral("-t")});
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            const QByteArray trace = Read(Folder() + QStringLiteral("vexorkuz.log"));
            EXPECT_TRUE(trace.contains(c.traced)) << trace.constData();
            EXPECT_TRUE(trace.contains("...TDM.DataModulCreate(")) << trace.constData();
            // Must stop here when nothing was asked, since first() needs a list that is not empty.
            ASSERT_FALSE(peer.Requests().isEmpty());
            EXPECT_EQ(peer.Requests().first().line, "LOCK:DEMO");
        }
    });
    if (!noNetwork.isEmpty())
        GTEST_SKIP() << "No network namespace of the test's own: " << noNetwork.toStdString();
    if (!noServer.isEmpty())
        GTEST_SKIP() << "No Firebird server for this test: " << noServer.toStdString();
}

TEST_F(Program, ANewerProgramInTheDatabaseIsStartedInItsPlace) {
    const TestDatabase db;
    // What is published as the newer program is the probe, which writes a report of how it was
    // started.
    PublishProgram(db.Path(), QStringLiteral("VEXORKUZ"), ProbeBinary(QStringLiteral("1.2.0.0")),
                   QStringLiteral("1.2.0.0"), QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC));
    const QString inst = Path(QStringLiteral("inst/"));
    QDir().mkpath(inst);
    // The copy runs from a folder of its own, with the base file beside it instead of on the
    // command line. QFile::copy keeps the permissions, so the copy can be executed.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEXORKUZ_PROGRAM), inst + QStringLiteral("vexorkuz")));
    QFile base(inst + QStringLiteral("vexorkuz.xml"));
    ASSERT_TRUE(base.open(QIODevice::WriteOnly));
    base.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n"
               "  <INSTALACION CarpetaFicheros=\"" +
               inst.toUtf8() + "\" Instalaciones=\"DEMO|" + db.Path().toUtf8() +
               "|Demo\"/>\n"
               "  <BASE_DE_DATOS Usuario=\"SYSDBA\" Contrasena=\"masterkey\"/>\n"
               "  <DEBUG NivelDebug=\"all\"/>\n"
               "</CONFIG>\n");
    // The file object lives until the end of the test, so without this the text could still be in
    // its buffer when the program starts.
    base.close();

    const Result run =
        Start({QStringLiteral("-c"), QStringLiteral("DEMO")}, inst + QStringLiteral("vexorkuz"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The start has no -t; the trace level comes from the DEBUG element, and the trace goes to the
    // file and not to standard output.
    EXPECT_FALSE(run.out.contains("NombreApp:")) << run.out.toStdString();
    const QString folder = Path(QStringLiteral("config/vexorkuz/DEMO/"));
    const QByteArray trace = Read(folder + QStringLiteral("vexorkuz.log"));
    EXPECT_TRUE(trace.contains("Cerrar, porque hemos arrancado otra instancia del programa."));
    // Start has waited for the old program alone. The probe is a process of its own and may still
    // be running, hence the wait for its report.
    EXPECT_EQ(WaitForProbe(Path(QStringLiteral("probe.out"))),
              QStringList({QFileInfo(folder).canonicalFilePath(), QStringLiteral("-x"),
                           folder + QStringLiteral("vexorkuz.xml")}));
}

// The single instance, per user and configuration folder.
class SingleInstance : public Program {
protected:
    // Writes the base file again with the same content, so two starts in one test get identical
    // arguments.
    QStringList Args() const {
        return {BaseFile(db.Path()), QStringLiteral("-c"), QStringLiteral("DEMO"),
                QStringLiteral("-t")};
    }
    QString Trace() const { return Folder() + QStringLiteral("vexorkuz.log"); }
    static int Count(const QByteArray& text, const char* line) { return int(text.count(line)); }

    // A member, so it outlives the processes declared in the test bodies that have it open.
    const TestDatabase db{{QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                           QStringLiteral("demo.sql")}};
};

const char kOpened[] = "...TDM.DataModulCreate(";
// Traced by a start that finds another instance and gives way to it.
const char kRunning[] = "Ya estamos funcionando, cerrar.";

TEST_F(SingleInstance, ASecondStartEndsQuietly) {
    QProcess first;
    Launch(first, Args());
    // The first start must have the company open before the second begins; otherwise it would not
    // be certain which of them gives way.
    ASSERT_TRUE(Traced(first, Trace(), kOpened));
    // whenTraced_ is empty here, so no signal is sent: the second start has to end by itself.
    const Result second = Start(Args());
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    first.terminate();
    EXPECT_EQ(Finish(first).exitCode, 0);
    // The second start moved the first one's lines to an older file: these are its own,
    // then the first one's end.
    const QByteArray trace = Read(Trace());
    EXPECT_EQ(Count(trace, kRunning), 1) << trace.constData();
    EXPECT_EQ(Count(trace, kOpened), 0);
    // One closing in all, the first program's: the second never got as far as a main window.
    EXPECT_EQ(Count(trace, "Closing form FormPrincipalKuz"), 1);
}

TEST_F(SingleInstance, ASocketLeftByAKilledRunDoesNotBlock) {
    QProcess killed;
    Launch(killed, Args());
    ASSERT_TRUE(Traced(killed, Trace(), kOpened));
    // SIGKILL leaves the program no chance to clean up, so its socket stays behind.
    killed.kill();
    killed.waitForFinished();
    // The killed run's trace already holds kOpened. Left in place, it would make Start send
    // SIGTERM before the next run had opened anything.
    QFile::remove(Trace());
    whenTraced_ = kOpened;
    const Result next = Start(Args());
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    const QByteArray trace = Read(Trace());
    EXPECT_EQ(Count(trace, kOpened), 1) << trace.constData();
    EXPECT_EQ(Count(trace, kRunning), 0);
}

TEST_F(SingleInstance, OtherConfigurationFoldersRunSideBySide) {
    // Declared before the processes, so that it is removed after both have gone.
    const QTemporaryDir other;
    QProcess first, second;
    Launch(first, Args());
    // Same base file and database as the first; only the configuration root differs. Folder() does
    // not know that root, so the trace path below is spelled out.
    Launch(second, Args(), QStringLiteral(VEXORKUZ_PROGRAM), other.path());
    EXPECT_TRUE(Traced(first, Trace(), kOpened));
    EXPECT_TRUE(Traced(second, other.filePath(QStringLiteral("config/vexorkuz/DEMO/vexorkuz.log")),
                       kOpened));
    // Both have opened by now, so the two did run at the same time.
    first.terminate();
    second.terminate();
    EXPECT_EQ(Finish(first).exitCode, 0);
    EXPECT_EQ(Finish(second).exitCode, 0);
}

// Replaces the content and creates the folders on the way. ASSERT_ needs a function that returns
// void and leaves only that function; BaseFile returns a path and so uses EXPECT_.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Bytes that are no XML, the same on every run.
QByteArray RandomBytes() {
    QByteArray bytes;
    quint32 x = 12345;
    for (int i = 0; i < 300; ++i) {
        // A linear congruential generator, wrapping modulo 2^32. Its low bits repeat after few
        // steps, so the top byte is taken. The first step gives 3554416254 and thus the byte 0xD3,
        // which is neither a '<' nor a blank.
        x = x * 1103515245u + 12345u;
        bytes.append(char(x >> 24));
    }
    return bytes;
}

TEST_F(Program, StartUpErrorEndsWithOne) {
    // The option comes last, so nothing is left to serve as its key.
    const Result run = Start({QStringLiteral("-c")});
    EXPECT_EQ(run.exitCode, 1);
    // Qt may say something about the platform first.
    EXPECT_TRUE(run.err.endsWith("Parametro \"-c\" sin clave de instalación\n"))
        << run.err.toStdString();
}

// The start-ups that fail before the main window exists, each in a folder of its own.
class FailedStart : public Program {
protected:
    // The functions run only after Prepare has set root_. Both build paths from it, so texts made
    // while the list is built would name the wrong folder. The name doubles as the folder name.
    struct Case {
        const char* name;
        std::function<QString()> prepare; // gives the file to keep as it was
        std::function<QString()> expected;
    };
    // The path BaseFile writes to, without writing it. Args needs this one: calling BaseFile there
    // would replace the damaged file with a good one just before the start.
    QString Base() const { return Path(QStringLiteral("vexorkuz.xml")); }
    // The part shared by the damaged-file messages; the cause follows it. The text is searched
    // for, not compared whole, so details after "Error al leer" are free to vary.
    static QString Damaged(const QString& path) {
        return QStringLiteral("El fichero de opciones ") + path +
               QStringLiteral(" está dañado y no se ha modificado:\n");
    }
    QList<Case> Cases() {
        return {
            {"truncated base file",
             [this] {
                 // The database need not exist: these starts fail before it is opened, with 1 and
                 // not 2.
                 const QString path = BaseFile(QStringLiteral("/nada/DEMO.FDB"));
                 // Declaration and CONFIG line with their line ends take 48 bytes, so 60 cuts the
                 // file inside the element name, after "  <INSTALACI".
                 QFile::resize(path, 60);
                 return path;
             },
             [this] { return Damaged(Base()) + QStringLiteral("Error al leer"); }},
            {"random bytes as base file",
             [this] {
                 Write(Base(), RandomBytes());
                 return Base();
             },
             [this] { return Damaged(Base()) + QStringLiteral("Error al leer"); }},
            {"empty base file",
             [this] {
                 // An empty file has a message of its own instead of a reading error.
                 Write(Base(), QByteArray());
                 return Base();
             },
             [this] { return Damaged(Base()) + QStringLiteral("está vacío."); }},
            {"damaged installation file",
             [this] {
                 // Here the base file is sound and the installation's own file breaks off inside
                 // an attribute name, so it is the latter that must be named and kept.
                 BaseFile(QStringLiteral("/nada/DEMO.FDB"));
                 const QString path = Folder() + QStringLiteral("vexorkuz.xml");
                 Write(path, "<?xml version=\"1.0\"?>\n<CONFIG>\n  <BASE_DE_DATOS Usu");
                 return path;
             },
             [this] {
                 return Damaged(Folder() + QStringLiteral("vexorkuz.xml")) +
                        QStringLiteral("Error al leer");
             }},
            {"home folder not writable",
             [this] {
                 // Both are needed: the first sends the program to $HOME/.config, the second makes
                 // the missing write permission count when the tests run as root.
                 withoutConfigHome_ = true;
                 unprivileged_ = true;
                 const QString path = BaseFile(QStringLiteral("/nada/DEMO.FDB"));
                 QDir().mkpath(Path(QStringLiteral("home")));
                 // The folder can be entered and listed, but .config cannot be created in it.
                 QFile::setPermissions(Path(QStringLiteral("home")),
                                       QFile::ReadOwner | QFile::ExeOwner);
                 return path;
             },
             [this] {
                 return QStringLiteral("No se puede crear la carpeta ") +
                        Path(QStringLiteral("home/.config")) + QStringLiteral(": permiso denegado");
             }},
        };
    }
    // Prepares the case in its own folder; gives the file that must stay as it was.
    QString Prepare(const Case& c) {
        // "truncated base file" gives "truncated_base_file/". Set first, because prepare builds
        // its paths from it.
        root_ = QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) + '/';
        return c.prepare();
    }
    QStringList Args() const { return {Base(), QStringLiteral("-c"), QStringLiteral("DEMO")}; }
    // To be called once the program has ended and while root_ still belongs to the case, as the
    // expected text and the home folder depend on it.
    void CheckEnd(const Case& c, const Result& run, const QString& kept, const QByteArray& before) {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.expected())) << run.err.toStdString();
        EXPECT_EQ(Read(kept), before);
        // Undoes what the home folder case changed, since the next case shares the fixture. In the
        // other cases that folder does not exist and the call has no effect.
        QFile::setPermissions(Path(QStringLiteral("home")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        withoutConfigHome_ = false;
        unprivileged_ = false;
    }
};

TEST_F(FailedStart, OffscreenItIsExplainedEndsWithOneAndLeavesTheFilesAlone) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const QString kept = Prepare(c);
        const QByteArray before = Read(kept);
        // The arguments are evaluated first, so the program has ended when CheckEnd reads the file
        // again. Offscreen nobody answers a box: one that waited would run into the limit and give
        // -1.
        CheckEnd(c, Start(Args()), kept, before);
    }
}

// An X server of the test's own and the X clients that look at it.
class XSession {
public:
    // Empty when no server could be started, which the tests take as a reason to skip.
    const QString& Display() const { return server_.Display(); }

    // Runs an X client on the display; its standard output when it ends with 0.
    std::optional<QByteArray> Run(const QString& program, const QStringList& args) const {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), Display());
        client.setProcessEnvironment(env);
        client.start(program, args);
        // A program that is not installed fails here too, as does an xdotool search without a
        // match, which ends with an exit code other than 0.
        if (!client.waitForFinished(30000) || client.exitStatus() != QProcess::NormalExit ||
            client.exitCode() != 0)
            return std::nullopt;
        return client.readAllStandardOutput();
    }
    // The window with this exact title, once it is shown (at most a minute).
    QString WaitForWindow(const QString& title, QProcess& owner) const {
        // 600 pauses of 100 ms, plus the time the searches take.
        for (int i = 0; i < 600; ++i) {
            // xdotool takes the name as a regular expression. The anchors make it match the whole
            // title, and the caller has to escape special characters, as in "Conectar\.\.\.".
            if (const auto found =
                    Run(QStringLiteral("xdotool"),
                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')}))
                return QString::fromLatin1(found->split('\n').first());
            // Pauses between two searches and gives up early when the program has ended, as no
            // window can come any more.
            if (owner.waitForFinished(100))
                return {};
        }
        return {};
    }

private:
    // Ends with the session, so a test declares its XSession before the processes that draw on it.
    XServer server_;
};

TEST_F(FailedStart, OnADisplayItShowsTheErrorBoxUntilAnsweredThenEndsWithOne) {
    const XSession x;
    // Asking for the version shows whether xdotool can be run at all.
    if (x.Display().isEmpty() || !x.Run(QStringLiteral("xdotool"), {QStringLiteral("version")}))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    display_ = x.Display();
    QDir().mkpath(QStringLiteral(VEX_SCREENS_DIR));
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const QString kept = Prepare(c);
        const QByteArray before = Read(kept);
        QProcess process;
        // Launch and not Start: the program has to be looked at and answered while it runs.
        Launch(process, Args());
        const QString box = x.WaitForWindow(QStringLiteral("Error"), process);
        ASSERT_FALSE(box.isEmpty()) << "no error box; the program ended with " << process.exitCode()
                                    << ": " << process.readAllStandardError().toStdString();
        // The box waits for its answer: the program is still there.
        EXPECT_FALSE(process.waitForFinished(300));
        const QString shot = QStringLiteral(VEX_SCREENS_DIR "/startup_") +
                             QString::fromLatin1(c.name).replace(QLatin1Char(' '), '_') +
                             QStringLiteral(".png");
        // Taken before the answer, while the box is still on the screen.
        EXPECT_TRUE(x.Run(QStringLiteral(VEX_SCREENGRAB), {shot}));
        // The key below goes to whichever window has the focus, so the box gets it first; --sync
        // waits until it has it.
        EXPECT_TRUE(x.Run(QStringLiteral("xdotool"),
                          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box}));
        EXPECT_TRUE(
            x.Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}));
        CheckEnd(c, Finish(process), kept, before);
    }
}

// Mended, on a display: a SIGTERM did not end a start after the first one (the handler
// interrupted the event loop's wait, which left EINTR in errno, and the embedded engine's
// detach at the end spun on it; the first start, writing its options anew, overwrote it).
// One sent as the company opened went now and then to Qt's X event thread, where Firebird's
// own handler cut the connections and the program ran on.
TEST_F(Program, OnADisplayEveryStartEndsOnSigterm) {
    const XSession x;
    if (x.Display().isEmpty())
        GTEST_SKIP() << "Xvfb is missing";
    display_ = x.Display();
    const TestDatabase db({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                           QStringLiteral("demo.sql")});
    whenTraced_ = "...TDM.DataModulCreate(";
    const QString trace = Folder() + QStringLiteral("vexorkuz.log");
    // Both starts share the configuration folder, so the second one finds the options saved by the
    // first.
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        QFile::remove(trace); // each start is watched in a trace of its own
        const Result run = Start({BaseFile(db.Path()), QStringLiteral("-c"), QStringLiteral("DEMO"),
                                  QStringLiteral("-t")});
        // A program that ignores the signal is killed at the time limit and shows up here as -1.
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(Read(trace).contains("...TDM.DataModulDestroy("));
    }
}

// Started directly on a database that cannot be opened, on a display: the "Conectar..."
// dialog once (when the connection itself fails), one Cancelar, then the error box naming
// the database and the server's cause, and the start ends with 2 without a main window.
TEST_F(Program, OnADisplayACancelledConnectionEndsTheStartWithTwo) {
    const XSession x;
    if (x.Display().isEmpty() || !x.Run(QStringLiteral("xdotool"), {QStringLiteral("version")}))
        GTEST_SKIP() << "Xvfb or xdotool is missing";
    display_ = x.Display();
    EmbeddedFirebird::Instance();
    const TestDatabase readOnly({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                                 QStringLiteral("demo.sql")});
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"),
               {QStringLiteral("-mode"), QStringLiteral("read_only"), QStringLiteral("-user"),
                QStringLiteral("SYSDBA"), QStringLiteral("-password"), QStringLiteral("masterkey"),
                readOnly.Path()});
    ASSERT_TRUE(gfix.waitForFinished(60000));
    ASSERT_EQ(gfix.exitCode(), 0) << gfix.readAllStandardError().toStdString();
    // The paths are built while root_ is empty. They lie outside the case folders and stay valid
    // when the loop changes root_.
    const struct {
        const char* name;
        QString database;
        bool asks; // the connection itself fails
        const char* cause;
    } cases[] = {
        {"missing", Path(QStringLiteral("missing/NODB.FDB")), true, "NODB.FDB\""},
        {"corrupt", Path(QStringLiteral("corrupt/BAD.FDB")), true, "BAD.FDB"},
        // Read-only opens for the connection test; the company module's writes refuse it.
        {"read-only", readOnly.Path(), false, "attempted update on read-only database"},
    };
    // 40 times 300 bytes make a file of 12000 bytes that exists but is no database. Written before
    // the loop, as Path would give another folder once root_ is set.
    Write(Path(QStringLiteral("corrupt/BAD.FDB")), RandomBytes().repeated(40));
    QDir().mkpath(QStringLiteral(VEX_SCREENS_DIR));
    // A single look without waiting. The title is a pattern, so "^Conectar" finds any window whose
    // title begins that way; a search without a match counts as not visible.
    const auto visible = [&x](const QString& title) {
        const auto found = x.Run(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), title});
        return found && !found->trimmed().isEmpty();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root_ = QString::fromLatin1(c.name) + QLatin1Char('/');
        QProcess process;
        Launch(process, {BaseFile(c.database), QStringLiteral("-c"), QStringLiteral("DEMO")});
        // The read-only database passes the connection test, so no dialog comes and the error box
        // is the first window to wait for.
        if (c.asks) {
            const QString dialog = x.WaitForWindow(QStringLiteral("Conectar\\.\\.\\."), process);
            ASSERT_FALSE(dialog.isEmpty()) << "no credentials dialog";
            EXPECT_TRUE(x.Run(QStringLiteral(VEX_SCREENGRAB),
                              {QStringLiteral(VEX_SCREENS_DIR "/startup_cancel_") +
                               QLatin1String(c.name) + QStringLiteral(".png")}));
            EXPECT_TRUE(x.Run(QStringLiteral("xdotool"),
                              {QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog}));
            // Escape cancels the dialog; no credentials are entered.
            EXPECT_TRUE(x.Run(QStringLiteral("xdotool"),
                              {QStringLiteral("key"), QStringLiteral("Escape")}));
        }
        const QString box = x.WaitForWindow(QStringLiteral("Error"), process);
        ASSERT_FALSE(box.isEmpty()) << "no error box; the program ended with " << process.exitCode()
                                    << ": " << process.readAllStandardError().toStdString();
        // Looked at while the error box is open, when neither a second dialog nor the main window
        // may be showing.
        EXPECT_FALSE(visible(QStringLiteral("^Conectar"))) << "asked a second time";
        EXPECT_FALSE(visible(QStringLiteral("^VexorKuz"))) << "a main window shows";
        EXPECT_TRUE(x.Run(QStringLiteral("xdotool"),
                          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box}));
        EXPECT_TRUE(
            x.Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}));
        const Result run = Finish(process);
        EXPECT_EQ(run.exitCode, 2);
        // The cause goes to standard error as well, even though the box has shown it.
        EXPECT_TRUE(run.err.contains(QStringLiteral("No se puede abrir la base de datos ") +
                                     c.database + QStringLiteral(":\n")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.cause))) << run.err.toStdString();
    }
}

} // namespace
