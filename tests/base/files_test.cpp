/*
 * Checks helpers that read version numbers from files, join and create folders, open streams by
 * name, name components and report system errors. Tests that need files run on a fixture with its
 * own temporary directory: they write small files there, call a helper and compare what it
 * returns, in places also the messages it traced. The pure text functions are checked through
 * tables of inputs and expected results. Changes to the environment and to standard output are
 * made through scoped objects, so the braces around them decide how long a change lasts.
 */
#include "base/exception.h"
#include "base/vexutils.h"

#include "tests/support/redirect.h"
#include "utils_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// The ASSERT leaves this function but not the test that called it, so after a failed open the test
// goes on with the file missing. The QFile destructor flushes and closes, so callers can read the
// file as soon as this returns.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A file that can't be opened gives the same empty array as an empty file, so compare the result
// with non-empty text.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// GoogleTest builds a new fixture object for each test, so file names can be reused between tests
// without clashing.
class FilesTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a usable
    // directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(FilesTest, OurProgramsCarryTheCompiledVersion) {
    EXPECT_EQ(ProgramVersion(), QStringLiteral(VEX_VERSION));
    EXPECT_EQ(GetFileVers(QCoreApplication::applicationFilePath()), QStringLiteral(VEX_VERSION));
    // A program that calls none of the base routines carries it too.
    EXPECT_EQ(GetFileVers(QStringLiteral(VEX_VERSION_PROBE)), QStringLiteral(VEX_VERSION));

    // Only the marker's text followed by a dotted number and its terminating zero counts.
    // Built at run time, so that this program carries no second marker.
    const QByteArray marker = QByteArray("VEX") + "VERSION:";
    // Three decoys come before the real marker: one followed at once by a zero, one by letters,
    // and "9.9x", whose number doesn't end at the zero. The search must go on past each of them to
    // reach 2.3.4. The zeros are appended as characters because a "\0" literal would append
    // nothing.
    WriteFile(Path(QStringLiteral("marked.bin")), "xx" + marker + '\0' + marker + "abc" + '\0' +
                                                      marker + "9.9x" + '\0' + marker + "2.3.4" +
                                                      '\0' + "rest");
    EXPECT_EQ(GetFileVers(Path(QStringLiteral("marked.bin"))), QStringLiteral("2.3.4"));
}

TEST_F(FilesTest, SharedLibrariesGiveTheVersionOfTheirName) {
    // The content holds no marker, so the version can come from the name alone.
    WriteFile(Path(QStringLiteral("libdemo.so.1.2.3")), "ELF");
    // The link's own name would give just 1, so the 1.2.3 expected for it shows that the name of
    // the linked file is used.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("libdemo.so.1.2.3")),
                            Path(QStringLiteral("libdemo.so.1"))));
    EXPECT_EQ(GetFileVers(Path(QStringLiteral("libdemo.so.1.2.3"))), QStringLiteral("1.2.3"));
    EXPECT_EQ(GetFileVers(Path(QStringLiteral("libdemo.so.1"))), QStringLiteral("1.2.3"));
}

TEST_F(FilesTest, FilesWithoutVersionWarnAndGiveNothing) {
    WriteFile(Path(QStringLiteral("plain.txt")), "hello");
    WriteFile(Path(QStringLiteral("libplain.so")), "hello");
    for (const QString& name : {QStringLiteral("plain.txt"), QStringLiteral("libplain.so"),
                                QStringLiteral("missing.exe")}) {
        // Made anew for each name, so the exact one-message comparison sees the warning of this
        // call alone.
        TraceCapture trace(tlWarning);
        EXPECT_EQ(GetFileVers(Path(name)), QString()) << name.toStdString();
        EXPECT_EQ(trace.Messages(),
                  QStringList{QStringLiteral("GetFileVers: El fichero \"%1\" no lleva "
                                             "información de versión.")
                                  .arg(Path(name))});
    }
}

