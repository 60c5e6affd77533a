/*
 * Runs the self-update of a start-up object against a test database and a temporary directory
 * tree, with a small probe program standing as both the installed and the published executable. A
 * test publishes a row, writes the base options file, calls Start and then Actualizar; what
 * follows is judged from the files in the start folder S, the trace log there and the report the
 * started probe writes. The error list pointer, the report's environment variable and the trace
 * settings belong to the whole process, so the fixture's destructor resets them.
 */
#include "shell/unitinitappbase.h"
#include "shell/unitinitappbase/selfupdate.h"
#include "shell/vexoption.h"
#include "tests/shell/restartprobe/probe.h"
#include "tests/support/errors.h"
#include "tests/support/lockservice_at.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A start-up whose error hook records the errors while a list is given, and raises (the
// default) otherwise.
class TInitAppErrores : public TInitAppBase {
public:
    // Static, so a test can set it before Start creates the object. It points to a list local to
    // the test body, which is why the fixture's destructor puts it back to null.
    static inline QStringList* Errores = nullptr;
    void MostrarError(const QString& Texto) override {
        // With no list the base call has to leave by an exception: if it returned, the append
        // below would go through a null pointer.
        if (!Errores)
            TInitAppBase::MostrarError(Texto);
        Errores->append(Texto);
    }
};

// The UTC label only keeps the fields from being shifted on the way to the database. The file
// written from the row is expected to show the same clock reading in local time.
const QDateTime kPublished(QDate(2026, 3, 5), QTime(9, 41, 7), Qt::UTC); // naive wall-clock
const QDateTime kInstalled(QDate(2025, 11, 20), QTime(8, 0, 0), Qt::LocalTime);

// Relabels the date and time as local without converting: 09:41:07 UTC becomes 09:41:07 local,
// where toLocalTime() would move it by the zone's offset.
QDateTime Local(const QDateTime& naive) {
    return QDateTime(naive.date(), naive.time(), Qt::LocalTime);
}

// A file that cannot be opened gives a marker text instead of empty bytes, so a comparison tells
// it from an empty file and shows why it failed.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the parent folder first, because QSaveFile does not. The file is not executable, unlike
// the default of WriteProgramFile.
void Write(const QString& path, const QByteArray& content, const QDateTime& modified) {
    QDir().mkpath(QFileInfo(path).path());
    WriteProgramFile(path, content, modified, QFile::Permissions(0x6644));
}

// The probe reports getcwd(), which has symbolic links resolved and no trailing slash, so the
// expected folder needs the same form. The folder must exist by then: canonicalFilePath() is empty
// otherwise.
QString Canonical(const QString& folder) {
    return QFileInfo(folder).canonicalFilePath();
}

// Every file under the folder but the trace files, relative to it, sorted; hidden ones too.
QStringList FilesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = QDir(folder).relativeFilePath(it.next());
        if (!file.endsWith(QLatin1String(".log")))
            files << file;
    }
    // QDirIterator promises no order, and the tests compare whole lists. By character code
    // "a;b.txt" comes before "antiguo.txt".
    files.sort();
    return files;
}

// An installation in a temporary folder: the program (the probe at 1.1.0.0) in inst/, the
// base options file in the all-users folder, the start folder S under home/.config.
class SelfUpdate : public ::testing::Test {
protected:
    SelfUpdate() : closed_(ClosedPort(), 500), report_(dir_.filePath(QStringLiteral("probe.out"))) {
        // Set in this process so that the started probe inherits it. The probe hands the bytes
        // straight to fopen, hence the file system encoding of encodeName.
        qputenv(kProbeReport, QFile::encodeName(report_));
        for (const char* sub : {"inst", "home", "etc/xdg/vexorkuz", "cwd"})
            QDir(dir_.path()).mkpath(QLatin1String(sub));
        WriteProgramFile(Inst("vexorkuz"), ProbeBinary("1.1.0.0"), kInstalled);
    }
    // The body runs before the members are destroyed, so the trace is reconfigured while the
    // temporary folder that holds its log still exists.
    ~SelfUpdate() override {
        TInitAppErrores::Errores = nullptr;
        qunsetenv(kProbeReport);
        ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    }

