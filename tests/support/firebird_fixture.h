#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Firebird databases for tests, on the embedded engine: no server is started or asked, and
// a system server that runs (or does not) changes nothing.
//
// The first use in a process gives the process a run folder of its own and points the
// client at it through the environment, so it must come before any client call:
//   FIREBIRD        the run folder, holding
//                     firebird.conf  "Providers = Engine12, Remote": a bare path is always
//                                    opened by the engine in this process, never through a
//                                    server on localhost; "host:path" still goes remote.
//                                    "ServerMode = SuperClassic": the test process and the
//                                    isql-fb it starts may have the same database open.
//                     intl/          the system's character sets (WIN1252 lives there). A
//                                    hard link or a copy: the engine refuses a module that
//                                    it reaches through a symbolic link out of its root.
//                     plugins/       a link to the system's (libEngine12.so), where the
//                                    client's root is looked at to tell "embedded".
//   FIREBIRD_LOCK   <run>/lock   lock files of this process only: binaries run in parallel
//   FIREBIRD_TMP    <run>/tmp
//   ISC_USER, ISC_PASSWORD   SYSDBA / masterkey: the same user whoever runs the tests (the
//                   embedded engine takes the OS user's name when none is given).
// The run folder is removed when the process ends.
class EmbeddedFirebird {
public:
    // Prepares the run on first use; raises Exception when Firebird is not installed.
    static const EmbeddedFirebird& Instance();

    const QString& RunFolder() const { return runFolder_; }
    const QString& IsqlProgram() const { return isql_; }

    EmbeddedFirebird(const EmbeddedFirebird&) = delete;
    EmbeddedFirebird& operator=(const EmbeddedFirebird&) = delete;

private:
    EmbeddedFirebird();

    QTemporaryDir dir_;
    QString runFolder_;
    QString isql_;
};

// A fresh database in a folder of its own under the run folder: created with
//   CREATE DATABASE '<path>' USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 8192
//   DEFAULT CHARACTER SET WIN1252
// then the given scripts of the project's db/ folder (or absolute paths), in order, read as
// UTF-8. Anything that fails raises Exception with isql-fb's output, which fails the test.
// The folder goes when the object does.
class TestDatabase {
public:
    static constexpr const char* kUser = "SYSDBA";
    static constexpr const char* kPassword = "masterkey";

    explicit TestDatabase(const QStringList& scripts = {QStringLiteral("framework.sql")});

    // The connection parameters of a test connection: the user and password above, and the
    // character set when one is given.
    static QStringList ConnectParams(const QString& charset = {});

    const QString& Path() const { return path_; }
    // Isql and Scalar reach the database under this name from now on: a server's remote
    // name once a server holds the file.
    void ReachThrough(const QString& name) { name_ = name; }

    // Runs the statements on the database with isql-fb (connection character set UTF8) and
    // gives what it printed. Raises with the output when a statement fails.
    QString Isql(const QString& statements) const;

    // The first column of the first row of a SELECT as isql-fb prints it ("<null>" for
    // NULL, trailing blanks of CHAR values dropped).
    QString Scalar(const QString& select) const;

    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

private:
    QTemporaryDir dir_;
    QString path_;
    QString name_; // what isql-fb connects to; the path when empty
};
