/*
 * Checks how a child window registers its datasets for refreshing and how it refreshes them when a
 * change is announced. AddDSetRefresco writes a row to Z_CONEXION_REFRESCO and adds an entry to
 * the window's list, RefrescarDataSet marks the entries of a table and starts the timer, and
 * TimRefrescoTimer carries out the marks. The tests call that last method themselves and stop the
 * timer first, so they do not depend on time passing. Results are read through a second
 * attachment, which sees only what was committed.
 */
#include "base/exception.h"
#include "fbaccess/IBDatabase.h"
#include "shell/unitformchild/dsetsrefresco.h"
#include "tests/formchild/fixture.h"
#include "tests/support/tracecapture.h"

#include <QTest>
#include <QTimer>

namespace {

class RefreshTest : public FormChildDbTest {
protected:
    void SetUp() override {
        FormChildDbTest::SetUp();
        // The database is shared, so rows and names left by an earlier test are put back first: an
        // article of category 2 becomes 'Art 2' again.
        testDb->Isql(QStringLiteral("DELETE FROM Z_CONEXION_REFRESCO;\nUPDATE CH_ARTICULO SET "
                                    "NOMBRE = 'Art ' || CATEGORIA;\nCOMMIT;\n"));
        form = Abrir();
        // Lifts the filter on the first article's category, so that the tests can locate any ID.
        form->Todos();
    }
    QString Rows() const {
        return Elsewhere(QStringLiteral("select count(*) from Z_CONEXION_REFRESCO"));
    }
    // A second framework dataset of the window over the same table.
    TVexIBDataSet* OtroDataSet(TIBTransaction* transaction) {
        // The window owns the dataset. The transaction is the caller's choice: the window's own
        // one makes both datasets commit together, another keeps their changes apart.
        auto* other = new TVexIBDataSet(form);
        other->setObjectName(QStringLiteral("Otro"));
        other->SetDatabase(modulo->IBDBProd);
        other->SetTransaction(transaction);
        other->SelectSQL()->SetText(QStringLiteral("select * from CH_ARTICULO order by ID"));
        other->ModifySQL()->SetText(
            QStringLiteral("update CH_ARTICULO set NOMBRE = :NOMBRE where ID = :OLD_ID"));
        other->RefreshSQL()->SetText(QStringLiteral("select * from CH_ARTICULO where ID = :ID"));
        other->Open();
        return other;
    }
    // Moves the dataset's cursor to the row, so it must not be called while another row's edit is
    // to be kept open.
    QString Nombre(TDataSet* ds, int id) {
        EXPECT_TRUE(ds->Locate(QStringLiteral("ID"), id));
        return ds->FieldByName(QStringLiteral("NOMBRE"))->AsString();
    }

    QPointer<TFormArticulos> form;
};

// Registers the same table twice, first with an empty name and then by name, and expects one row
// and one entry. The failing calls after that must leave a trace and change neither.
TEST_F(RefreshTest, RegisteringWritesOneRowOnceAndNeverRaises) {
    form->AddDSetRefresco(form->Articulos, QString());
    EXPECT_EQ(Rows(), QStringLiteral("1"));
    EXPECT_EQ(Elsewhere(QStringLiteral("select COD_FORM || '/' || NOMBRE_TABLA from "
                                       "Z_CONEXION_REFRESCO")),
              form->objectName().toUpper() + QStringLiteral("/CH_ARTICULO"));
    form->AddDSetRefresco(form->Articulos, QStringLiteral("CH_ARTICULO"));
    EXPECT_EQ(Rows(), QStringLiteral("1"));
    EXPECT_EQ(form->DSetsRefresco()->Count(), 1);

    TraceCapture trace(tlError);
    const QString tooLong(70, u'T'); // the row's table column takes 63
    form->AddDSetRefresco(form->Articulos, tooLong);
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("AddDSetRefresco(") + form->objectName() +
                                      QStringLiteral("): ")))
        << trace.Text().toStdString();
    EXPECT_EQ(form->DSetsRefresco()->Count(), 1);

    // The row's window column takes 60 characters: a longer name registers nothing.
    const struct {
        int nameLength;
        const char* rows;
        // At 61 characters the row does not fit, so row and entry both stay at 1; at 60 it fits
        // and both become 2. The entry must not be added when the row fails.
        int entries;
    } names[] = {{61, "1", 1}, {60, "2", 2}};
    for (const auto& c : names) {
        SCOPED_TRACE(c.nameLength);
        form->setObjectName(QString(c.nameLength, u'F'));
        form->AddDSetRefresco(form->Articulos, QStringLiteral("OTRA"));
        EXPECT_EQ(Rows(), QLatin1String(c.rows));
        EXPECT_EQ(form->DSetsRefresco()->Count(), c.entries);
    }
}

