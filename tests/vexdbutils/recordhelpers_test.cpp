/*
 * Tests three dataset helpers: one describes the current record, one refreshes a dataset and finds
 * its place again, and one picks the fields of a tree view. The queries are opened through Query,
 * which attaches a dictionary and the key fields beforehand, in the transaction SetUp starts. The
 * helpers work from those keys, the visible flags and the dictionary, so the tests vary these and
 * compare the text, the row reached or the output arguments.
 */
#include "base/exception.h"
#include "base/stringlist.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TField.h"
#include "tests/support/db/dbsession.h"

#include <gtest/gtest.h>

namespace {

class RecordHelpers : public ::testing::Test {
protected:
    // A query over the statement with a dictionary titled as given and the key fields.
    TIBQuery* Query(const QString& sql, const QStringList& keys = {},
                    const QString& titulo = QString()) {
        auto* query = new TIBQuery(&owner);
        query->SetDatabase(session.Database());
        query->SetTransaction(tr);
        query->SQL()->SetText(sql);
        auto* dictionary = new TDicInterno;
        dictionary->Titulo = titulo;
        query->SetDicInterno(dictionary);
        for (const QString& key : keys)
            query->PrimaryKeyFields()->Add(key);
        query->Open();
        return query;
    }
    QString Description(TIBCustomDataSet* dataSet, const QString& title = QString()) {
        // A text no description yields, so an output the helper failed to write shows up. The case
        // without a dictionary relies on it: there the text must come back empty.
        QString text = QStringLiteral("<not set>");
        RecordDescription(dataSet, title, text);
        return text;
    }
    static int Serie(TDataSet* dataSet) {
        return dataSet->FieldByName(QStringLiteral("SERIE"))->AsInteger();
    }

    TestDatabase testDb{{QStringLiteral("dbutils_test.sql")}};
    DbSession session{testDb};
    TIBTransaction* tr = session.NewTransaction();
    // Declared last and so destroyed first: the queries it owns go while the session and the
    // database still exist.
    QObject owner;

