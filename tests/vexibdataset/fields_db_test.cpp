/*
 * Exercises TVexIBStringField against a Firebird test database: masked passwords, descriptions
 * looked up by code, and lookup statements derived from a foreign key. A description comes from
 * running the SQL in OjearDescSql with parameters named after fields of the current record. Fields
 * of a query or table read on that dataset's transaction, and those of the memory table on the
 * "FIBT" transaction of their owner. The tests judge caching by the prepares and executes that the
 * SQL monitor reports, and check that each read leaves the transaction as it found it.
 */
#include "base/exception.h"
#include "data/vexibdataset.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQLMonitor.h"
#include "fbaccess/IBTable.h"
#include "platform/dataset/TRxMemoryData.h"
#include "tests/support/firebird_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A query that makes its fields of the framework's classes, as the framework's datasets do.
class FrameworkQuery : public TIBQuery {
public:
    using TIBQuery::TIBQuery;
    // Closes while the object is still a FrameworkQuery; once the base destructor runs, virtual
    // calls no longer reach this class.
    ~FrameworkQuery() override { Close(); }

protected:
    // Decides the class of the fields the query creates, which is what lets the tests cast them to
    // TVexIBStringField.
    const QMetaObject* GetFieldClass(TFieldType type) const override { return VexFieldClass(type); }
};

// GoogleTest builds a new fixture for each test, so the counters start at zero every time.
class FieldsOnDatabase : public ::testing::Test {
protected:
    void TearDown() override {
        // The monitor hook outlives the fixture and its writer holds this, so it must be switched
        // off and emptied before the fixture goes.
        GetMonitorHook()->SetEnabled(false);
        GetMonitorHook()->SetWriter({});
    }

    // A connection as the given user (the embedded engine takes any name).
    std::unique_ptr<TIBDatabase> Connect(const QString& user = TestDatabase::kUser) {
        auto db = std::make_unique<TIBDatabase>();
        // Without a prompt, Open takes the user from the parameters below.
        db->LoginPrompt = false;
        db->SetDatabaseName(testDb.Path());
        db->Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
        // Set after the common parameters, so that this user replaces one named there.
        db->Params()->SetValues(QStringLiteral("user_name"), user);
        db->Open();
        return db;
    }

    std::unique_ptr<TIBTransaction> NewTransaction(TIBDatabase* db, QObject* owner = nullptr) {
        auto tr = std::make_unique<TIBTransaction>(owner);
        // The transaction is tied to the connection but not started; several tests rely on finding
        // it inactive.
        tr->SetDefaultDatabase(db);
        return tr;
    }

    // Counts the statements prepared and executed from now on.
    void WatchStatements(TIBDatabase* db) {
        GetMonitorHook()->SetWriter([this](TTraceFlag flag, const QString&) {
            if (flag == tfQPrepare)
                ++prepares;
            if (flag == tfQExecute)
                ++executes;
        });
        // The writer is in place before tracing is enabled. Counting starts here, so tests call
        // this after opening their own query to keep its statements out of the totals.
        db->SetTraceFlags(AllTraceFlags);
        GetMonitorHook()->SetEnabled(true);
    }

    // A base member, so it is destroyed after the connections, which are locals of the tests or
    // members of a derived fixture.
    TestDatabase testDb{{QStringLiteral("vexfields_test.sql")}};
    int prepares = 0;
    int executes = 0;
};

// Once the field is marked as a password, Text and DisplayText show it to SYSDBA alone, and the
// name is compared with its case: "sysdba" gets asterisks. AsString returns the real value to all
// three users.
TEST_F(FieldsOnDatabase, PasswordsAreShownOnlyToSysdba) {
    const struct {
        const char* user;
        const char* shown;
    } cases[] = {{"SYSDBA", "abcd"}, {"OTRO", "****"}, {"sysdba", "****"}};
    for (const auto& c : cases) {
        auto db = Connect(QString::fromLatin1(c.user));
        auto tr = NewTransaction(db.get());
        FrameworkQuery query;
        query.SetDatabase(db.get());
        query.SetTransaction(tr.get());
        query.SQL()->SetText(QStringLiteral("select CLAVE from CLIENTES where ID = 1"));
        query.Open();
        auto* key = qobject_cast<TVexIBStringField*>(query.FieldByName(QStringLiteral("CLAVE")));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->Text(), QStringLiteral("abcd")) << "not a password yet";
        key->SetEsContrasena(true);
        EXPECT_EQ(key->Text(), QString::fromLatin1(c.shown)) << c.user;
        EXPECT_EQ(key->DisplayText(), QString::fromLatin1(c.shown)) << c.user;
        EXPECT_EQ(key->AsString(), QStringLiteral("abcd"));
    }
}

TEST_F(FieldsOnDatabase, DescriptionsAreCachedPerCode) {
    auto db = Connect();
    auto tr = NewTransaction(db.get());
    FrameworkQuery query;
    query.SetDatabase(db.get());
    query.SetTransaction(tr.get());
    query.SQL()->SetText(QStringLiteral("select ID, PAIS, PROVINCIA from CLIENTES order by ID"));
    query.Open();
    auto* provincia =
        qobject_cast<TVexIBStringField*>(query.FieldByName(QStringLiteral("PROVINCIA")));
    ASSERT_NE(provincia, nullptr);
    provincia->OjearDescSql()->SetText(
        QStringLiteral("select NOMBRE from PROVINCIAS where PAIS = :PAIS and CODIGO = :PROVINCIA"));
    WatchStatements(db.get());
    EXPECT_EQ(provincia->GetOjearDesc(), QStringLiteral("Madrid"));
    // Changes the row from outside this connection. The execute count at the end proves the
    // caching, whatever this open transaction can see of the change.
    testDb.Isql(QStringLiteral("update PROVINCIAS set NOMBRE = 'Otra' where CODIGO = 'M';"));
    EXPECT_EQ(provincia->GetOjearDesc(), QStringLiteral("Madrid")); // the same code: cached
    query.Next();
    EXPECT_EQ(provincia->GetOjearDesc(), QStringLiteral("Antioquia"));
    query.Next();
    EXPECT_EQ(provincia->GetOjearDesc(), QString()); // no row for a null province
    EXPECT_EQ(prepares, 1);
    // One execute each for Madrid, Antioquia and the null province; the repeated Madrid adds none,
    // and all three share one prepared statement.
    EXPECT_EQ(executes, 3);
    EXPECT_TRUE(tr->InTransaction()); // active before, active after
}