TEST_F(RefreshTest, ADatabaseWithoutTheRefreshTableIsTracedAndRaisesNothing) {
    // Built from another script, so it has no Z_CONEXION_REFRESCO and the insert fails there.
    const TestDatabase bare({QStringLiteral("fbaccess_test.sql")});
    TIBDatabase database;
    database.LoginPrompt = false;
    database.SetDatabaseName(bare.Path());
    database.Params()->AddStrings(TestDatabase::ConnectParams());
    database.Open();
    TIBTransaction transaction;
    transaction.SetDefaultDatabase(&database);
    auto* rows = new TVexIBDataSet(form);
    rows->SetDatabase(&database);
    rows->SetTransaction(&transaction);
    rows->SelectSQL()->SetText(QStringLiteral("select * from FBA_ROWS"));
    rows->Open();
    TraceCapture trace(tlError);
    EXPECT_NO_THROW(form->AddDSetRefresco(rows, QString()));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("AddDSetRefresco(") + form->objectName()))
        << trace.Text().toStdString();
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("Z_CONEXION_REFRESCO")))
        << trace.Text().toStdString();
    EXPECT_EQ(form->DSetsRefresco()->Count(), 0);
    // The window owns this dataset and outlives the local database and transaction, so it is
    // deleted while both still exist.
    delete rows;
}

// Two datasets over one table and one transaction give two entries, but one transaction and one
// database in the list.
TEST_F(RefreshTest, MarksReachEveryDatasetOfTheTableOnceAndArmTheTimer) {
    TVexIBDataSet* other = OtroDataSet(form->IBT);
    form->AddDSetRefresco(form->Articulos, QStringLiteral("CH_ARTICULO"));
    form->AddDSetRefresco(other, QStringLiteral("CH_ARTICULO"));
    TDSetsRefresco* list = form->DSetsRefresco();
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->TransCount(), 1);
    EXPECT_EQ(list->DBCount(), 1);
    // Registering may leave the timer running; stopped here, it can only be active later because a
    // new mark started it.
    form->TimRefresco->stop();

    TraceCapture trace;
    EXPECT_TRUE(list->Marcar(QStringLiteral("ch_articulo;ID=1"))); // any case
    // The same mark as above in another case, so it is already there and nothing new is marked.
    // RefrescarDataSet traces this as existing and leaves the timer stopped, as it does for a
    // table that is not registered.
    EXPECT_FALSE(list->Marcar(QStringLiteral("CH_ARTICULO;ID=1")));
    form->RefrescarDataSet(QStringLiteral("CH_ARTICULO;ID=1"));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("...refresco ya existe.")));
    form->RefrescarDataSet(QStringLiteral("NO_REGISTRADA;ID=1"));
    EXPECT_FALSE(form->TimRefresco->isActive());
    form->RefrescarDataSet(QStringLiteral("CH_ARTICULO;ID=2"));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("...refresco nuevo.")));
    EXPECT_TRUE(form->TimRefresco->isActive());

    try {
        list->GetTrans(-1);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("TDSetsRefresco.GetTrans: index out of bounds (-1)."));
    }
    try {
        // With one database the only valid index is 0, so the count itself is the first index out
        // of range.
        list->GetDB(list->DBCount());
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TDSetsRefresco.GetDB: index out of bounds (1)."));
    }
    // A destroyed dataset has to leave the list by itself, or a later refresh would reach a freed
    // object.
    delete other;
    EXPECT_EQ(list->Count(), 1);
    EXPECT_FALSE(list->Existe(QStringLiteral("CH_ARTICULO"), other));
}