// Parts are compared as numbers from the left: 1.10 is above 1.9 because 10 > 9. The comparison
// ends with the shorter version, so 0 doesn't mean that the texts are equal: 1.2 and 1.2.3 give 0.
// A part that isn't a number gives -2 if it is reached before a difference. As -2 is negative too,
// callers must test for it before they read a negative result as "older".
TEST(VersionsTest, CompareVersions) {
    const struct {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.10", "1.9", 1},
        {"1.9", "1.10", -1},
        {"1.2", "1.2.3", 0},
        {"1.2.3", "1.2.4", -1},
        {"1.0.0.0", "1.0.0.0", 0},
        {"2.0", "10.0", -1},
        {"1.a", "1.2", -2},
        {"1.2", "1.2.a", 0}, // the extra part is never compared
        {"2.a", "1.0", 1},   // stops at the first difference
        {"", "1", -2},
        {"1", "", -2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected)
            << c.a << " vs " << c.b;
}

// The number is what stands before the underscore in the file name itself. Folders don't count, so
// "/dir_7/prog" gives -1, as does a prefix that is empty or not numeric.
TEST(VersionsTest, VersionFromFileName) {
    const struct {
        const char* name;
        int expected;
    } cases[] = {
        {"125_prog.exe", 125},
        {"/opt/vexor/7_vexorkuz", 7},
        {"prog.exe", -1},
        {"x_1", -1},
        {"_1", -1},
        {"/dir_7/prog", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionFromFileName(QString::fromUtf8(c.name)), c.expected) << c.name;
}

// Both kinds of slash are turned into the requested separator, then the parts meet with exactly
// one between them. An empty part adds no separator, so "a" with "" stays "a" and "" with "/b"
// keeps its leading slash.
TEST(JoinFoldersTest, OneSeparatorBetweenNormalisedParts) {
    const struct {
        const char* a;
        const char* b;
        QChar sep;
        const char* expected;
    } cases[] = {
        {"C:\\a\\", "\\b", QLatin1Char('\\'), "C:\\a\\b"},
        {"a\\b", "c", QLatin1Char('/'), "a/b/c"},
        {"a/", "/b", QChar(), "a/b"}, // 0 means "/"
        {"", "/b", QLatin1Char('/'), "/b"},
        {"a", "", QLatin1Char('/'), "a"},
        {"/", "x", QLatin1Char('/'), "/x"}, // the root stays absolute
        {"/", "/x", QLatin1Char('/'), "/x"},
        {"/", "", QLatin1Char('/'), "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinFolders(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.sep),
                  QString::fromUtf8(c.expected))
            << c.a << " + " << c.b;

    TraceCapture trace;
    // The result is dropped because the trace is what counts here. It shows "a/", already
    // converted but with its separator still at the end.
    JoinFolders(QStringLiteral("a\\"), QStringLiteral("b"), QLatin1Char('/'));
    EXPECT_EQ(trace.Messages(), QStringList{QStringLiteral("JoinFolders(a/,b): a/b")});
}

TEST_F(FilesTest, ForceFoldersCreatesEveryMissingLevel) {
    // Neither x nor x/y exists yet, so one call has to create both.
    const QString deep = Path(QStringLiteral("x/y"));
    EXPECT_TRUE(ForceFolders(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(ForceFolders(deep)); // already there
    EXPECT_FALSE(ForceFolders(QString()));
    WriteFile(Path(QStringLiteral("file")), "x");
    // A plain file stands where a folder would be needed, so creation has to fail.
    EXPECT_FALSE(ForceFolders(Path(QStringLiteral("file/sub"))));
}

TEST_F(FilesTest, IsFolderWritableProbesWithAFreeName) {
    // Takes a name of the kind the probe uses, so the probe has to find another one.
    WriteFile(Path(QStringLiteral("vexortmp_0")), "taken");
    EXPECT_TRUE(IsFolderWritable(dir.path()));
    // The unchanged listing shows that the probe file was removed and the existing file was kept.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"vexortmp_0"});
    EXPECT_FALSE(IsFolderWritable(Path(QStringLiteral("missing"))));
    if (geteuid() != 0) { // root writes anywhere
        const QString locked = Path(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkdir(locked));
        // Readable and searchable but not writable. The folder stays empty, so removing it later
        // needs write access to its parent only.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(IsFolderWritable(locked));
    }
}

TEST_F(FilesTest, GetFileSymLinkFollowsLinksOnly) {
    const QString target = Path(QStringLiteral("real.exe"));
    const QString link = Path(QStringLiteral("link.exe"));
    WriteFile(target, "x");
    ASSERT_TRUE(QFile::link(target, link));
    TraceCapture trace;
    EXPECT_EQ(GetFileSymLink(link), target);
    EXPECT_EQ(GetFileSymLink(target), target);
    // Both calls trace into the same capture, so just the first two messages, those for the link,
    // are compared.
    EXPECT_EQ(trace.Messages().mid(0, 2),
              (QStringList{"GetFileSymLink(" + link + ")...", "...GetFileSymLink: " + target}));
}

TEST_F(FilesTest, OpenNamedStreamOverFilesAndStandardHandles) {
    // An empty name gives a null pointer rather than an error, unlike a missing file opened for
    // reading further down.
    EXPECT_EQ(OpenNamedStream(QString(), true), nullptr);

    const QString file = Path(QStringLiteral("out.txt"));
    // Longer than the "abc" written next, so leftover bytes would show if the file weren't
    // truncated.
    WriteFile(file, "old content");
    OpenNamedStream(file, true)->WriteBytes("abc"); // truncates
    EXPECT_EQ(OpenNamedStream(file, false)->ReadRemaining(), QByteArray("abc"));
    EXPECT_NE(ErrorOf([&] { OpenNamedStream(Path(QStringLiteral("none")), false); }),
              QStringLiteral("<no error>"));

    const QString captured = Path(QStringLiteral("stdout.txt"));
    {
        // The redirection lasts until the closing brace, and the captured file is read after it.
        // The mixed case in the stream's name shows that standard names match in any case.
        RedirectedFd redirect(STDOUT_FILENO, captured);
        OpenNamedStream(QStringLiteral("STD_Output"), true)->WriteBytes("to stdout");
    }
    EXPECT_EQ(ReadFile(captured), QByteArray("to stdout"));
    EXPECT_NE(OpenNamedStream(QStringLiteral("std_error"), true), nullptr);
    EXPECT_NE(OpenNamedStream(QStringLiteral("std_input"), false), nullptr);
}

// Gives an address that lies inside the test program itself.
void FunctionOfTheProgram() {}

TEST(SystemTest, ModuleFileNames) {
    EXPECT_EQ(GetModuleFileNameStr(reinterpret_cast<const void*>(&FunctionOfTheProgram)),
              QCoreApplication::applicationFilePath());
    // Expects zlib to be a shared library. Linked statically, the function would belong to the
    // program's own file.
    const QString zlib = GetModuleFileNameStr(reinterpret_cast<const void*>(&zlibVersion));
    EXPECT_TRUE(QFileInfo(zlib).isAbsolute() && zlib.contains(QStringLiteral("libz.so")))
        << zlib.toStdString();
    EXPECT_EQ(GetModuleFileNameStr(nullptr), QString());
}

TEST(SystemTest, ComponentNamesAmongTheOwnersChildren) {
    QObject owner;
    auto* query = new QObject(&owner);
    query->setObjectName(QStringLiteral("Query"));
    (new QObject(&owner))->setObjectName(QStringLiteral("Query1"));
    auto* timer = new QTimer(&owner);
    timer->setObjectName(QStringLiteral("Timer1"));

    // Query and Query1 are taken, so the first free name is Query2. With true as the last argument
    // a number is added from the start, counting from 0, which gives Query0.
    EXPECT_EQ(UniqueComponentName(&owner, QStringLiteral("Query"), false),
              QStringLiteral("Query2"));
    EXPECT_EQ(UniqueComponentName(&owner, QStringLiteral("Query"), true), QStringLiteral("Query0"));
    EXPECT_EQ(UniqueComponentName(&owner, QStringLiteral("Form"), false), QStringLiteral("Form"));
    EXPECT_EQ(UniqueComponentName(nullptr, QStringLiteral("Query"), false), QString());
    EXPECT_EQ(UniqueComponentName(&owner, QString(), false), QString());

    EXPECT_EQ(FindComponentByName(&owner, QStringLiteral("qUERY")), query);
    EXPECT_EQ(FindComponentByName(&owner, QStringLiteral("timer1"), &QTimer::staticMetaObject),
              timer);
    // The class filter accepts derived classes, so a QTimer is found as a QObject, while the plain
    // QObject named Query isn't found as a QTimer.
    EXPECT_EQ(FindComponentByName(&owner, QStringLiteral("timer1"), &QObject::staticMetaObject),
              timer);
    EXPECT_EQ(FindComponentByName(&owner, QStringLiteral("Query"), &QTimer::staticMetaObject),
              nullptr);
    EXPECT_EQ(FindComponentByName(nullptr, QStringLiteral("Query")), nullptr);
}

// Sets or removes an environment variable while it lives.
class ScopedEnv {
public:
    // The initialisers save the old state before the body changes it. A null value removes the
    // variable.
    ScopedEnv(const char* name, const char* value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // The saved flag is needed because an unset variable and one set to an empty text both read as
    // an empty array.
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    // A copy would restore the variable a second time, at the wrong moment.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Kept as a pointer without copying the text, so the name must outlive the object, as string
    // literals do.
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(SystemTest, UserNameFromTheEnvironmentThenThePasswordDatabase) {
    {
        ScopedEnv username("USERNAME", "pepe");
        ScopedEnv user("USER", "juan");
        EXPECT_EQ(GetUserNameEnv(), QStringLiteral("pepe"));
    }
    {
        ScopedEnv username("USERNAME", nullptr);
        ScopedEnv user("USER", "juan");
        EXPECT_EQ(GetUserNameEnv(), QStringLiteral("juan"));
    }
    // With both variables gone the name must come from elsewhere. It depends on the machine, so
    // the test asks only that it isn't empty.
    ScopedEnv username("USERNAME", nullptr);
    ScopedEnv user("USER", nullptr);
    EXPECT_FALSE(GetUserNameEnv().isEmpty());
    EXPECT_FALSE(GetComputerNameStr().isEmpty());
}

TEST(SystemTest, RaiseOSErrorAddsCodeAndDescription) {
    // The system's description can vary with the locale, so it is looked up rather than written
    // out.
    const QString noEntry = QString::fromLocal8Bit(std::strerror(ENOENT));
    try {
        RaiseOSError(QStringLiteral("No se pudo abrir"), ENOENT);
        FAIL() << "no error";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se pudo abrir (2): ") + noEntry);
        EXPECT_EQ(e.ErrorCode(), ENOENT);
    }
    // Without a code argument the error is taken from errno, so it has to be set just before the
    // call.
    errno = EACCES;
    EXPECT_EQ(ErrorOf([] { RaiseOSError(QStringLiteral("x")); }),
              QStringLiteral("x (13): ") + QString::fromLocal8Bit(std::strerror(EACCES)));
}

} // namespace
