#include "tests/support/firebird_fixture.h"

#include "base/exception.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <cstdio>

#include <unistd.h>

namespace {

constexpr int kIsqlTimeoutMs = 120000;

const char kFirebirdConf[] = "# Written by the test support for one test process.\n"
                             "Providers = Engine12, Remote\n"
                             "ServerMode = SuperClassic\n";

// The installed Firebird root: where intl/ and plugins/ of the system live.
QString SystemFirebirdRoot() {
    QStringList candidates;
    if (const QString env = qEnvironmentVariable("FIREBIRD"); !env.isEmpty())
        candidates << env;
    const QDir usrLib(QStringLiteral("/usr/lib"));
    for (const QString& arch : usrLib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        candidates << usrLib.filePath(arch + QStringLiteral("/firebird/3.0"));
    candidates << QStringLiteral("/usr/lib/firebird/3.0") << QStringLiteral("/opt/firebird");
    for (const QString& root : candidates) {
        if (QFileInfo(root + QStringLiteral("/intl/libfbintl.so")).isFile() &&
            QFileInfo(root + QStringLiteral("/plugins/libEngine12.so")).isFile())
            return root;
    }
    throw Exception(QStringLiteral("Firebird's embedded engine is not installed "
                                   "(firebird3.0-server-core); looked in: ") +
                    candidates.join(QStringLiteral(", ")));
}

void WriteFile(const QString& path, const QByteArray& content) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
}

void Require(bool ok, const QString& what) {
    if (!ok)
        throw Exception(QStringLiteral("Cannot prepare the Firebird test run: ") + what);
}

// A hard link where the file system allows it, else a copy; never a symbolic link.
void LinkOrCopy(const QString& from, const QString& to) {
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return;
    Require(QFile::copy(from, to), QStringLiteral("copy ") + from);
}

void PrepareRoot(const QString& run, const QString& system) {
    const QDir dir(run);
    for (const char* sub : {"lock", "tmp", "intl"})
        Require(dir.mkdir(QLatin1String(sub)), QStringLiteral("mkdir ") + QLatin1String(sub));
    WriteFile(dir.filePath(QStringLiteral("firebird.conf")), kFirebirdConf);
    LinkOrCopy(system + QStringLiteral("/intl/libfbintl.so"),
               dir.filePath(QStringLiteral("intl/libfbintl.so")));
    Require(QFile::copy(system + QStringLiteral("/intl/fbintl.conf"),
                        dir.filePath(QStringLiteral("intl/fbintl.conf"))),
            QStringLiteral("copy fbintl.conf"));
    for (const char* name : {"plugins", "firebird.msg"}) {
        const QString target = system + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(target))
            Require(QFile::link(target, dir.filePath(QLatin1String(name))),
                    QStringLiteral("link ") + target);
    }
}

QString FindIsql(const QString& system) {
    QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty() && QFileInfo(system + QStringLiteral("/bin/isql")).isExecutable())
        isql = system + QStringLiteral("/bin/isql");
    if (isql.isEmpty())
        throw Exception(QStringLiteral("isql-fb is not installed (firebird3.0-utils)"));
    return isql;
}

// A text as an SQL string literal.
QString Quoted(const QString& text) {
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

QString ScriptPath(const QString& name) {
    const QString path =
        QFileInfo(name).isAbsolute() ? name : QStringLiteral(VEX_SOURCE_DIR "/db/") + name;
    if (!QFileInfo(path).isFile())
        throw Exception(QStringLiteral("SQL script not found: ") + path);
    return path;
}

// Runs isql-fb with the statements on its standard input, in UTF-8 both ways.
QString RunIsql(QStringList args, const QString& statements, const QString& what) {
    args.prepend(QStringLiteral("UTF8"));
    args.prepend(QStringLiteral("-ch"));
    args.prepend(QStringLiteral("-q")); // no banners
    args.prepend(QStringLiteral("-b")); // stop at the first error, with exit code 1
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(EmbeddedFirebird::Instance().IsqlProgram(), args);
    if (!isql.waitForStarted(kIsqlTimeoutMs))
        throw Exception(QStringLiteral("isql-fb did not start: ") + isql.errorString());
    isql.write(statements.toUtf8());
    isql.closeWriteChannel();
    const bool finished = isql.waitForFinished(kIsqlTimeoutMs);
    if (!finished) {
        isql.kill();
        isql.waitForFinished();
    }
    const QString output = QString::fromUtf8(isql.readAll());
    if (!finished || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        throw Exception(QStringLiteral("isql-fb failed %1 (exit code %2):\n%3")
                            .arg(what, QString::number(isql.exitCode()), output));
    return output;
}

} // namespace

const EmbeddedFirebird& EmbeddedFirebird::Instance() {
    static const EmbeddedFirebird run;
    return run;
}

EmbeddedFirebird::EmbeddedFirebird() : dir_(QDir::tempPath() + QStringLiteral("/vex-fb-XXXXXX")) {
    Require(dir_.isValid(), QStringLiteral("no temporary folder: ") + dir_.errorString());
    runFolder_ = dir_.path();
    const QString system = SystemFirebirdRoot();
    PrepareRoot(runFolder_, system);
    isql_ = FindIsql(system);
    qputenv("FIREBIRD", QFile::encodeName(runFolder_));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(runFolder_ + QStringLiteral("/lock")));
    qputenv("FIREBIRD_TMP", QFile::encodeName(runFolder_ + QStringLiteral("/tmp")));
    qputenv("ISC_USER", TestDatabase::kUser);
    qputenv("ISC_PASSWORD", TestDatabase::kPassword);
}