// Announces a change of row 1 while row 2 is being edited. The first run must leave the edit alone
// and try again after 1000 ms; once the edit is posted, the second run refreshes, sets the
// interval back to 5000 and stays stopped.
TEST_F(RefreshTest, TheTimerWaitsForAnEditThenShowsTheChangedRow) {
    form->AddDSetRefresco(form->Articulos, QString());
    form->TimRefresco->stop();
    testDb->Isql(
        QStringLiteral("UPDATE CH_ARTICULO SET NOMBRE = 'Cambiado' WHERE ID = 1;\nCOMMIT;\n"));
    form->Articulos->Locate(QStringLiteral("ID"), 2);
    form->Articulos->Edit();
    form->Articulos->FieldByName(QStringLiteral("NOMBRE"))->SetAsString(QStringLiteral("Mio"));
    form->RefrescarDataSet(QStringLiteral("CH_ARTICULO;ID=1"));
    form->TimRefrescoTimer();
    EXPECT_EQ(form->TimRefresco->interval(), 1000); // retries while the edit lasts
    EXPECT_TRUE(form->TimRefresco->isActive());
    EXPECT_EQ(form->Articulos->State(), dsEdit);
    EXPECT_EQ(form->Articulos->FieldByName(QStringLiteral("NOMBRE"))->AsString(), "Mio");
    form->Articulos->Post();
    // Stopped by hand, so that finding it inactive below shows the second run did not start it
    // again.
    form->TimRefresco->stop();
    form->TimRefrescoTimer();
    EXPECT_EQ(form->TimRefresco->interval(), 5000);
    EXPECT_FALSE(form->TimRefresco->isActive());
    EXPECT_EQ(Nombre(form->Articulos, 1), QStringLiteral("Cambiado"));
    EXPECT_EQ(Elsewhere(QStringLiteral("select NOMBRE from CH_ARTICULO where ID = 2")),
              QStringLiteral("Mio")); // committed with retain
}

// Both datasets get the mark, but the second has its own transaction and does not commit on post,
// so the refresh must not commit or end that transaction.
TEST_F(RefreshTest, ATransactionOfADatasetWithoutCommitOnPostStaysUncommitted) {
    auto* own = new TIBTransaction(form);
    own->SetDefaultDatabase(modulo->IBDBProd);
    own->StartTransaction(); // the dataset's reopening must not end it either
    TVexIBDataSet* other = OtroDataSet(own);
    other->SetCommitOnPost(false);
    form->AddDSetRefresco(form->Articulos, QString());
    form->AddDSetRefresco(other, QString());
    form->TimRefresco->stop();
    other->Locate(QStringLiteral("ID"), 3);
    other->Edit();
    other->FieldByName(QStringLiteral("NOMBRE"))->SetAsString(QStringLiteral("Pendiente"));
    other->Post();
    form->RefrescarDataSet(QStringLiteral("CH_ARTICULO;ID=3"));
    form->TimRefrescoTimer();
    // The name was posted but not committed, so the second attachment must still read the old one.
    EXPECT_NE(Elsewhere(QStringLiteral("select NOMBRE from CH_ARTICULO where ID = 3")),
              QStringLiteral("Pendiente"));
    EXPECT_TRUE(own->InTransaction());
    // Drops the pending name, so that row 3 is no longer held by an open update.
    own->Rollback();
}

// Four rows are there at first: one of this window, two inserted by hand and one of a second
// window. The row under connection -1 has this window's name and the second window's row has this
// connection, so the delete must match both columns to take just one and leave three.
TEST_F(RefreshTest, RemovingDeletesThisWindowsRowsOfThisConnectionOnly) {
    form->AddDSetRefresco(form->Articulos, QString());
    testDb->Isql(QStringLiteral("INSERT INTO Z_CONEXION_REFRESCO VALUES (-1, '") +
                 form->objectName().toUpper() +
                 QStringLiteral("', 'CH_ARTICULO');\nINSERT INTO Z_CONEXION_REFRESCO VALUES "
                                "(CURRENT_CONNECTION, 'OTRA', 'CH_ARTICULO');\nCOMMIT;\n"));
    auto* second = Abrir();
    second->AddDSetRefresco(second->Articulos, QString());
    EXPECT_EQ(Rows(), QStringLiteral("4"));
    form->QuitarDSetsRefresco();
    EXPECT_EQ(Rows(), QStringLiteral("3"));
    EXPECT_EQ(form->DSetsRefresco()->Count(), 0);
    // The window's own row is already gone, so a count below three would mean that closing had
    // deleted someone else's.
    delete form.data(); // closing deletes nothing
    EXPECT_EQ(Rows(), QStringLiteral("3"));
}

} // namespace
