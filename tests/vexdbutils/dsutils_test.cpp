/*
 * Checks CrearDatasetDeSQL, which turns a statement or a bare object name into a dataset: an
 * editable TVexIBDataSet when there is a table to modify and edit flags ask for it, otherwise a
 * TVexIBQuery. The tests call it through Create, which supplies the owner and the fixture's
 * transaction, and compare generated statements with those of a TIBFBTable on the same database.
 * They also hold it to leaving the transaction as it found it, active or not.
 */
#include "base/stringlist.h"
#include "base/variants.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils.h"
#include "data/vexibdataset.h"
#include "data/vexibquery.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBSQL.h"
#include "tests/base/printers.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"
#include "tests/vexdbutils/dsutilsdb.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

// Trimmed so that a line end added by the list does not matter when the text is compared with a
// one-line literal; texts from TIBFBTable are trimmed for the same reason.
QString Text(const TStringList* lines) {
    return lines->Text().trimmed();
}

class CrearDatasetDeSQLTest : public DsUtilsDbTest {
protected:
    // The texts go in the order insert, delete, modify, refresh. All are strings, so swapping two
    // of them would still compile.
    TIBCustomDataSet* Create(const QString& sql, int flags, const QString& name = {},
                             const QString& ins = {}, const QString& del = {},
                             const QString& mod = {}, const QString& ref = {}) {
        return CrearDatasetDeSQL(&owner, tr, sql, flags, name, ins, del, mod, ref);
    }
    QString QueryText(TIBCustomDataSet* ds) {
        auto* query = qobject_cast<TVexIBQuery*>(ds);
        // A visible marker instead of a null access: if an editable dataset comes back where a
        // query is expected, the comparison fails and shows this text.
        return query ? Text(query->SQL()) : QStringLiteral("<no query>");
    }

    // Parent of the datasets the tests create, so they are deleted with it. As a member of the
    // derived class it is destroyed before the members of the base fixture.
    QObject owner;
};

TEST_F(CrearDatasetDeSQLTest, ATableNameGivesAnEditableDataSet) {
    // The flags add up: 1 asks for insert, 2 for modify and 4 for delete, so 7 asks for all three.
    auto* ds = qobject_cast<TVexIBDataSet*>(Create("CLIENTES", 7));
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(Text(ds->SelectSQL()), "select * from CLIENTES");
    EXPECT_EQ(ds->objectName(), "DSetCLIENTES1");
    EXPECT_EQ(ds->parent(), &owner);
    EXPECT_FALSE(ds->Prepared());
    EXPECT_FALSE(tr->InTransaction()); // started here, committed

    const TIBFBTable table(Db(), "CLIENTES");
    // The columns of the SELECT, which the expected statements are limited to. NOMBRE_PAIS is
    // computed: it is in this list but must not be written by the insert or the modify statement.
    const QStringList filter = {"EMPRESA", "CODIGO", "NOMBRE",     "PAIS",
                                "SALDO",   "ALTA",   "NOMBRE_PAIS"};
    EXPECT_EQ(Text(ds->InsertSQL()), table.InsertRowSQLText(&filter).trimmed());
    EXPECT_EQ(Text(ds->ModifySQL()), table.UpdateSQLText(&filter).trimmed());
    EXPECT_EQ(Text(ds->DeleteSQL()), table.DeleteSQLText().trimmed());
    EXPECT_EQ(Text(ds->RefreshSQL()), table.RefreshSQLText(&filter).trimmed());
    // Every column the select shows but the computed one: a new record stores what was typed.
    EXPECT_TRUE(Text(ds->InsertSQL()).contains(":NOMBRE,"));
    EXPECT_TRUE(Text(ds->InsertSQL()).contains("EMPRESA"));
    EXPECT_FALSE(Text(ds->InsertSQL()).contains("NOMBRE_PAIS"));
    EXPECT_TRUE(ds->ColumnasConDefecto().isEmpty()); // no column has a default
    EXPECT_FALSE(Text(ds->ModifySQL()).contains("NOMBRE_PAIS"));

    // The name is matched without regard to case, and the counter moves on, so two datasets under
    // one owner do not share an object name.
    EXPECT_EQ(Create("clientes", 1)->objectName(), "DSetCLIENTES2");
}

