#pragma once

#include "fbaccess/IBDatabase.h"
#include "tests/support/firebird_fixture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <cstdio>

namespace bench {

// Connects our classes to the benchmark database and starts the transaction they read in.
inline void OpenBenchDatabase(TIBDatabase& db, TIBTransaction& tr, const QString& path) {
    db.LoginPrompt = false;
    db.SetDatabaseName(path);
    db.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    db.Open();
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
}

// Registers Qt's own Firebird driver on the same database as the connection "bench".
inline void OpenQtDriverConnection(const QString& path) {
    QSqlDatabase qdb = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("bench"));
    qdb.setDatabaseName(path);
    qdb.setUserName(QStringLiteral("SYSDBA"));
    qdb.setPassword(QStringLiteral("masterkey"));
    qdb.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=WIN1252"));
    if (!qdb.open())
        std::printf("QIBASE cannot open: %s\n", qPrintable(qdb.lastError().text()));
}

} // namespace bench
