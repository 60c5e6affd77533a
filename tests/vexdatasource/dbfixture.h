#pragma once

#include "base/vexutils/programvars.h"
#include "data/vexibdataset.h"
#include "data/vexibtable.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBSQLMonitor.h"
#include "fbaccess/vexsqlparser/parsedsql.h"
#include "tests/base/printers.h"
#include "tests/support/db/dbsessiontest.h"
#include "tests/support/firebird_fixture.h"

#include <gtest/gtest.h>

#include <memory>

// One database for the test program (customers, countries, look-up sources); each test has
// its own connection and a transaction, not started, rolled back at the end.
class DataSourceDb : public DbSessionTest {
protected:
    DataSourceDb()
        : DbSessionTest(
              QStringLiteral("vexdatasource"),
              {QStringLiteral("framework.sql"), QStringLiteral("vexdatasource_test.sql")}) {}
    void TearDown() override {
        ClearVariables();
        DbSessionTest::TearDown();
    }

    std::unique_ptr<TVexIBDataSet> NewDataSet(const QString& select) {
        auto ds = std::make_unique<TVexIBDataSet>();
        ds->SetDatabase(session->Database());
        ds->SetTransaction(tr);
        ds->SelectSQL()->SetText(select);
        return ds;
    }
    // The customers, editable.
    std::unique_ptr<TVexIBDataSet> Clientes(const QString& where = QString()) {
        auto ds = NewDataSet(QStringLiteral("select * from CLIENTES") + where);
        ds->InsertSQL()->SetText(QStringLiteral(
            "insert into CLIENTES (EMPRESA, CODIGO, NOMBRE, PAIS, CIUDAD) values (:EMPRESA, "
            ":CODIGO, :NOMBRE, :PAIS, :CIUDAD)"));
        ds->ModifySQL()->SetText(QStringLiteral(
            "update CLIENTES set NOMBRE = :NOMBRE, PAIS = :PAIS, CIUDAD = :CIUDAD where "
            "EMPRESA = :OLD_EMPRESA and CODIGO = :OLD_CODIGO"));
        return ds;
    }
    std::unique_ptr<TVexIBTable> NewTable(const QString& name) {
        auto t = std::make_unique<TVexIBTable>();
        t->SetDatabase(session->Database());
        t->SetTransaction(tr);
        t->SetTableName(name);
        return t;
    }
    // The values of one field over the dataset's rows, joined with ",".
    static QString Column(TDataSet& ds, const char* field) {
        QStringList values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values << ds.FieldByName(QString::fromLatin1(field))->AsString();
        return values.join(u',');
    }
    // The statement the dataset prepares, rebuilt with the user section.
    static QString Statement(TIBCustomDataSet& ds) {
        return ds.QSelect()->GetParsedSQL()->ModSql();
    }
    // Counts the prepares traced with all the words (the statement as written and its plan).
    void CountPrepares(const QStringList& words) {
        GetMonitorHook()->SetWriter([this, words](TTraceFlag flag, const QString& text) {
            if (flag != tfQPrepare)
                return;
            for (const QString& word : words)
                if (!text.contains(word))
                    return;
            ++prepares;
        });
        session->Database()->SetTraceFlags(AllTraceFlags);
        GetMonitorHook()->SetEnabled(true);
    }
    QVariant Committed(const QString& sql) { return session->ScalarElsewhere(sql); }

    int prepares = 0;
};