// Fields of a memory table read on the transaction named "FIBT" of their owner.
class OwnerTransaction : public FieldsOnDatabase {
protected:
    void SetUp() override {
        db = Connect();
        tr = NewTransaction(db.get(), &owner);
        tr->setObjectName(QStringLiteral("FIBT"));
        // Shares its owner with the transaction, which is how the field can find "FIBT"; a memory
        // table has no transaction of its own to offer.
        pais = new TVexIBStringField(&owner);
        pais->SetFieldName(QStringLiteral("PAIS"));
        pais->SetDataSet(&table);
        table.Open();
        table.Append();
        pais->SetAsString(QStringLiteral("ESP"));
    }
    void TearDown() override {
        // The field is detached from a closed table and deleted while that table still exists.
        // Left to its owner it would go later, as owner is declared first and so destroyed last.
        table.Close();
        delete pais;
        FieldsOnDatabase::TearDown();
    }

    // The order of these members matters: destruction runs backwards, so the transaction goes
    // before its connection and before the owner, which then no longer has it as a child to
    // delete.
    QObject owner;
    std::unique_ptr<TIBDatabase> db;
    std::unique_ptr<TIBTransaction> tr;
    TRxMemoryData table;
    TVexIBStringField* pais = nullptr;
};

// With no transaction active, each read starts one and ends it again. Just the last code is
// remembered: going to COL and back to ESP reads the row anew and finds Spain, still with the
// statement prepared the first time.
TEST_F(OwnerTransaction, AnInactiveTransactionIsInactiveAgain) {
    pais->OjearDescSql()->SetText(QStringLiteral("select NOMBRE from PAISES where CODIGO = :PAIS"));
    WatchStatements(db.get());
    EXPECT_EQ(pais->GetOjearDesc(), QString::fromUtf8("España"));
    EXPECT_FALSE(tr->InTransaction());
    testDb.Isql(QStringLiteral("update PAISES set NOMBRE = 'Spain' where CODIGO = 'ESP';"));
    EXPECT_EQ(pais->GetOjearDesc(), QString::fromUtf8("España"));
    pais->SetAsString(QStringLiteral("COL"));
    EXPECT_EQ(pais->GetOjearDesc(), QStringLiteral("Colombia"));
    pais->SetAsString(QStringLiteral("ESP"));
    EXPECT_EQ(pais->GetOjearDesc(), QStringLiteral("Spain"));
    EXPECT_EQ(prepares, 1);
    EXPECT_FALSE(tr->InTransaction());
}

TEST_F(OwnerTransaction, FailuresLeaveTheTransactionInactive) {
    pais->OjearDescSql()->SetText(QStringLiteral("select NOMBRE from NO_EXISTE where C = :PAIS"));
    EXPECT_THROW(pais->GetOjearDesc(), Exception);
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_THROW(pais->GetOjearDesc(), Exception); // a failed read is not taken as cached

    WatchStatements(db.get());
    // FALTA is not a field of the table, so the parameter cannot be filled: the description is
    // empty and the statement is not run.
    pais->OjearDescSql()->SetText(
        QStringLiteral("select NOMBRE from PROVINCIAS where PAIS = :PAIS and CODIGO = :FALTA"));
    EXPECT_EQ(pais->GetOjearDesc(), QString());
    EXPECT_EQ(executes, 0);
    EXPECT_FALSE(tr->InTransaction());
}

TEST_F(FieldsOnDatabase, TheStatementIsBuiltFromTheForeignKey) {
    auto db = Connect();
    auto tr = NewTransaction(db.get());
    TIBTable table;
    table.SetDatabase(db.get());
    table.SetTransaction(tr.get());
    table.SetTableName(QStringLiteral("CLIENTES"));
    auto* pais = new TVexIBStringField(&table);
    pais->SetFieldName(QStringLiteral("PAIS"));
    pais->SetSize(3);
    pais->SetDataSet(&table);
    pais->SetOjearDescCampo(QStringLiteral("NOMBRE"));
    // Setting the description column is enough, with the table still closed: the foreign key of
    // PAIS supplies the table PAISES and the column CODIGO. The text is trimmed because a string
    // list ends its lines with a break.
    EXPECT_EQ(pais->OjearDescSql()->Text().trimmed(),
              QStringLiteral("select max(NOMBRE) from PAISES where CODIGO = :PAIS"));
    EXPECT_FALSE(tr->InTransaction());
    table.Open();
    EXPECT_EQ(pais->GetOjearDesc(), QString::fromUtf8("España"));
    // A new description column rebuilds the statement and drops the cached text, though the code
    // is still ESP.
    pais->SetOjearDescCampo(QStringLiteral("CODIGO"));
    EXPECT_EQ(pais->OjearDescSql()->Text().trimmed(),
              QStringLiteral("select max(CODIGO) from PAISES where CODIGO = :PAIS"));
    EXPECT_EQ(pais->GetOjearDesc(), QStringLiteral("ESP")); // another statement reads again
    table.Close();
}

} // namespace