// A window opened again on a table takes its kept description, until the program may have
// changed it: a column added through the connection is in the next dataset's statements.
TEST_F(CrearDatasetDeSQLTest, AColumnAddedThroughTheConnectionReachesTheNextStatements) {
    TIBTransaction* ddl = session->NewTransaction();
    // Each change is committed at once, since Firebird carries out table changes at commit; before
    // that, a new description would not show the column.
    const auto change = [&](const char* sql) {
        ddl->StartTransaction();
        session->Exec(ddl, QString::fromLatin1(sql));
        ddl->Commit();
    };
    const auto statements = [this] {
        auto* ds = qobject_cast<TVexIBDataSet*>(Create("CLIENTES", 7));
        return Text(ds->ModifySQL()) + Text(ds->RefreshSQL());
    };
    EXPECT_FALSE(statements().contains("NOTA"));
    // The second call works from the description kept by the first, so the change that follows
    // really meets a kept one.
    EXPECT_FALSE(statements().contains("NOTA"));
    change("alter table CLIENTES add NOTA varchar(20)");
    EXPECT_TRUE(statements().contains("NOTA"));
    change("alter table CLIENTES drop NOTA");
    EXPECT_FALSE(statements().contains("NOTA"));
}

TEST_F(CrearDatasetDeSQLTest, ExplicitTextsWin) {
    // The four texts are not valid SQL, which does no harm because the dataset is never opened
    // here; they only have to arrive in the right properties.
    auto* ds = qobject_cast<TVexIBDataSet*>(
        Create("select CODIGO, NOMBRE from CLIENTES", 7, "Mio", "ins", "del", "mod", "ref"));
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->objectName(), "Mio");
    EXPECT_EQ(Text(ds->InsertSQL()), "ins");
    EXPECT_EQ(Text(ds->DeleteSQL()), "del");
    EXPECT_EQ(Text(ds->ModifySQL()), "mod");
    EXPECT_EQ(Text(ds->RefreshSQL()), "ref");

    // Only the statements the flags ask for; the refresh one always.
    ds = qobject_cast<TVexIBDataSet*>(Create("select CODIGO, NOMBRE from CLIENTES", 2));
    const TIBFBTable table(Db(), "CLIENTES");
    // Just the two selected columns, so the modify and refresh statements leave out the rest of
    // the table.
    const QStringList filter = {"CODIGO", "NOMBRE"};
    EXPECT_EQ(Text(ds->InsertSQL()), "");
    EXPECT_EQ(Text(ds->ModifySQL()), table.UpdateSQLText(&filter).trimmed());
    EXPECT_EQ(Text(ds->DeleteSQL()), "");
    EXPECT_EQ(Text(ds->RefreshSQL()), table.RefreshSQLText(&filter).trimmed());
}

TEST_F(CrearDatasetDeSQLTest, ReadOnlyQueriesForJoinsProceduresAndFlagsZero) {
    tr->StartTransaction();
    // What makes each case a query differs. A join has no single table to edit and flags 0 ask for
    // no editing. A bare procedure name is completed with its parameters, as a SELECT for P_LISTA
    // and as EXECUTE PROCEDURE for P_CALC; arguments already given are kept as written, and a full
    // statement passes unchanged.
    const struct {
        const char* sql;
        int flags;
        const char* text;
    } cases[] = {
        {"select c.CODIGO, p.NOMBRE from CLIENTES c join PAISES p on p.PAIS = c.PAIS", 7,
         "select c.CODIGO, p.NOMBRE from CLIENTES c join PAISES p on p.PAIS = c.PAIS"},
        {"select * from P_PAISES", 7, "select * from P_PAISES"},
        {"CLIENTES", 0, "select * from CLIENTES"},
        {"P_PAISES", 7, "select * from P_PAISES"},
        {"P_LISTA", 7, "select * from P_LISTA(:DESDE)"},
        {"P_CALC", 7, "execute procedure P_CALC :A, :B"},
        {"P_LISTA (1)", 7, "select * from P_LISTA (1)"},
        {"p_calc 2, 3", 7, "execute procedure p_calc 2, 3"},
        {"update CLIENTES set NOMBRE = NOMBRE", 7, "update CLIENTES set NOMBRE = NOMBRE"},
    };
    for (const auto& c : cases) {
        TIBCustomDataSet* ds = Create(c.sql, c.flags);
        EXPECT_EQ(QueryText(ds), c.text) << c.sql;
        EXPECT_EQ(ds->Transaction(), tr) << c.sql;
    }
    EXPECT_TRUE(tr->InTransaction()); // active on entry: left active
}