namespace {

// Creates a database from the scripts with isql-fb.
void CreateDatabase(const QString& path, const QStringList& scripts) {
    QString statements = QStringLiteral("CREATE DATABASE %1 USER %2 PASSWORD %3 PAGE_SIZE 8192 "
                                        "DEFAULT CHARACTER SET WIN1252;\n")
                             .arg(Quoted(path), Quoted(QLatin1String(TestDatabase::kUser)),
                                  Quoted(QLatin1String(TestDatabase::kPassword)));
    for (const QString& script : scripts)
        statements += QStringLiteral("INPUT %1;\n").arg(Quoted(ScriptPath(script)));
    statements += QStringLiteral("COMMIT;\n");
    RunIsql({}, statements, QStringLiteral("creating ") + path);
}

// Building a database through isql-fb takes about a second, and ctest runs every test in a
// process of its own. So each set of scripts is built once for all processes, in a shared
// folder under a name taken from the scripts' names and contents; tests copy that file,
// which nothing holds open. A process that finds no template builds one under a private
// name and renames it into place, so no process ever copies a half-built file.
QString TemplateFor(const QStringList& scripts) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString& script : scripts) {
        QFile file(ScriptPath(script));
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot read %1").arg(file.fileName()));
        hash.addData(script.toUtf8() + '\0' + file.readAll() + '\0');
    }
    const QString folder =
        QDir::tempPath() + QStringLiteral("/vexorkuz-fb-templates-%1").arg(getuid());
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(hash.result().toHex()) +
                         QStringLiteral(".fdb");
    if (QFileInfo::exists(path))
        return path;
    // Threads of one process may build the same template at once: each needs a name of its own.
    static std::atomic<int> builds{0};
    const QString building =
        path + QStringLiteral(".%1-%2.building").arg(getpid()).arg(builds.fetch_add(1));
    try {
        CreateDatabase(building, scripts);
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // POSIX rename replaces atomically whatever another process put there meanwhile (an equal
    // file). QFile::rename would instead fall back to copying over it, truncating the file that
    // other processes may be reading.
    if (::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) !=
        0) {
        QFile::remove(building);
        throw Exception(QStringLiteral("Cannot move %1 to %2").arg(building, path));
    }
    return path;
}

} // namespace

TestDatabase::TestDatabase(const QStringList& scripts)
    : dir_(EmbeddedFirebird::Instance().RunFolder() + QStringLiteral("/db-XXXXXX")) {
    if (!dir_.isValid())
        throw Exception(QStringLiteral("No folder for a test database: ") + dir_.errorString());
    path_ = dir_.filePath(QStringLiteral("test.fdb"));
    const QString source = TemplateFor(scripts);
    if (!QFile::copy(source, path_))
        throw Exception(QStringLiteral("Cannot copy %1 to %2").arg(source, path_));
}

QStringList TestDatabase::ConnectParams(const QString& charset) {
    QStringList params{QStringLiteral("user_name=") + QLatin1String(kUser),
                       QStringLiteral("password=") + QLatin1String(kPassword)};
    if (!charset.isEmpty())
        params << QStringLiteral("lc_ctype=") + charset;
    return params;
}

QString TestDatabase::Isql(const QString& statements) const {
    const QString& name = name_.isEmpty() ? path_ : name_;
    return RunIsql({QStringLiteral("-user"), QLatin1String(kUser), QStringLiteral("-password"),
                    QLatin1String(kPassword), name},
                   statements, QStringLiteral("on ") + name);
}

QString TestDatabase::Scalar(const QString& select) const {
    QString statement = select.trimmed();
    while (statement.endsWith(QLatin1Char(';')))
        statement.chop(1);
    // In list mode each value is a line: the column's name, blanks, the value.
    const QString output =
        Isql(QStringLiteral("SET LIST ON;\n") + statement + QStringLiteral(";\n"));
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const qsizetype gap = line.indexOf(QLatin1Char(' '));
        if (!line.trimmed().isEmpty() && gap > 0)
            return line.mid(gap).trimmed();
    }
    throw Exception(QStringLiteral("No row from: %1\n%2").arg(statement, output));
}