    QString Path(const QString& relative) const { return dir_.filePath(relative); }
    // Without an argument the result keeps its trailing slash (".../inst/"), as does S(). The
    // expected trace texts rely on that.
    QString Inst(const QString& rest = {}) const { return Path(QStringLiteral("inst/")) + rest; }
    QString S(const QString& rest = {}) const {
        return Path(QStringLiteral("home/.config/vexorkuz/EMP1/")) + rest;
    }

    // The base options file: the installation EMP1 on the database, files from the folder,
    // more attributes of DEBUG.
    void BaseOn(const QString& database, const QString& folder, const QByteArray& debug = {},
                const QString& ficherosCopiar = {}) const {
        // Names that hold a semicolon are quoted in the list, and a bare quote would end the XML
        // attribute: "a;b.txt" goes in as &quot;a;b.txt&quot;. Nothing else is escaped, so the
        // arguments must not contain & or <. The debug text is pasted right after an attribute and
        // has to begin with a space.
        QString copiar = ficherosCopiar;
        copiar.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
        const QByteArray body =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>"
            "<INSTALACION CarpetaFicheros=\"" +
            folder.toUtf8() + "\" FicherosCopiar=\"" + copiar.toUtf8() +
            "\" Instalaciones=\"EMP1|" + database.toUtf8() +
            "|Uno\"/><BASE_DE_DATOS Usuario=\"SYSDBA\" Contrasena=\"masterkey\"/>"
            "<DEBUG NivelDebug=\"all\"" +
            debug + "/></CONFIG>\n";
        // A failed ASSERT leaves this helper, not the test that called it, and needs a void return
        // type. The content reaches the disk when the local QFile is destroyed at the end, before
        // a later Start reads it.
        QFile file(Path(QStringLiteral("etc/xdg/vexorkuz/vexorkuz.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(body);
    }
    void Base(const QByteArray& debug = {}, const QString& ficherosCopiar = {}) const {
        BaseOn(db_.Path(), Inst(), debug, ficherosCopiar);
    }

    // Builds the start-up for EMP1 with each folder redirected into the temporary tree; extra
    // arguments go after "-c EMP1". Call it once the base options file is written. It also creates
    // S, on which tests that write there with WriteProgramFile depend. The caller owns the result.
    std::unique_ptr<TInitAppErrores> Start(const QStringList& args = {},
                                           const QString& program = {}) const {
        StartEnvironment env;
        env.ProgramFile = program.isEmpty() ? Inst(QStringLiteral("vexorkuz")) : program;
        env.Arguments = QStringList{QStringLiteral("-c"), QStringLiteral("EMP1")} + args;
        env.CommandLine = (QStringList{env.ProgramFile} + env.Arguments).join(QLatin1Char(' '));
        env.UserConfigRoot = Path(QStringLiteral("home/.config"));
        env.SystemConfigRoot = Path(QStringLiteral("etc/xdg"));
        env.ProfileFolder = Path(QStringLiteral("home"));
        env.CurrentFolder = Path(QStringLiteral("cwd"));
        return std::unique_ptr<TInitAppErrores>(TInitAppBase::Crear<TInitAppErrores>(
            QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOpt::staticMetaObject,
            &TVexAppOpt::staticMetaObject, false, false, env));
    }

    // The version must be as long as the one built into the probe, or ProbeBinary throws. A raw
    // blob replaces the compressed content and leaves the rest of the row as it is.
    void Publish(const QString& version, const QString& dependsOn = {},
                 const QByteArray* rawBlob = nullptr) const {
        PublishProgram(db_.Path(), QStringLiteral("VEXORKUZ"), ProbeBinary(version), version,
                       kPublished, dependsOn, rawBlob);
    }

    QString Trace() const { return QString::fromUtf8(Read(S(QStringLiteral("vexorkuz.log")))); }
    // The check, with the trace and the probe's report of earlier runs removed.
    bool Actualizar(TInitAppBase& app) const {
        // Both removals matter when a test runs the check more than once: the old trace would
        // satisfy the text searches, and WaitForProbe returns as soon as a report exists, even a
        // stale one. In these tests the result is true when a program was started and false when
        // the current one carries on.
        QFile::remove(S(QStringLiteral("vexorkuz.log")));
        QFile::remove(report_);
        return app.ActualizarPrograma(true);
    }
    // The probe's report: the working folder, then the arguments.
    QStringList Report() const { return WaitForProbe(report_); }
    // The probe leaves out argv[0], so the list begins with the folder and goes on with the
    // arguments. "-x" is what makes the started program see itself as called by the updater and
    // skip a second update.
    QStringList Started(const QString& ini, bool traced = false) const {
        QStringList expected{Canonical(S()), QStringLiteral("-x"), ini};
        if (traced)
            expected << QStringLiteral("-d");
        return expected;
    }

    // Declaration order counts: report_ is built from dir_, and since members are destroyed in
    // reverse, the folder is removed last.
    QTemporaryDir dir_;
    TestDatabase db_;
    LockServiceAt closed_;
    QString report_;
};

// ".old" goes before the last extension, or at the end when there is none. A name is refused for a
// ".." that is a whole path component, even if it would resolve inside ("a/../b"), while dots
// within a component ("..a/b..") are accepted.
TEST(SelfUpdateNames, OldNameAndNamesInsideTheFolder) {
    EXPECT_EQ(OldProgramName("vexorkuz"), "vexorkuz.old");
    EXPECT_EQ(OldProgramName("prog.exe"), "prog.old.exe");
    EXPECT_EQ(OldProgramName("a.b.exe"), "a.b.old.exe");
    const struct {
        const char* name;
        bool inside;
    } cases[] = {{"a.txt", true}, {"sub/dir/f.txt", true}, {"..a/b..", true}, {"", false},
                 {"/x/y", false}, {"../fuera.txt", false}, {"a/../b", false}, {"..", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsNameInsideFolder(c.name), c.inside) << c.name;
    EXPECT_TRUE(IsNumericVersion("1.2.0.10"));
    for (const char* version : {"1.2.a", "", "1..2"})
        EXPECT_FALSE(IsNumericVersion(version)) << version;
}

// The database path lies in a folder that does not exist, so an attempt to connect would raise an
// error instead of returning false. The three cases give one reason each: called by ourselves,
// under development, running outside the installation folder.
TEST_F(SelfUpdate, SkipsWithoutReachingTheDatabase) {
    const QString missing = Path(QStringLiteral("nada/NODB.FDB"));
    QDir(dir_.path()).mkpath(QStringLiteral("otra"));
    WriteProgramFile(Path(QStringLiteral("otra/vexorkuz")), ProbeBinary("1.1.0.0"));
    const struct {
        QByteArray debug;
        QStringList args;
        QString program;
        QString flags;
    } cases[] = {
        {{},
         {QStringLiteral("-x")},
         Inst(QStringLiteral("vexorkuz")),
         "(0), hemos sido llamado por nosotros mismos (1)"},
        {" Desarrollando=\"Si\"",
         {},
         Inst(QStringLiteral("vexorkuz")),
         "(1), hemos sido llamado por nosotros mismos (0)"},
        {{},
         {},
         Path(QStringLiteral("otra/vexorkuz")),
         "(0), hemos sido llamado por nosotros mismos (0)"},
    };
    for (const auto& c : cases) {
        QFile::remove(S(QStringLiteral("vexorkuz.xml"))); // holds the last case's options
        BaseOn(missing, Inst(), c.debug);
        auto app = Start(c.args, c.program);
        EXPECT_FALSE(Actualizar(*app)) << c.flags.toStdString();
        // The same sentence is traced whatever the reason, with the values that led to it. In the
        // first two cases both folders read ".../inst/" and the flags tell the reason; in the
        // third both flags are 0 and the folders differ.
        const QString line = "...salir, porque estamos desarrollando " + c.flags +
                             ", nuestra carpeta (" + QFileInfo(c.program).path() +
                             "/) es distinta a la de instalación (" + Inst() + ")";
        EXPECT_TRUE(Trace().contains(line)) << line.toStdString();
        EXPECT_FALSE(QFileInfo::exists(S(QStringLiteral("vexorkuz"))));
    }
}

// The rows are passed over, in turn, for another program's name, a required version V8 that the
// database does not list, an equal version, an older one and one that is not numeric.
TEST_F(SelfUpdate, NothingToDoWhenNoNewerRowCounts) {
    db_.Isql(QStringLiteral("insert into Z_CONTROL_VERSION (NOMBRE) values ('V7');"));
    const struct {
        const char* name;
        const char* version;
        const char* dependsOn;
    } cases[] = {{"OTRO", "1.2.0.0", nullptr},
                 {"VEXORKUZ", "1.2.0.0", "V8"},
                 {"VEXORKUZ", "1.1.0.0", nullptr},
                 {"VEXORKUZ", "1.0.0.0", nullptr},
                 {"VEXORKUZ", "1.2.a", nullptr}};
    Base();
    for (const auto& c : cases) {
        db_.Isql(QStringLiteral("delete from EJECUTABLES;"));
        PublishProgram(db_.Path(), c.name, ProbeBinary("1.2.0.0"), c.version, kPublished,
                       c.dependsOn ? QString(c.dependsOn) : QString());
        auto app = Start();
        EXPECT_FALSE(Actualizar(*app)) << c.name << " " << c.version;
        const QString trace = Trace();
        EXPECT_TRUE(trace.contains("Actualizar: No tenemos que hacer nada, seguimos funcionando."))
            << c.name << " " << c.version;
        EXPECT_FALSE(trace.contains("es más nueva que la mía")) << c.version;
        EXPECT_FALSE(QFileInfo::exists(S(QStringLiteral("vexorkuz"))));
    }
    // A row that depends on a version the database lists counts.
    db_.Isql(QStringLiteral("delete from EJECUTABLES;"));
    Publish(QStringLiteral("1.2.0.0"), QStringLiteral("V7"));
    auto app = Start();
    EXPECT_TRUE(Actualizar(*app));
    EXPECT_EQ(Report(), Started(app->IniFileName()));
}

TEST_F(SelfUpdate, NewerProgramIsWrittenIntoAnEmptyStartFolderAndStarted) {
    Publish(QStringLiteral("1.2.0.0"));
    Base();
    // Started with "-t", the program passes "-d" on to the one it starts, hence the true given to
    // Started below.
    auto app = Start({QStringLiteral("-t")});
    ASSERT_FALSE(QFileInfo::exists(S(QStringLiteral("vexorkuz"))));
    EXPECT_TRUE(Actualizar(*app));
    const QFileInfo written(S(QStringLiteral("vexorkuz")));
    EXPECT_EQ(Read(written.filePath()), ProbeBinary("1.2.0.0"));
    EXPECT_TRUE(written.isExecutable());
    EXPECT_EQ(written.lastModified(), Local(kPublished));
    EXPECT_EQ(Report(), Started(app->IniFileName(), true));

    const QString trace = Trace();
    const qsizetype newer =
        trace.indexOf("La versión en la base de datos es más nueva que la mía.");
    const qsizetype start =
        trace.indexOf("Arrancando: " + S("vexorkuz") + " -x \"" + app->IniFileName() + "\" -d");
    // Needed besides the next check: indexOf gives -1 for a missing text, and any found start
    // would be greater than that.
    EXPECT_GE(newer, 0);
    EXPECT_GT(start, newer) << trace.toStdString();
    // The password is in the options file that this start reads, and tracing is at level "all".
    EXPECT_FALSE(trace.contains("masterkey"));
}

TEST_F(SelfUpdate, TheStartFolderCopyIsWrittenOnlyWhenOlder) {
    Publish(QStringLiteral("1.2.0.0"));
    Base();
    // The extra bytes leave the version marker intact and do not stop the program from running,
    // but they make this copy differ from the published one, so an overwrite would show.
    const QByteArray current = ProbeBinary("1.2.0.0") + "local copy";
    const struct {
        QByteArray copy;
        QByteArray after;
        QString line;
    } cases[] = {
        {ProbeBinary("1.1.0.0"), ProbeBinary("1.2.0.0"),
         "La versión en la base de datos es más nueva que la de la carpeta de arranque (" + S() +
             ")."},
        {current, current, "El ejecutable de la carpeta de arranque (" + S() + ") es actual."},
    };
    for (const auto& c : cases) {
        auto app = Start();
        WriteProgramFile(S(QStringLiteral("vexorkuz")), c.copy, kInstalled);
        EXPECT_TRUE(Actualizar(*app));
        EXPECT_EQ(Read(S(QStringLiteral("vexorkuz"))), c.after);
        const QString trace = Trace();
        const qsizetype newer =
            trace.indexOf("La versión en la base de datos es más nueva que la mía.");
        // Searching from newer on demands that this line follow the first one. If newer is -1, the
        // search begins at the last character, finds nothing, and -1 > -1 fails.
        EXPECT_GT(trace.indexOf(c.line, newer), newer) << c.line.toStdString();
        EXPECT_EQ(Report(), Started(app->IniFileName()));
    }
}

TEST_F(SelfUpdate, ListedFilesAreCopiedWhenNewerAndOnlyInsideTheStartFolder) {
    Publish(QStringLiteral("1.2.0.0"));
    // Ten days before kInstalled, 10 November 2025. antiguo.txt is older in inst/ than in S and
    // stays; nuevo.txt has the dates the other way round and is copied.
    const QDateTime older = kInstalled.addDays(-10);
    Write(Inst("antiguo.txt"), "inst antiguo", older);
    Write(Inst("nuevo.txt"), "inst nuevo", kInstalled);
    Write(Inst("a;b.txt"), "con punto y coma", kInstalled);
    Write(Inst("sub/dir/f.txt"), "en subcarpeta", kInstalled);
    // This and abs.txt really exist where the list points, so their absence from S comes from the
    // refusal and not from a missing source.
    Write(Path("fuera.txt"), "fuera", kInstalled);
    Write(Path("abs/abs.txt"), "absoluto", kInstalled);
    Base({}, "antiguo.txt;nuevo.txt;falta.txt;\"a;b.txt\";sub/dir/f.txt;../fuera.txt;" +
                 Path("abs/abs.txt"));
    auto app = Start();
    Write(S("antiguo.txt"), "S antiguo", kInstalled);
    Write(S("nuevo.txt"), "S nuevo", older);
    // Two seconds of slack for file systems with coarse time stamps; the source's date in 2025
    // would still fall far short.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    EXPECT_TRUE(Actualizar(*app));

    EXPECT_EQ(Read(S("antiguo.txt")), "S antiguo");
    EXPECT_EQ(Read(S("nuevo.txt")), "inst nuevo");
    EXPECT_GE(QFileInfo(S("nuevo.txt")).lastModified(), before); // the time of the copy
    EXPECT_EQ(Read(S("a;b.txt")), "con punto y coma");
    EXPECT_EQ(Read(S("sub/dir/f.txt")), "en subcarpeta");
    EXPECT_EQ(FilesUnder(S()), QStringList({"a;b.txt", "antiguo.txt", "nuevo.txt", "sub/dir/f.txt",
                                            "vexorkuz", "vexorkuz.xml"}));
    // Where "../fuera.txt" would land when joined to S, one level above what FilesUnder(S()) can
    // see.
    EXPECT_FALSE(QFileInfo::exists(Path("home/.config/vexorkuz/fuera.txt")));

    const QString trace = Trace();
    EXPECT_TRUE(trace.contains("El fichero nuevo.txt ya existe en el destino. Se borra antes de "
                               "copiarlo."));
    EXPECT_TRUE(trace.contains("Fichero copiado: " + Inst("nuevo.txt") + "->" + S("nuevo.txt")));
    EXPECT_FALSE(trace.contains("Fichero copiado: " + Inst("antiguo.txt")));
    EXPECT_FALSE(trace.contains("falta.txt->"));
    for (const QString& name : {QStringLiteral("../fuera.txt"), Path("abs/abs.txt")})
        EXPECT_TRUE(trace.contains("Fichero a copiar \"" + name + "\" no admitido"))
            << name.toStdString();
    EXPECT_EQ(Report(), Started(app->IniFileName()));
}

TEST_F(SelfUpdate, DamagedProgramIsReportedAndTheRunningOneRestarted) {
    const QByteArray damaged = "not a zlib stream";
    Publish(QStringLiteral("1.2.0.0"), {}, &damaged);
    Base();
    // A mode other than the 0755 of WriteProgramFile, so the check on the copy shows that it took
    // its permissions from the running program.
    QFile::setPermissions(Inst("vexorkuz"), QFile::Permissions(0x7550));
    const QString text =
        "Error al actualizar el ejecutable: Error al descomprimir: datos gzip/zlib erróneos.";

    QStringList errores;
    TInitAppErrores::Errores = &errores;
    auto app = Start();
    EXPECT_TRUE(Actualizar(*app));
    EXPECT_EQ(errores, QStringList{text});
    EXPECT_TRUE(Trace().contains(text));
    const QFileInfo copy(S(QStringLiteral("vexorkuz")));
    EXPECT_EQ(Read(copy.filePath()), ProbeBinary("1.1.0.0"));
    EXPECT_EQ(copy.lastModified(), kInstalled);
    // The mask drops the second digit, which Qt fills in for the current user and which can vary
    // with who runs the test. 0x7550 & 0x7077 leaves 0x7050: owner and group bits, none for
    // others.
    EXPECT_EQ(copy.permissions() & 0x7077, QFile::Permissions(0x7050));
    EXPECT_EQ(Report(), Started(app->IniFileName()));

    // The default hook raises: the connection is freed, nothing half-written stays.
    TInitAppErrores::Errores = nullptr;
    // The first run left a copy of the running program here, which would otherwise appear in the
    // file list below.
    QFile::remove(copy.filePath());
    auto other = Start();
    EXPECT_EQ(ErrorOf([&] { Actualizar(*other); }), text);
    EXPECT_EQ(FilesUnder(S()), QStringList({"vexorkuz.xml"}));
    // Counts user connections other than the one asking; the flag leaves out the server's own.
    // Both start-up objects are still alive here, so the connection cannot have been closed by
    // their destruction.
    EXPECT_EQ(db_.Scalar("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 and "
                         "MON$ATTACHMENT_ID <> current_connection"),
              "0");
    EXPECT_FALSE(QFileInfo::exists(report_));
}

// The program runs from the start folder itself: it moves aside to vexorkuz.old.
class SelfUpdateInStartFolder : public SelfUpdate {
protected:
    // The base fixture is already built, so S() and db_ can be used. S has to be created by hand
    // because no Start has run yet, and it is also given as the installation folder: a program
    // outside that folder would skip the update.
    SelfUpdateInStartFolder() {
        QDir().mkpath(S());
        WriteProgramFile(S(QStringLiteral("vexorkuz")), ProbeBinary("1.1.0.0"), kInstalled);
        BaseOn(db_.Path(), S());
    }
    std::unique_ptr<TInitAppErrores> StartHere() const {
        return Start({}, S(QStringLiteral("vexorkuz")));
    }
};

TEST_F(SelfUpdateInStartFolder, TheProgramMovesAsideAndTheNewOneIsWritten) {
    Publish(QStringLiteral("1.2.0.0"));
    Write(S("vexorkuz.old"), "older still", kInstalled.addDays(-30));
    auto app = StartHere();
    EXPECT_TRUE(Actualizar(*app));
    EXPECT_EQ(Read(S("vexorkuz.old")), ProbeBinary("1.1.0.0"));
    EXPECT_EQ(Read(S("vexorkuz")), ProbeBinary("1.2.0.0"));
    EXPECT_EQ(Report(), Started(app->IniFileName()));
}

TEST_F(SelfUpdateInStartFolder, AFailedWriteGivesTheProgramItsNameBack) {
    const QByteArray damaged = "not a zlib stream";
    Publish(QStringLiteral("1.2.0.0"), {}, &damaged);
    QStringList errores;
    TInitAppErrores::Errores = &errores;
    auto app = StartHere();
    EXPECT_TRUE(Actualizar(*app));
    ASSERT_EQ(errores.size(), 1);
    EXPECT_EQ(Read(S("vexorkuz")), ProbeBinary("1.1.0.0"));
    // A rename keeps the modification time, so the old date goes with the program getting its name
    // back.
    EXPECT_EQ(QFileInfo(S("vexorkuz")).lastModified(), kInstalled);
    EXPECT_FALSE(QFileInfo::exists(S("vexorkuz.old")));
    EXPECT_EQ(Report(), Started(app->IniFileName()));
}

TEST_F(SelfUpdateInStartFolder, AnOldNameThatCannotBeDeletedIsReported) {
    Publish(QStringLiteral("1.2.0.0"));
    // A folder with something in it cannot be deleted as a file, whatever the user's rights; a
    // permission bit would not stop root.
    QDir().mkpath(S("vexorkuz.old/dentro"));
    QStringList errores;
    TInitAppErrores::Errores = &errores;
    auto app = StartHere();
    EXPECT_TRUE(Actualizar(*app));
    EXPECT_EQ(errores, QStringList{"Error al actualizar el ejecutable: No se puede borrar el "
                                   "programa " +
                                   S("vexorkuz.old")});
    EXPECT_EQ(Read(S("vexorkuz")), ProbeBinary("1.1.0.0"));
    EXPECT_EQ(Report(), Started(app->IniFileName()));
}

TEST_F(SelfUpdate, ACurrentCopyThatCannotRunEndsTheRun) {
    Publish(QStringLiteral("1.2.0.0"));
    Base();
    auto app = Start();
    WriteProgramFile(S(QStringLiteral("vexorkuz")), ProbeBinary("1.2.0.0"), kInstalled,
                     QFile::Permissions(0x6644));
    EXPECT_EQ(ErrorOf([&] { Actualizar(*app); }), "Error al arrancar la aplicación actualizada.");
    // No report is expected, and WaitForProbe uses up its whole time when none comes, so the wait
    // is cut from 20 s to half a second.
    EXPECT_TRUE(WaitForProbe(report_, 500).isEmpty());
}

// a.txt is listed and present in inst/, so its absence from S shows that the connection comes
// before the copying.
TEST_F(SelfUpdate, ADatabaseThatCannotBeReachedEndsTheRunAndTouchesNoFile) {
    BaseOn(Path(QStringLiteral("nada/NODB.FDB")), Inst(), {}, QStringLiteral("a.txt"));
    Write(Inst("a.txt"), "a", kInstalled);
    auto app = Start();
    // Taken after Start, so that files the start itself puts in S are not counted as changes.
    const QStringList before = FilesUnder(S());
    EXPECT_TRUE(ErrorOf([&] { Actualizar(*app); }).contains("NODB.FDB"));
    EXPECT_EQ(FilesUnder(S()), before);
    EXPECT_FALSE(QFileInfo::exists(S("vexorkuz")));
}

} // namespace