TEST_F(CrearDatasetDeSQLTest, QuotedNamesAndWithStatementsEditTheirTable) {
    // Firebird folds unquoted names to upper case, so these lower-case ones work only if the
    // generated statements keep the quotes. In the last case the table to edit is that of the main
    // SELECT, not CLIENTES inside the WITH part.
    const char* const cases[] = {
        "select \"id\", \"nombre\" from \"ds_lower\"",
        "\"ds_lower\"",
        "with C as (select CODIGO from CLIENTES) select \"id\", \"nombre\" from \"ds_lower\" "
        "where \"id\" not in (select CODIGO from C)",
    };
    int id = 10;
    for (const char* sql : cases) {
        SCOPED_TRACE(sql);
        auto* ds = qobject_cast<TVexIBDataSet*>(Create(sql, 7));
        ASSERT_NE(ds, nullptr) << QueryText(ds).toStdString();
        ds->Open();
        ds->Append();
        // Raised before use, so the cases write the ids 11, 12 and 13 and do not meet each other's
        // rows.
        ds->FieldByName("id")->SetAsInteger(++id);
        ds->FieldByName("nombre")->SetAsString("nuevo");
        ds->Post();
        // Editing the record just posted runs the modify statement on the row the insert statement
        // made; the delete further down then removes that same row.
        ds->Edit();
        ds->FieldByName("nombre")->SetAsString("cambiado");
        ds->Post();
        // Read through the dataset's own transaction, which sees the change whether or not it has
        // been committed.
        EXPECT_EQ(
            session
                ->Scalar(
                    tr,
                    QStringLiteral("select \"nombre\" from \"ds_lower\" where \"id\" = %1").arg(id))
                .toString(),
            "cambiado");
        ds->Delete();
        EXPECT_EQ(
            session
                ->Scalar(
                    tr,
                    QStringLiteral("select count(*) from \"ds_lower\" where \"id\" = %1").arg(id))
                .toInt(),
            0);
    }
}

TEST_F(CrearDatasetDeSQLTest, Refusals) {
    const QString wrong =
        QString::fromUtf8("CrearDatasetDeSQL error interno: error en los parámetros.");
    EXPECT_EQ(ErrorOf([&] { Create("  \r\n", 7); }), wrong);
    EXPECT_EQ(ErrorOf([&] { CrearDatasetDeSQL(&owner, nullptr, "CLIENTES", 7); }), wrong);
    // A transaction with no database attached is refused with the same message as a null one.
    TIBTransaction alone;
    EXPECT_EQ(ErrorOf([&] { CrearDatasetDeSQL(&owner, &alone, "CLIENTES", 7); }), wrong);

    // No table to modify, so the statements asked for cannot be generated; with edit flags 0
    // such a statement opens read-only.
    const QString derived = "select * from (select CODIGO from CLIENTES) d";
    for (const QString& sql :
         {derived, QStringLiteral("with C as (select CODIGO from CLIENTES) select * from C")})
        EXPECT_EQ(ErrorOf([&] { Create(sql, 1); }),
                  QString::fromUtf8("CrearDatasetDeSQL(") + sql +
                      QString::fromUtf8("): no se puede averiguar el nombre de la tabla de "
                                        "modificación."));
    // A refusal must leave nothing behind: no transaction still open and no half-built dataset
    // under the owner.
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_TRUE(owner.children().isEmpty());
    // With every needed text given there is nothing to generate.
    EXPECT_NE(qobject_cast<TVexIBDataSet*>(Create(derived, 1, {}, "ins", {}, {}, "ref")), nullptr);
}

} // namespace