    void SetUp() override { tr->StartTransaction(); }
};

const QString kFacturas = QStringLiteral("select * from UT_FACTURAS order by SERIE");

TEST_F(RecordHelpers, Descriptions) {
    TIBQuery* facturas = Query(kFacturas, {"SERIE", "ANIO"});
    EXPECT_EQ(Description(facturas, "Facturas"),
              QStringLiteral("Facturas - 1,2024-ACME (CONFIRMADO)"));
    facturas->Next();
    EXPECT_EQ(Description(facturas, "Facturas"), QStringLiteral("Facturas - 2,2024-Beta"));
    // Without keys and without a title both parts drop out together with their separators.
    EXPECT_EQ(Description(Query(kFacturas)), QStringLiteral("ACME (CONFIRMADO)"));
    TIBQuery* hiddenKey = Query(kFacturas, {"SERIE", "ANIO"}, "Del diccionario");
    // A hidden key field is left out of the key part, so "1,2024" shrinks to "1". As no title is
    // passed, the dictionary's is used.
    hiddenKey->FieldByName(QStringLiteral("ANIO"))->SetVisible(false);
    EXPECT_EQ(Description(hiddenKey), QStringLiteral("Del diccionario - 1-ACME (CONFIRMADO)"));
    // With no record just the title remains, and the one passed wins over the dictionary's.
    EXPECT_EQ(Description(Query("select * from UT_FACTURAS where SERIE < 0", {"SERIE"}, "Vacía"),
                          "Facturas"),
              QStringLiteral("Facturas"));
    TIBQuery* noDictionary = Query(kFacturas, {"SERIE"});
    noDictionary->SetDicInterno(nullptr);
    EXPECT_EQ(Description(noDictionary, "Facturas"), QString());
}

TEST_F(RecordHelpers, RefreshReturnsToTheRecord) {
    // ANIO is the same in every row: found by it, the refresh would land on the first.
    TIBQuery* byDBKey =
        Query("select a.RDB$DB_KEY as IB_INTERNAL_DBKEY, a.* from UT_FACTURAS a order by SERIE",
              {"ANIO"});
    TIBQuery* byKey = Query(kFacturas, {"ANIO"});
    TIBQuery* byAllFields = Query(kFacturas, {"NO_ES_CAMPO"});
    for (TIBQuery* query : {byDBKey, byKey, byAllFields}) {
        query->Next();
        RefreshKeepingPosition(query, true);
        EXPECT_FALSE(query->ControlsDisabled());
    }
    EXPECT_EQ(Serie(byDBKey), 2);
    EXPECT_EQ(Serie(byKey), 1);
    EXPECT_EQ(Serie(byAllFields), 2);
    byAllFields->Next();
    // With false the place is not looked up again, so the query ends on the first row.
    RefreshKeepingPosition(byAllFields, false);
    EXPECT_EQ(Serie(byAllFields), 1);
}

TEST_F(RecordHelpers, FailedReopenEnablesControls) {
    TIBQuery* query = Query(kFacturas, {"SERIE"});
    // Set after Query has opened the dataset, so the handler fires just for the reopening inside
    // the refresh. Controls left disabled by the exception would freeze whatever is bound to the
    // dataset.
    query->BeforeOpen = [](TDataSet*) { throw Exception(QStringLiteral("no abre")); };
    EXPECT_THROW(RefreshKeepingPosition(query, true), Exception);
    EXPECT_FALSE(query->ControlsDisabled());
}

TEST_F(RecordHelpers, TreeViewFields) {
    const struct {
        // "[PADRE].DESCR" gives both names with plain false, "CODIGO\DESCR" gives both with plain
        // true, and a lone "." comes back whole as the first name.
        const char* treeView;
        QStringList keys;
        bool result;
        const char* key;
        const char* first;
        const char* second;
        bool plain;
        bool keyVisible;
    } cases[] = {
        {"[PADRE].DESCR", {"ID"}, true, "ID", "PADRE", "DESCR", false, false},
        {"CODIGO\\DESCR", {"ID"}, true, "ID", "CODIGO", "DESCR", true, false},
        {".", {"ID"}, true, "ID", ".", "", true, false},
        {"CODIGO", {"ID", "PADRE"}, true, "PADRE", "CODIGO", "", true, true},
        {"CODIGO", {"PADRE", "ID"}, true, "PADRE", "CODIGO", "", true, true},
        {"CODIGO", {"PADRE", "CODIGO"}, false, "PADRE", "CODIGO", "", true, true},
        {"NO_ES_CAMPO", {"ID"}, false, "", "NO_ES_CAMPO", "", true, true},
        {"", {"ID"}, false, "", "", "", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.treeView);
        TIBQuery* query = Query(QStringLiteral("select * from UT_ARBOL"), c.keys);
        // Separates the choice of the key from the order of the keys: with ID and PADRE the
        // visible PADRE is taken in either order, while a lone ID is taken although hidden, with
        // keyVisible false.
        query->FieldByName(QStringLiteral("ID"))->SetVisible(false);
        qobject_cast<TDicInterno*>(query->DicInterno())->TreeView = c.treeView;
        // No case expects "x", so a match proves that the text outputs are written even when the
        // result is false.
        QString key = "x", first = "x", second = "x";
        bool plain = false, keyVisible = false;
        EXPECT_EQ(GetTreeViewFields(query, key, first, second, plain, keyVisible), c.result);
        EXPECT_EQ(key, QString::fromLatin1(c.key));
        EXPECT_EQ(first, QString::fromLatin1(c.first));
        EXPECT_EQ(second, QString::fromLatin1(c.second));
        EXPECT_EQ(plain, c.plain);
        EXPECT_EQ(keyVisible, c.keyVisible);
    }
}

} // namespace
