#pragma once

// The restart probe as a published program: its binary at another version, its row in
// EJECUTABLES and the report it writes when started. Needs VEX_RESTART_PROBE.

#include "base/datetime.h"
#include "base/exception.h"
#include "base/vexutilsbase/files.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TParams.h"
#include "tests/support/firebird_fixture.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

// The environment variable that names the probe's report file.
inline constexpr const char* kProbeReport = "VEX_RESTART_PROBE_OUT";

// The probe's binary with its version replaced in place by one of the same length
// ("1.0.0.0" becomes "1.2.0.0").
inline QByteArray ProbeBinary(const QString& version) {
    QFile file(QStringLiteral(VEX_RESTART_PROBE));
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("no probe: ") + file.fileName());
    QByteArray bytes = file.readAll();
    const QByteArray built = "VEXVERSION:" + ProgramVersion().toLatin1() + '\0';
    const QByteArray wanted = "VEXVERSION:" + version.toLatin1() + '\0';
    const qsizetype at = bytes.indexOf(built);
    if (at < 0 || wanted.size() != built.size())
        throw Exception(QStringLiteral("cannot give the probe the version ") + version);
    bytes.replace(at, wanted.size(), wanted);
    return bytes;
}

// Writes the file (0755 unless told otherwise) with the given modification time.
// A new file takes the old one's name, as an installer does: a probe started from the old one
// may still be running, and a running program's file cannot be opened for writing.
inline void WriteProgramFile(const QString& path, const QByteArray& content,
                             const QDateTime& modified = QDateTime(),
                             QFile::Permissions mode = QFile::Permissions(0x7555)) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw Exception(QStringLiteral("cannot write ") + path);
    if (modified.isValid()) {
        QFile written(path);
        if (!written.open(QIODevice::ReadOnly) ||
            !written.setFileTime(modified, QFileDevice::FileModificationTime))
            throw Exception(QStringLiteral("cannot date ") + path);
    }
    QFile::setPermissions(path, mode);
}

// A row of EJECUTABLES; the content is stored as a zlib stream unless a raw blob is given.
inline void PublishProgram(const QString& database, const QString& name, const QByteArray& content,
                           const QString& version, const QDateTime& date,
                           const QString& dependsOnVersion = {},
                           const QByteArray* rawBlob = nullptr) {
    TIBDatabase db;
    db.SetDatabaseName(database);
    db.LoginPrompt = false;
    db.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    TIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    db.Open();
    tr.StartTransaction();
    TIBQuery q;
    q.SetDatabase(&db);
    q.SetTransaction(&tr);
    q.SQL()->SetText("insert into EJECUTABLES (EJEC_NOMBRE, EJEC_FECHA, EJEC_VERSION, EJEC_BINARY, "
                     "DEPENDE_DE_VERSION) values (:N, :F, :V, :B, :D)");
    q.ParamByName("N")->SetAsString(name);
    q.ParamByName("F")->SetAsDateTime(DateTimeFromQDateTime(date));
    q.ParamByName("V")->SetAsString(version);
    q.ParamByName("B")->SetAsBlob(rawBlob ? *rawBlob : qCompress(content, 9).mid(4));
    if (dependsOnVersion.isEmpty())
        q.ParamByName("D")->Clear();
    else
        q.ParamByName("D")->SetAsString(dependsOnVersion);
    q.ExecSQL();
    tr.Commit();
    db.Close();
}

// The probe's report: its working folder, then its arguments; empty when it has not run
// within the time.
inline QStringList WaitForProbe(const QString& report, int ms = 20000) {
    const QDeadlineTimer deadline(ms);
    while (!QFileInfo::exists(report) && !deadline.hasExpired())
        QThread::msleep(20);
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
