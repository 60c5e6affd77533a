/*
 * Runs TVexIBDataSet against a Firebird database: what an open takes from the catalogue and the
 * dictionary, how defaults and line counters reach a new record, when work is committed, and what
 * later opens keep. A test builds its dataset with NewDataSet or Lines on the shared transaction
 * tr, drives it through opens, inserts, posts and scrolls, and then looks at fields, dictionary
 * entries, trace text or committed rows. The expected values rest on the tables and rows of the
 * two SQL scripts the fixture names, so scripts and tests have to change together.
 */
#include "base/exception.h"
#include "base/properties.h"
#include "base/stringlist.h"
#include "base/vexutils/programvars.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/dicloader.h"
#include "data/vexibdataset.h"
#include "data/vexibdataset/dictionary.h"
#include "data/vexibquery.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQLMonitor.h"
#include "platform/dataset/TRxMemoryData.h"
#include "tests/support/db/dbsessiontest.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/tracecapture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// ESTADO and NOTA are among the columns on purpose for the tests of defaults: an insert that
// leaves ESTADO out gets the constant written into its text at open, and the record no longer
// receives it.
const char* const kLinesInsert =
    "insert into LINEAS (EMPRESA, NUMERO, LINEA, CODIGO, CANTIDAD, PRECIO, ESTADO, NOTA, "
    "TITULO) values (:EMPRESA, :NUMERO, :LINEA, :CODIGO, :CANTIDAD, :PRECIO, :ESTADO, :NOTA, "
    ":TITULO)";

// One database for the test program; rows a test writes use their own keys. Each test has
// its own connection and a transaction, not started.
class VexDataSetDb : public DbSessionTest {
protected:
    VexDataSetDb()
        : DbSessionTest(QStringLiteral("vexibdataset"), {QStringLiteral("framework.sql"),
                                                         QStringLiteral("vexibdataset_test.sql")}) {
    }
    // Program variables are not tied to a dataset, so the MIN_ESCALA that one test sets would
    // otherwise still be there for the next.
    void TearDown() override {
        ClearVariables();
        DbSessionTest::TearDown();
    }

    // The caller owns the dataset, which works on the test's transaction and not on one of its
    // own. Leaving the insert empty has an effect beyond blocking inserts: the dictionary entries
    // then lose their defaults at open.
    std::unique_ptr<TVexIBDataSet> NewDataSet(const QString& select,
                                              const QString& insert = QString()) {
        auto ds = std::make_unique<TVexIBDataSet>();
        ds->SetDatabase(Db());
        ds->SetTransaction(tr);
        ds->SelectSQL()->SetText(select);
        ds->InsertSQL()->SetText(insert);
        return ds;
    }

    // Ends what a test left pending, so that the next round starts clean.
    void RollbackIfActive() {
        if (tr->InTransaction())
            tr->Rollback();
    }

    // The lines of one order, editable.
    std::unique_ptr<TVexIBDataSet> Lines(int numero = 1, const char* order = "LINEA") {
        // The order goes into the text as it is, so "LINEA desc" works as well as a plain column.
        // A number without rows gives an empty dataset, which several tests use to start a line
        // count afresh.
        auto ds = NewDataSet(QStringLiteral("select * from LINEAS where NUMERO = %1 order by %2")
                                 .arg(numero)
                                 .arg(QString::fromLatin1(order)));
        ds->InsertSQL()->SetText(QString::fromLatin1(kLinesInsert));
        // The OLD_ parameters carry the key as it was read, so the row is still found when the
        // edit changes a key column. The refresh below uses the current values instead, to find
        // the row as it was just posted.
        ds->ModifySQL()->SetText(QStringLiteral(
            "update LINEAS set CODIGO = :CODIGO, CANTIDAD = :CANTIDAD, PRECIO = :PRECIO, "
            "ESTADO = :ESTADO, NOTA = :NOTA, TITULO = :TITULO where EMPRESA = :OLD_EMPRESA and "
            "NUMERO = :OLD_NUMERO and LINEA = :OLD_LINEA"));
        ds->DeleteSQL()->SetText(QStringLiteral(
            "delete from LINEAS where EMPRESA = :OLD_EMPRESA and NUMERO = :OLD_NUMERO and "
            "LINEA = :OLD_LINEA"));
        ds->RefreshSQL()->SetText(
            QStringLiteral("select * from LINEAS where EMPRESA = :EMPRESA and NUMERO = :NUMERO and "
                           "LINEA = :LINEA"));
        return ds;
    }

    // Counts the commit-retainings from now on.
    void CountCommits() {
        // Matching the text leaves out starts, rollbacks and plain commits, which arrive under the
        // same transaction flag. The writer adds to the fixture's counter, which tests set back to
        // 0 before the step they measure.
        GetMonitorHook()->SetWriter([this](TTraceFlag flag, const QString& text) {
            if (flag == tfTransact && text.contains(QStringLiteral("Commit retaining")))
                ++commits;
        });
        Db()->SetTraceFlags(AllTraceFlags);
        GetMonitorHook()->SetEnabled(true);
    }

    // Reads outside tr, so rows still pending there do not show. That makes a count of 0 proof
    // that nothing was committed, and a count of 1 proof that it was.
    QString Committed(const QString& select) { return session->ScalarElsewhere(select).toString(); }

    int commits = 0;
};

// Looking up an entry is not neutral: on a dictionary borrowed from the connection it makes the
// dataset take its own copy, which ends the borrowing. The result can be changed, and the next
// open follows the change.
TCampo* Entry(TDataSet* ds, const char* name) {
    return GetCampoDic(ds, QString::fromLatin1(name));
}

TField* F(TDataSet* ds, const char* name) {
    return ds->FieldByName(QString::fromLatin1(name));
}

// --- Defaults carried by the insert statement ---

TEST_F(VexDataSetDb, ConstantDefaultsMoveIntoTheInsertStatementAtOpen) {
    // The insert below names neither ESTADO nor NOTA, which is the case where the defaults have to
    // be dealt with in the statement.
    auto ds = Lines();
    ds->InsertSQL()->SetText(QStringLiteral(
        "INSERT INTO LINEAS (EMPRESA, NUMERO, LINEA, CODIGO) VALUES (:EMPRESA, :NUMERO, "
        ":LINEA, :CODIGO)"));
    // Captures from before the open, because the rewritten statement is traced while the dataset
    // opens.
    TraceCapture trace;
    ds->Open();
    ASSERT_TRUE(ds->Active()); // rewriting the insert statement does not close the dataset
    const QString rewritten = QStringLiteral(
        "INSERT INTO LINEAS(EMPRESA, NUMERO, LINEA, CODIGO, ESTADO) VALUES (:EMPRESA, :NUMERO, "
        ":LINEA, :CODIGO, 'NUEVO')");
    EXPECT_EQ(ds->InsertSQL()->Text().trimmed(), rewritten);
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("-> ") + rewritten));
    // The constant now travels in the statement, so the entry gives it up. NOTA's default cannot
    // be written as a literal and has no parameter to receive it, so it goes too. NUMERO is a
    // parameter and keeps its default for the post.
    EXPECT_TRUE(Entry(ds.get(), "ESTADO")->ValDefecto.isEmpty());
    EXPECT_TRUE(Entry(ds.get(), "NOTA")->ValDefecto.isEmpty()); // "A:" and not a parameter
    EXPECT_EQ(Entry(ds.get(), "NUMERO")->ValDefecto, QStringLiteral("P:DEF_NUMERO"));
    EXPECT_FALSE(ds->IsEmpty());
}

TEST_F(VexDataSetDb, StatementsOfOtherFormsKeepTheDefaultOnTheRecord) {
    // The RETURNING clause puts the statement outside the form that can be extended. Its text has
    // no place for ESTADO either, yet the default stays on the entry and is passed on to the
    // field.
    auto returning = Lines();
    returning->InsertSQL()->SetText(QStringLiteral(
        "INSERT INTO LINEAS (EMPRESA, NUMERO, LINEA) VALUES (:EMPRESA, :NUMERO, :LINEA) "
        "RETURNING ESTADO"));
    returning->Open();
    EXPECT_EQ(Entry(returning.get(), "ESTADO")->ValDefecto, QStringLiteral("NUEVO"));
    EXPECT_EQ(GetStrProp(F(returning.get(), "ESTADO"), QStringLiteral("ValorPorDefecto")),
              QStringLiteral("NUEVO"));

    // Without an insert statement there is no new record to fill, so constants, "A:" and "P:"
    // defaults are all dropped. The query does not prepare its dictionary on opening here, hence
    // the explicit PreparaDiccionario.
    auto readOnly = NewDataSet(QStringLiteral("select * from LINEAS"));
    readOnly->Open();
    auto query = std::make_unique<TVexIBQuery>();
    query->SetDatabase(Db());
    query->SetTransaction(tr);
    query->SQL()->SetText(QStringLiteral("select * from LINEAS"));
    query->Open();
    PreparaDiccionario(query.get());
    for (TDataSet* ds :
         {static_cast<TDataSet*>(readOnly.get()), static_cast<TDataSet*>(query.get())})
        for (const char* name : {"ESTADO", "NOTA", "NUMERO"})
            EXPECT_TRUE(Entry(ds, name)->ValDefecto.isEmpty()) << name;
}

// --- Relations ---

TEST_F(VexDataSetDb, ATwoColumnForeignKeyOffersItsLastColumn) {
    // The key (K1, K2) refers to CABECERAS (C1, C2) and gives one relation per column, of which
    // the last is marked to be shown. The lower-case table name must still match the upper-case
    // name the catalogue holds.
    auto ds = NewDataSet(QStringLiteral("select * from detalles")); // lower case on purpose
    ds->Open();
    ASSERT_EQ(ds->Rels()->Count(), 2);
    EXPECT_FALSE(ds->Rels()->GetItem(0)->Muestra);
    EXPECT_TRUE(ds->Rels()->GetItem(1)->Muestra);
    QString tabla, campo, datos, excluir;
    // Choosing a K2 means choosing a C2 among the rows that share the first key column: datos
    // names that column in this table (K1) and excluir its counterpart in CABECERAS (C1). K1 alone
    // finds no relation, as the last line of this group checks.
    ASSERT_TRUE(BuscaRelacion(ds.get(), QStringLiteral("K2"), tabla, campo, datos, excluir));
    EXPECT_EQ(tabla, QStringLiteral("CABECERAS"));
    EXPECT_EQ(campo, QStringLiteral("C2"));
    EXPECT_EQ(datos, QStringLiteral("K1"));
    EXPECT_EQ(excluir, QStringLiteral("C1"));
    EXPECT_FALSE(BuscaRelacion(ds.get(), QStringLiteral("K1"), tabla, campo, datos, excluir));
    // The relation becomes the field's look-up.
    EXPECT_EQ(GetStrProp(F(ds.get(), "K2"), QStringLiteral("OjearTabla")),
              QStringLiteral("CABECERAS"));
    EXPECT_EQ(GetStrProp(F(ds.get(), "K2"), QStringLiteral("OjearDatos")), QStringLiteral("K1"));
}

TEST_F(VexDataSetDb, RelationsReadLeavesTheCallersTransactionAlone) {
    // On the connection's default transaction the open starts it; the read must not.
    Db()->SetDefaultTransaction(tr);
    auto onDefault = NewDataSet(QStringLiteral("select * from DETALLES"));
    EXPECT_NO_THROW(onDefault->Open());
    EXPECT_EQ(onDefault->Rels()->Count(), 2);
    onDefault->Close();

    // The pending row is the witness. Had reading the relations committed tr, the count from
    // outside would be 1 instead of 0.
    tr->StartTransaction();
    session->Exec(tr, QStringLiteral("insert into CABECERAS values (9, 9, 'pendiente')"));
    auto ds = NewDataSet(QStringLiteral("select * from DETALLES"));
    ds->Open();
    EXPECT_TRUE(tr->InTransaction());
    EXPECT_EQ(Committed(QStringLiteral("select count(*) from CABECERAS where C1 = 9")),
              QStringLiteral("0"));
}

// What the connection keeps of a table for the next open (its dictionary, its foreign keys)
// follows a change of its metadata made through the connection.
TEST_F(VexDataSetDb, AnOpenAfterAChangeOfMetadataSeesIt) {
    // Metadata changes run in a transaction of their own and are committed one by one, so the
    // following open can see them.
    TIBTransaction* ddl = session->NewTransaction();
    const auto change = [&](const char* sql) {
        ddl->StartTransaction();
        session->Exec(ddl, QString::fromLatin1(sql));
        ddl->Commit();
    };
    const auto open = [this] {
        RollbackIfActive(); // a snapshot from before the change would not show it
        auto ds = NewDataSet(QStringLiteral("select * from CRECE"));
        ds->Open();
        return ds;
    };
    change("create table CRECE (ID integer not null primary key, PADRE integer)");
    // This open fills what the connection keeps for CRECE, without EXTRA and without relations.
    // Both changes below must make it stale, or the second open would repeat these answers.
    auto before = open();
    EXPECT_EQ(before->Rels()->Count(), 0);
    EXPECT_EQ(before->FindField(QStringLiteral("EXTRA")), nullptr);
    before.reset();
    change("alter table CRECE add EXTRA integer");
    change("alter table CRECE add constraint FK_CRECE foreign key (PADRE) references CRECE (ID)");
    auto after = open();
    EXPECT_NE(after->FindField(QStringLiteral("EXTRA")), nullptr);
    ASSERT_NE(Entry(after.get(), "EXTRA"), nullptr);
    EXPECT_EQ(Entry(after.get(), "EXTRA")->NombreTabla, QStringLiteral("CRECE"));
    ASSERT_EQ(after->Rels()->Count(), 1);
    EXPECT_EQ(after->Rels()->GetItem(0)->Campo, QStringLiteral("PADRE"));
    // Dataset and transaction are let go before the drop, as Firebird refuses to drop a table that
    // is in use.
    after.reset();
    RollbackIfActive();
    change("drop table CRECE");
}

// --- Applying the dictionary ---

TEST_F(VexDataSetDb, CatalogueDictionaryShapesTheFields) {
    auto ds = Lines();
    ds->Open();
    // LINEA, the last column of the key, becomes the counter: it is named in CampoInc, hidden from
    // the user, and makes new records post at once.
    EXPECT_EQ(ds->CampoInc(), QStringLiteral("LINEA"));
    EXPECT_TRUE(ds->ClaveAuto());
    EXPECT_FALSE(F(ds.get(), "LINEA")->Visible());
    EXPECT_EQ(F(ds.get(), "NUMERO")->DisplayLabel(), QString::fromUtf8("Número"));
    EXPECT_EQ(GetStrProp(F(ds.get(), "CODIGO"), QStringLiteral("OjearTabla")),
              QStringLiteral("ARTICULOS"));
    EXPECT_EQ(GetStrProp(F(ds.get(), "PRECIO"), QStringLiteral("DisplayFormat")),
              QStringLiteral("#0.0###"));
    // EMPRESA is part of the key of LINEAS and CODIGO is not, which is what decides DelayPost
    // here.
    EXPECT_TRUE(GetBoolProp(F(ds.get(), "EMPRESA"), QStringLiteral("DelayPost")));
    EXPECT_FALSE(GetBoolProp(F(ds.get(), "CODIGO"), QStringLiteral("DelayPost")));
    EXPECT_EQ(ds->Titulo(), QString::fromUtf8("Líneas"));
    // The caption of CANTIDAD comes from TITULO of the first row.
    EXPECT_EQ(F(ds.get(), "CANTIDAD")->DisplayLabel(), QStringLiteral("Unidades"));
    // Starts with a text so that an empty result shows the call cleared the argument, not that it
    // left it alone.
    QString filter = QStringLiteral("x");
    ds->GetFiltroPorDefecto(QStringLiteral("CODIGO"), filter);
    EXPECT_TRUE(filter.isEmpty());
    EXPECT_TRUE(qobject_cast<TVexIBStringField*>(F(ds.get(), "CODIGO")));
}

TEST_F(VexDataSetDb, HandFilledDictionaryRules) {
    auto ds = Lines();
    ds->Open();
    // Used below as the smallest number of decimals where an entry gives none of its own.
    SetVariable(QStringLiteral("MIN_ESCALA"), QStringLiteral("3"));
    // Works on the open dataset, so the two steps that shape and order the fields are called by
    // hand. CampoInc and ClaveAuto are cleared first, because values left by the open would pass
    // for results of the new dictionary.
    auto apply = [&](const std::function<void(TDicInterno*)>& fill) {
        auto* dic = new TDicInterno;
        fill(dic);
        ds->SetDicInterno(dic);
        ds->SetCampoInc(QString());
        ds->SetClaveAuto(false);
        AplicaDiccionario(ds.get());
        OrdenaCampos(ds.get());
    };
    auto add = [](TDicInterno* dic, const char* name) {
        TCampo* e = dic->Add();
        e->SetCampo(QString::fromLatin1(name));
        return e;
    };
    // The entry for EMPRESA gives no width, and this narrow one does not survive: the field ends
    // at 5.
    F(ds.get(), "EMPRESA")->SetDisplayWidth(2);
    apply([&](TDicInterno* dic) {
        // A MinScale of -1 falls back on MIN_ESCALA: with scale 4 and minimum 3 the format has
        // three fixed decimals and one optional, "#0.000#". CANTIDAD's own 0 counts as a value, so
        // scale 2 gives two optional decimals, "#0.##".
        TCampo* precio = add(dic, "PRECIO");
        precio->RDBFieldScale = 4;
        precio->MinScale = -1;
        TCampo* cantidad = add(dic, "CANTIDAD");
        cantidad->RDBFieldScale = 2;
        cantidad->MinScale = 0;
        // Two entries for one field: the position comes from the first and the width from the
        // second, and both must take effect.
        add(dic, "CODIGO")->SetPosicion(2);
        add(dic, "CODIGO")->Anchura = 12;
        add(dic, "ESTADO")->SetPosicion(0);
        add(dic, "EMPRESA");
        add(dic, "NOTA");
        // Being marked as Numerador is enough to make LINEA the counter, with ClaveAuto on, the
        // generator off and the field hidden.
        add(dic, "LINEA")->Numerador = true;
    });
    EXPECT_EQ(GetStrProp(F(ds.get(), "PRECIO"), QStringLiteral("DisplayFormat")),
              QStringLiteral("#0.000#"));
    EXPECT_EQ(GetStrProp(F(ds.get(), "CANTIDAD"), QStringLiteral("DisplayFormat")),
              QStringLiteral("#0.##"));
    EXPECT_EQ(F(ds.get(), "ESTADO")->Index(), 0);
    EXPECT_EQ(F(ds.get(), "CODIGO")->Index(), 2);
    EXPECT_EQ(F(ds.get(), "CODIGO")->DisplayWidth(), 12);
    EXPECT_EQ(F(ds.get(), "EMPRESA")->DisplayWidth(), 5);
    EXPECT_EQ(F(ds.get(), "NOTA")->DisplayWidth(), 30);
    EXPECT_EQ(ds->CampoInc(), QStringLiteral("LINEA"));
    EXPECT_TRUE(ds->ClaveAuto());
    EXPECT_FALSE(ds->IncGenerador());
    EXPECT_FALSE(F(ds.get(), "LINEA")->Visible());

    apply([&](TDicInterno* dic) {
        add(dic, "EMPRESA");
        add(dic, "CODIGO");
    });
    EXPECT_TRUE(GetBoolProp(F(ds.get(), "EMPRESA"), QStringLiteral("DelayPost")));
    EXPECT_FALSE(GetBoolProp(F(ds.get(), "CODIGO"), QStringLiteral("DelayPost")));
    EXPECT_FALSE(F(ds.get(), "LINEA")->Visible()); // a field without an entry keeps it
}

TEST_F(VexDataSetDb, DefaultOfTheLastKeyDecidesHowANewRecordIsPosted) {
    // Only the last key column matters here, and with a key of one column that is CODIGO itself.
    auto ds = NewDataSet(QStringLiteral("select * from ARTICULOS")); // key: CODIGO alone
    ds->Open();
    // A default the database evaluates ("A:PROC") turns ClaveAuto on, while the constant "7" asks
    // the field to force the post instead. Both flags are cleared in each round, so neither value
    // is left over from the one before.
    for (const char* value : {"A:PROC", "7"}) {
        auto* dic = new TDicInterno;
        TCampo* e = dic->Add();
        e->SetCampo(QStringLiteral("CODIGO"));
        e->ValDefecto = QString::fromLatin1(value);
        ds->SetDicInterno(dic);
        ds->SetClaveAuto(false);
        SetPropValue(F(ds.get(), "CODIGO"), QStringLiteral("ForzarPostAlInsertar"), false);
        AplicaDiccionario(ds.get());
        const bool evaluated = value[0] == 'A';
        EXPECT_EQ(ds->ClaveAuto(), evaluated) << value;
        EXPECT_EQ(GetBoolProp(F(ds.get(), "CODIGO"), QStringLiteral("ForzarPostAlInsertar")),
                  !evaluated)
            << value;
    }
}

// --- New records ---

TEST_F(VexDataSetDb, DefaultsOnANewRecord) {
    auto ds = Lines(50);
    // Keeps Insert from posting at once. EMPRESA is still null here, so an automatic post would
    // raise, as AFailingAutomaticPostCancelsTheInsert shows.
    ds->SetPostSoloAlCambiar(true);
    ds->Open();
    // Set on the field after the open, and yet it does not reach the new record: CANTIDAD still
    // reads 0.
    SetPropValue(F(ds.get(), "CANTIDAD"), QStringLiteral("ValorPorDefecto"), QStringLiteral("5"));
    TraceCapture trace;
    ds->Insert();
    EXPECT_EQ(F(ds.get(), "ESTADO")->AsString(), QStringLiteral("NUEVO"));
    // Computed by the database as the record begins. The procedure gets the table's name and
    // NUMERO, which is still null at that moment, and answers "LINEAS-0".
    EXPECT_EQ(F(ds.get(), "NOTA")->AsString(), QStringLiteral("LINEAS-0"));
    EXPECT_EQ(GetStrProp(F(ds.get(), "NOTA"), QStringLiteral("ValorPorDefecto")),
              QStringLiteral("A:DEF_NOTA=execute procedure DEF_NOTA :P_TABLA, :NUMERO"));
    EXPECT_EQ(F(ds.get(), "CANTIDAD")->AsFloat(), 0.0);
    EXPECT_EQ(F(ds.get(), "LINEA")->AsInteger(), 10000); // empty dataset
    EXPECT_TRUE(F(ds.get(), "NUMERO")->IsNull());        // "P:" waits for the post
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("InicRegistro LINEAS.ESTADO con NUEVO")));
    ds->Cancel();
    EXPECT_FALSE(ds->InsercionManual());
}

TEST_F(VexDataSetDb, KeyDefaultsAtPostOnlyForNullKeys) {
    auto ds = Lines(901);
    ds->Open();
    int typed = 0;
    // Runs inside Insert, before the automatic post. EMPRESA has to be filled here, since nothing
    // else does it and a null there makes the post fail.
    ds->OnNewRecord = [&](TDataSet* d) {
        d->FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(1);
        if (typed)
            d->FieldByName(QStringLiteral("NUMERO"))->SetAsInteger(typed);
    };
    // NUMERO is left null, so its "P:" default runs at the post and supplies 901.
    ds->Insert(); // ClaveAuto posts at once
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(Committed(QStringLiteral("select count(*) from LINEAS where NUMERO = 901")),
              QStringLiteral("1"));
    // A number the handler has typed must survive the post. If the default ran regardless, 902
    // would have no row, which the counts below would show.
    typed = 902;
    ds->Insert();
    EXPECT_EQ(Committed(QStringLiteral("select count(*) from LINEAS where NUMERO = 902")),
              QStringLiteral("1"));
    EXPECT_EQ(Committed(QStringLiteral("select count(*) from LINEAS where NUMERO = 901")),
              QStringLiteral("1"));
}

TEST_F(VexDataSetDb, AFailingAutomaticPostCancelsTheInsert) {
    auto ds = Lines(60);
    ds->Open();
    const int before = ds->RecordCount();
    // The error comes from the post that Insert itself starts. It reaches the caller, but the
    // half-made record has to be cancelled first, or the dataset would stay in insert state with a
    // row too many.
    EXPECT_THROW(ds->Insert(), Exception); // EMPRESA is null
    EXPECT_EQ(ds->State(), dsBrowse);
    EXPECT_EQ(ds->RecordCount(), before);
}

TEST_F(VexDataSetDb, CounterComputedByTheDatabaseAtPost) {
    auto ds = NewDataSet(QStringLiteral("select * from MOVIMIENTOS order by LINEA"),
                         QStringLiteral("insert into MOVIMIENTOS (EMPRESA, FECHA, CODIGO, "
                                        "LINEA) values (:EMPRESA, :FECHA, :CODIGO, :LINEA)"));
    ds->RefreshSQL()->SetText(QStringLiteral(
        "select * from MOVIMIENTOS where EMPRESA = :EMPRESA and FECHA = :FECHA and CODIGO = "
        ":CODIGO and LINEA = :LINEA"));
    ds->Open();
    ds->SetCampoInc(QStringLiteral("LINEA"));
    // Moves the counter from the insert to the post: until then the dataset remembers the line it
    // started from and leaves the field null.
    ds->SetOrdenadoPorUsuario(true);
    ds->Last();
    ds->Insert();
    // 40000 is the LINEA of the last row, where Insert was called. The prefix marks it as a
    // starting point, not as the new number.
    EXPECT_EQ(ds->CampoIncValor(), QStringLiteral("lastVal:40000"));
    EXPECT_TRUE(F(ds.get(), "LINEA")->IsNull());
    F(ds.get(), "EMPRESA")->SetAsInteger(1);
    // The key columns before the counter limit the rows it is counted in, so they must be filled.
    // EMPRESA is, and the message names FECHA, the first one that is null. The record stays in
    // insert state and can be completed below.
    try {
        ds->Post();
        FAIL() << "a null key before the counter must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("No se puede averiguar ningún valor para LINEA: "
                                                 "No se ha inicializado la clave FECHA"));
    }
    // Days counted from 30 December 1899, the platform's zero date.
    F(ds.get(), "FECHA")->SetAsDateTime(45356); // 2024-03-05
    F(ds.get(), "CODIGO")->SetAsString(QStringLiteral("O'B"));
    TraceCapture trace;
    ds->Post();
    // The condition is SQL text built from the keys before LINEA, so the date is written as a
    // quoted literal and the quote in O'B is doubled. The function starts from 40000 and answers
    // 50000.
    EXPECT_TRUE(trace.Text().contains(QStringLiteral(
        "UT_GEN_NRO_LINEA(MOVIMIENTOS, LINEA, 40000, EMPRESA=1 and FECHA='2024-03-05' and "
        "CODIGO='O''B', N): 50000")));
    // Reopened on the posted record.
    EXPECT_EQ(F(ds.get(), "LINEA")->AsInteger(), 50000);
    EXPECT_EQ(ds->RecordCount(), 2);
}

TEST_F(VexDataSetDb, NullKeyBeforeTheCounterNamesTheKey) {
    auto ds = Lines(70);
    ds->Open();
    // Without this, Insert would post by itself and raise before EMPRESA could be filled.
    ds->SetClaveAuto(false);
    ds->SetOrdenadoPorUsuario(true);
    // Takes away the "P:" default, which would otherwise fill NUMERO at the post and leave nothing
    // to complain about.
    SetPropValue(F(ds.get(), "NUMERO"), QStringLiteral("ValorPorDefecto"), QString());
    ds->Insert();
    F(ds.get(), "EMPRESA")->SetAsInteger(1);
    try {
        ds->Post();
        FAIL() << "must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("No se puede averiguar ningún valor para LINEA: "
                                                 "No se ha inicializado la clave NUMERO"));
    }
    ds->Cancel();
}

// --- Line counters before an insert ---

TEST_F(VexDataSetDb, GeneratorIsTheFirstCandidateThatExists) {
    const QString insert = QStringLiteral(
        "insert into LINEAS (EMPRESA, NUMERO, LINEA) values (:EMPRESA, :NUMERO, :LINEA)");
    // Both spellings must lead to the same upper-case table name. The generator found is the
    // view's name without "VW_", followed by the counter field: LINEAS_LINEA.
    for (const char* select : {"select * from VW_LINEAS", "select * from vw_lineas"}) {
        auto ds = NewDataSet(QString::fromLatin1(select), insert);
        ds->Open();
        EXPECT_EQ(ds->GetTableName(), QStringLiteral("VW_LINEAS"));
        ds->SetCampoInc(QStringLiteral("LINEA"));
        ds->SetIncGenerador(true);
        ds->SetClaveAuto(false);
        ds->Insert();
        EXPECT_EQ(ds->NombreGenerador(), QStringLiteral("LINEAS_LINEA"));
        // A generator does not take numbers back when a record is cancelled, so the exact value
        // depends on what ran before and a lower bound is what can be checked.
        EXPECT_GT(ds->CampoIncValor().toLongLong(), 700);
        ds->Cancel();
    }
    auto none = NewDataSet(QStringLiteral("select * from VW_LINEAS"), insert);
    // The given name replaces the one read from the select, which leads the search to candidates
    // that do not exist.
    none->SetTableName(QStringLiteral("VW_NADA"));
    none->Open();
    none->SetCampoInc(QStringLiteral("LINEA"));
    none->SetIncGenerador(true);
    try {
        none->Insert();
        FAIL() << "must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QString::fromUtf8("No se ha encontrado ningún generador para la tabla VW_NADA."));
    }
    EXPECT_TRUE(none->NombreGenerador().isEmpty());
    // Not searched again until the dictionary is read again; nothing prepared leaves the
    // counter field as it is.
    none->SetClaveAuto(false);
    // The second insert does not raise: the failed search is remembered, the counter is skipped,
    // and LINEA is left for the caller to fill.
    none->Insert();
    EXPECT_TRUE(none->CampoIncValor().isEmpty());
    EXPECT_TRUE(F(none.get(), "LINEA")->IsNull());
    none->Cancel();
}

TEST_F(VexDataSetDb, ManualInsertTakesTheMidpointWithoutMoving) {
    auto ds = Lines();
    ds->Open();
    ds->SetClaveAuto(false);
    int scrolls = 0;
    ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
    ds->Last(); // 30000, after 20000
    // Last has already raised the event, so the count starts again here.
    scrolls = 0;
    ds->SetInsercionManual(true);
    ds->Insert();
    // The new line goes between 20000 and 30000, halfway. Finding the line before means reading a
    // neighbouring row, and the scroll count below checks that this is not visible to the program.
    EXPECT_EQ(ds->CampoIncValor(), QStringLiteral("25000"));
    EXPECT_EQ(F(ds.get(), "LINEA")->AsInteger(), 25000);
    EXPECT_EQ(scrolls, 1); // the insert's own
    ds->Cancel();
    // The manual mark holds for one insert and is gone after the cancel, so the next one counts on
    // from the current row: 30000 + 10000.
    EXPECT_FALSE(ds->InsercionManual());
    ds->Insert(); // not manual: the current row + 10000
    EXPECT_EQ(ds->CampoIncValor(), QStringLiteral("40000"));
    ds->Cancel();

    // No order has this number. With no neighbours to go between, even a manual insert takes the
    // first line, 10000.
    auto empty = Lines(-1);
    empty->Open();
    empty->SetClaveAuto(false);
    empty->SetInsercionManual(true);
    empty->Insert();
    EXPECT_EQ(empty->CampoIncValor(), QStringLiteral("10000"));
    empty->Cancel();

    // Without an order or a move, the insert starts from the row the open stands on, whose LINEA
    // is 40000.
    auto moves = NewDataSet(QStringLiteral("select * from MOVIMIENTOS"),
                            QStringLiteral("insert into MOVIMIENTOS (EMPRESA, FECHA, CODIGO, "
                                           "LINEA) values (:EMPRESA, :FECHA, :CODIGO, :LINEA)"));
    moves->Open();
    moves->SetCampoInc(QStringLiteral("LINEA"));
    moves->Insert();
    EXPECT_EQ(moves->CampoIncValor(), QStringLiteral("50000"));
    moves->Cancel();
}

TEST_F(VexDataSetDb, ProcedureCounterAndTheHandlerThatWins) {
    auto ds = NewDataSet(QStringLiteral("select * from PEDIDO_LINEAS"),
                         QStringLiteral("insert into PEDIDO_LINEAS (EMPRESA, NUMERO, LINEA) "
                                        "values (:EMPRESA, :NUMERO, :LINEA)"));
    ds->Open();
    ds->SetCampoInc(QStringLiteral("LINEA"));
    // No generator is asked for, yet the procedure named after table and field,
    // GEN_PEDIDO_LINEAS_LINEA, is found and used in place of the step of 10000.
    ds->Insert();
    EXPECT_EQ(ds->NombreGenerador(), QStringLiteral("GEN_PEDIDO_LINEAS_LINEA"));
    EXPECT_EQ(ds->CampoIncValor(), QStringLiteral("500007")); // the last key passed as null
    ds->Cancel();
    ds->SetInsercionManual(true);
    ds->Insert();
    EXPECT_EQ(ds->CampoIncValor(), QStringLiteral("500004"));
    ds->Cancel();
    // The handler overrides the procedure. Answering 42 for LINEA and -1 for another name also
    // checks that the counter's field name is what it receives.
    ds->OnGetGenerador = [](const QString& campo, int& valor) {
        valor = campo == QLatin1String("LINEA") ? 42 : -1;
    };
    ds->Insert();
    EXPECT_EQ(ds->CampoIncValor(), QStringLiteral("42"));
    EXPECT_EQ(F(ds.get(), "LINEA")->AsInteger(), 42);
    ds->Cancel();
}

// --- Commits ---

TEST_F(VexDataSetDb, ScrollInsertAndDeleteCommitUnlessDelayed) {
    auto ds = Lines(80);
    // Lets the new records below be filled in and posted by hand.
    ds->SetPostSoloAlCambiar(true);
    CountCommits();
    ds->Open();
    EXPECT_EQ(commits, 0);
    ds->Insert();
    F(ds.get(), "EMPRESA")->SetAsInteger(1);
    F(ds.get(), "NUMERO")->SetAsInteger(80);
    // Stays off for the later posts too, so that a commit counted in the loop comes from the step
    // being measured.
    ds->SetCommitOnPost(false);
    ds->Post();
    ds->Insert();
    F(ds.get(), "EMPRESA")->SetAsInteger(1);
    F(ds.get(), "NUMERO")->SetAsInteger(80);
    ds->Post();
    ASSERT_EQ(ds->RecordCount(), 2);
    // Each step has its own count from 0. Without delay the scroll, the insert and the delete must
    // commit; with it none of them may. Opening and closing must not commit in either case.
    for (bool delay : {false, true}) {
        ds->SetDelayCommit(delay);
        commits = 0;
        ds->First();
        ds->Next();
        EXPECT_EQ(commits > 0, !delay) << "scroll, delay " << delay;
        commits = 0;
        ds->Insert();
        EXPECT_EQ(commits > 0, !delay) << "insert, delay " << delay;
        ds->Cancel();
        commits = 0;
        ds->Last();
        ds->Delete();
        EXPECT_EQ(commits > 0, !delay) << "delete, delay " << delay;
        ds->Close();
        ds->Open();
        commits = 0;
        ds->Close();
        ds->Open();
        EXPECT_EQ(commits, 0) << "open and close, delay " << delay;
        EXPECT_EQ(ds->DelayCommit(), delay);
        // Puts back the row the delete took, so that the round with delay has two rows to scroll
        // between again.
        if (!delay) {
            ds->Insert();
            F(ds.get(), "EMPRESA")->SetAsInteger(1);
            F(ds.get(), "NUMERO")->SetAsInteger(80);
            ds->Post();
        }
    }
    ds->Close();
    // An open that fails must leave DelayCommit as the caller set it, just as the successful ones
    // above do.
    for (bool delay : {false, true}) {
        auto broken = NewDataSet(QStringLiteral("select * from NO_EXISTE"));
        broken->SetDelayCommit(delay);
        EXPECT_ANY_THROW(broken->Open());
        EXPECT_EQ(broken->DelayCommit(), delay);
    }
}

TEST_F(VexDataSetDb, CommitOnPostDecidesWhetherThePostIsCommitted) {
    for (bool commitOnPost : {false, true}) {
        auto ds = Lines();
        // Silences the commits of scrolling, so that CommitOnPost alone decides what is seen from
        // outside.
        ds->SetDelayCommit(true);
        ds->SetCommitOnPost(commitOnPost);
        ds->Open();
        ds->Edit();
        const QString note = commitOnPost ? QStringLiteral("committed") : QStringLiteral("open");
        F(ds.get(), "NOTA")->SetAsString(note);
        ds->Post();
        // True in both rounds: a commit after the post keeps the transaction running, so the
        // dataset stays usable.
        EXPECT_TRUE(tr->InTransaction());
        EXPECT_EQ(
            Committed(QStringLiteral("select count(*) from LINEAS where NOTA = '") + note + u'\''),
            commitOnPost ? QStringLiteral("1") : QStringLiteral("0"));
        // Undoes the post of the first round. The second has been committed, so its note stays in
        // the table; the different texts keep the two counts apart.
        RollbackIfActive();
        ds->Close();
    }
}

// --- Open, refresh and protection ---

TEST_F(VexDataSetDb, OrderByTextAndDictionaryReads) {
    auto ds = Lines(1, "LINEA desc");
    TraceCapture trace;
    ds->Open();
    EXPECT_EQ(ds->OrderByText(), QStringLiteral("LINEA desc"));
    EXPECT_TRUE(ds->DicLeido());
    // The order text is taken along with the first read of the dictionary. A new select without a
    // new read leaves it at "LINEA desc", which is what the next check expects.
    ds->SelectSQL()->SetText(QStringLiteral("select * from LINEAS order by CODIGO"));
    ds->Open();
    EXPECT_EQ(ds->OrderByText(), QStringLiteral("LINEA desc"));
    EXPECT_EQ(trace.Text().count(QStringLiteral("LeeDicInterno...")), 1);
    ds->Close();
    ds->SetRecargaDic(true);
    ds->Open();
    EXPECT_EQ(trace.Text().count(QStringLiteral("LeeDicInterno...")), 2);
    ds->Close();
    ds->SetRecargaDic(false);
    ds->Open();
    // An entry set can ask to be read at every open by itself, with RecargaDic off. The total of 3
    // also shows that the open just before this line read nothing.
    qobject_cast<TDicInterno*>(ds->DicInterno())->LeerSiempre = true;
    ds->Close();
    ds->Open();
    EXPECT_EQ(trace.Text().count(QStringLiteral("LeeDicInterno...")), 3);
}

TEST_F(VexDataSetDb, CampoCausanteWithoutRefreshKeepsTheTypedValue) {
    // After the post caused by CODIGO the row is read again and shows what the database stored,
    // "ABC". When NOTA is the cause there is no such read, and the text stays as it was typed.
    const struct {
        const char* causante;
        const char* shown;
    } cases[] = {{"NOTA", "abc"}, {"CODIGO", "ABC"}};
    for (const auto& c : cases) {
        auto ds = Lines();
        ds->SetDelayCommit(true);
        ds->SetCommitOnPost(false);
        ds->Open();
        ds->Last();
        ds->Edit();
        F(ds.get(), "TITULO")->SetAsString(QStringLiteral("abc"));
        ds->SetCampoCausante(QString::fromLatin1(c.causante));
        ds->Post();
        EXPECT_EQ(F(ds.get(), "TITULO")->AsString(), QString::fromLatin1(c.shown)) << c.causante;
        // The post uses the name up, so the next post does not inherit it.
        EXPECT_TRUE(ds->CampoCausante().isEmpty());
        RollbackIfActive();
        ds->Close();
    }
}

TEST_F(VexDataSetDb, ProtectionFollowsTheConditionAndFailuresAreTraced) {
    auto ds = Lines();
    ds->SetDelayCommit(true);
    ds->Open();
    TField* precio = F(ds.get(), "PRECIO");
    // PRECIO is the one field of LINEAS with a condition that protects it. The condition is
    // evaluated again at each row, which is why the way back has to free the field too.
    ASSERT_EQ(ds->CamposProtegidos()->Count(), 1);
    EXPECT_FALSE(precio->ReadOnly()); // ABIERTO
    ds->Next();
    EXPECT_TRUE(precio->ReadOnly()); // CERRADO
    ds->Prior();
    EXPECT_FALSE(precio->ReadOnly());
    // The missing parenthesis makes the condition impossible to evaluate. That may not stop the
    // user from moving between rows, so the error goes to the trace and not to the caller.
    Entry(ds.get(), "PRECIO")->CondProteger = QStringLiteral("(ESTADO = 'X'");
    TraceCapture trace(tlError);
    EXPECT_NO_THROW(ds->Next());
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("Error al proteger un campo: ")));
    ds->Close();
    EXPECT_EQ(ds->CamposProtegidos()->Count(), 0);
}

TEST_F(VexDataSetDb, RefreshRunsTheScrollProcessingNotTheRefreshEvent) {
    auto ds = Lines();
    ds->Open();
    int scrolls = 0, refreshes = 0;
    ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
    ds->AfterRefresh = [&](TDataSet*) { ++refreshes; };
    // A program that has to react to a refresh must use AfterScroll, since AfterRefresh stays
    // silent.
    ds->Refresh();
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(refreshes, 0);
}

TEST_F(VexDataSetDb, AssignCopiesSettingsNotConnections) {
    auto source = Lines();
    source->SetGranTabla(true);
    source->SetTitulo(QStringLiteral("T"));
    source->SetTableName(QStringLiteral("LINEAS"));
    source->SetDelayCommit(true);
    source->SetDelayPost(true);
    source->SetPostSoloAlCambiar(true);
    source->SetClaveAuto(true);
    source->SetCampoInc(QStringLiteral("LINEA"));
    source->SetRecargaDic(true);
    source->SetCommitOnPost(false);
    source->SetCondicionCampo(QStringLiteral("X = 1"));
    // Pointing the source at itself gives a pointer to compare without another dataset. The target
    // must hold this same pointer, not a reference to itself.
    source->SetDataSetCabecera(source.get());
    source->OnSiguiente = [](QObject*) {};
    source->SetBufferChunks(77);
    TVexIBDataSet target;
    target.Assign(source.get());
    EXPECT_TRUE(target.GranTabla() && target.DelayCommit() && target.DelayPost() &&
                target.PostSoloAlCambiar() && target.ClaveAuto() && target.RecargaDic());
    EXPECT_FALSE(target.CommitOnPost());
    EXPECT_EQ(target.Titulo(), QStringLiteral("T"));
    EXPECT_EQ(target.GetTableName(), QStringLiteral("LINEAS"));
    EXPECT_EQ(target.CampoInc(), QStringLiteral("LINEA"));
    EXPECT_EQ(target.CondicionCampo(), QStringLiteral("X = 1"));
    EXPECT_EQ(target.DataSetCabecera(), source.get());
    // Properties are found by name without regard to case.
    EXPECT_EQ(GetObjectProp(&target, QStringLiteral("datasetcabecera")), source.get());
    EXPECT_TRUE(IsEventAssigned(&target, QStringLiteral("OnSiguiente")));
    // Events without a handler on the source stay unassigned on the target, and can still be set
    // there by name.
    EXPECT_FALSE(IsEventAssigned(&target, QStringLiteral("OnGetGenerador")));
    EXPECT_TRUE(SetEventProp<TGetGeneradorEvent>(&target, QStringLiteral("OnGetGenerador"),
                                                 [](const QString&, int& v) { v = 1; }));
    EXPECT_TRUE(IsEventAssigned(&target, QStringLiteral("OnGetGenerador")));
    EXPECT_TRUE(static_cast<bool>(target.OnSiguiente));
    EXPECT_EQ(target.BufferChunks(), 77);
    EXPECT_EQ(target.SelectSQL()->Text(), source->SelectSQL()->Text());
    // A copy has to be given its own database and transaction before it can be opened.
    EXPECT_EQ(target.Database(), nullptr);
    EXPECT_EQ(target.Transaction(), nullptr);
    // A source of another class is refused with a message that names both classes.
    TRxMemoryData other;
    try {
        target.Assign(&other);
        FAIL() << "must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a TRxMemoryData to a TVexIBDataSet."));
    }
}

// --- Later opens ---

// What the first open found by name is kept for the next ones; they must still follow the
// dictionary and the select as they are when they open.
TEST_F(VexDataSetDb, LaterOpensFollowTheDictionaryAndTheSelectAsTheyAreThen) {
    auto ds = Lines();
    ds->Open();
    ds->Close();
    // Replaces the dictionary the first open read. The opens that follow apply this one as it
    // stands, so the test can change its entries between them.
    auto* dic = new TDicInterno;
    ds->SetDicInterno(dic);
    auto add = [&](const char* name, const QString& label, int position) {
        TCampo* e = dic->Add();
        e->SetCampo(QString::fromLatin1(name));
        e->Etiqueta = label;
        e->SetPosicion(position);
        return e;
    };
    TCampo* estado = add("ESTADO", QStringLiteral("Estado"), 0);
    ds->Open();
    EXPECT_EQ(F(ds.get(), "ESTADO")->DisplayLabel(), QStringLiteral("Estado"));
    EXPECT_EQ(F(ds.get(), "ESTADO")->Index(), 0);
    ds->Close();

    // Between two opens: an entry renamed and relabelled, another added with a position.
    estado->SetCampo(QStringLiteral("NOTA"));
    // The entry now belongs to NOTA, position included. ESTADO is left without one and must fall
    // back to its own name as label, instead of keeping "Estado" from the open before.
    estado->Etiqueta = QStringLiteral("Nota");
    add("CODIGO", QStringLiteral("Código"), 1);
    ds->Open();
    EXPECT_EQ(F(ds.get(), "ESTADO")->DisplayLabel(), QStringLiteral("ESTADO"));
    EXPECT_EQ(F(ds.get(), "NOTA")->DisplayLabel(), QStringLiteral("Nota"));
    EXPECT_EQ(F(ds.get(), "NOTA")->Index(), 0);
    EXPECT_EQ(F(ds.get(), "CODIGO")->DisplayLabel(), QStringLiteral("Código"));
    EXPECT_EQ(F(ds.get(), "CODIGO")->Index(), 1);
    ds->Close();

    // Another select: the entries go to the fields it gives.
    ds->SelectSQL()->SetText(QStringLiteral("select CODIGO, ESTADO, NOTA from LINEAS"));
    // The select gives CODIGO, ESTADO, NOTA. Positions 0 and 1 turn that into NOTA, CODIGO,
    // ESTADO, so neither the places nor the fields found for the first select may be reused.
    ds->Open();
    EXPECT_EQ(F(ds.get(), "NOTA")->Index(), 0);
    EXPECT_EQ(F(ds.get(), "CODIGO")->Index(), 1);
    EXPECT_EQ(F(ds.get(), "CODIGO")->DisplayLabel(), QStringLiteral("Código"));
    EXPECT_EQ(F(ds.get(), "ESTADO")->DisplayLabel(), QStringLiteral("ESTADO"));
}

// A dataset opened on a load the connection keeps reads the kept entries until it reaches
// for its own; what it then changes stays its own, and its next open follows it.
TEST_F(VexDataSetDb, ChangesToABorrowedDictionaryStayTheDataSets) {
    // The loads are kept once the connection's application is known.
    ForgetApplicationCode();
    tr->StartTransaction();
    // Registers this connection under an application. The row is not committed, but the datasets
    // run on the same transaction and can see it.
    session->Exec(tr, QStringLiteral("insert into Z_CONEXION (ID_CONEXION, COD_APLICACION) "
                                     "select CURRENT_CONNECTION, 'APP' from RDB$DATABASE"));
    // The first dataset causes the load, and the second opens on what the connection kept of it.
    auto first = Lines();
    first->Open();
    const QString label = F(first.get(), "CODIGO")->DisplayLabel();
    auto second = Lines();
    second->Open();
    // Looks at the dictionary without asking for an entry, which would already end the borrowing
    // that is checked here.
    const TDicInterno* dic = DataSetDictionary(second.get());
    ASSERT_NE(dic, nullptr);
    EXPECT_TRUE(dic->Borrowing());
    EXPECT_EQ(F(second.get(), "CODIGO")->DisplayLabel(), label);

    Entry(second.get(), "CODIGO")->Etiqueta = QStringLiteral("Artículo");
    EXPECT_FALSE(dic->Borrowing());
    second->Close();
    second->Open();
    EXPECT_EQ(F(second.get(), "CODIGO")->DisplayLabel(), QStringLiteral("Artículo"));

    auto third = Lines();
    third->Open();
    EXPECT_EQ(F(third.get(), "CODIGO")->DisplayLabel(), label);
    EXPECT_EQ(Entry(third.get(), "CODIGO")->Etiqueta, Entry(first.get(), "CODIGO")->Etiqueta);
    // Same contents in separate objects: the kept load was not touched by the second dataset's
    // label, and two datasets do not share entries they could change.
    EXPECT_NE(Entry(third.get(), "CODIGO"), Entry(first.get(), "CODIGO"));
    // Takes the connection's row back, and then the application code that was learnt from it, so
    // that other tests start without it.
    RollbackIfActive();
    ForgetApplicationCode();
}

} // namespace

// Escape on a new record goes back to the record the insert began on, wherever that
// stands, whether the insert was a manual one (the line between two) or not.
TEST_F(VexDataSetDb, ACancelledInsertReturnsToTheRecordItBeganOn) {
    // The dataset's scrolls commit: the rows are this test's own and go at its end.
    const QString own = QStringLiteral("delete from LINEAS where NUMERO = 78");
    tr->StartTransaction();
    // Clears rows that an interrupted run may have left, which would collide with the keys
    // inserted below.
    session->Exec(tr, own);
    for (int linea = 1; linea <= 5; ++linea)
        session->Exec(tr, QStringLiteral("insert into LINEAS (EMPRESA, NUMERO, LINEA, CODIGO) "
                                         "values (1, 78, %1, 'L%2')")
                              .arg(linea * 10000)
                              .arg(linea));
    auto ds = Lines(78);
    ds->Open();
    // Keeps the insert pending. Posted at once, there would be nothing left to cancel.
    ds->SetClaveAuto(false);
    // Records 1, 3 and 5 stand for the first, a middle and the last row, where the way back from
    // the inserted row differs. The position and the code are both checked, since a right number
    // on the wrong row would be as bad.
    for (bool manual : {false, true})
        for (int registro : {1, 3, 5}) {
            SCOPED_TRACE(std::to_string(registro) + (manual ? ", manual" : ""));
            ds->SetRecNo(registro);
            ds->SetInsercionManual(manual);
            ds->Insert();
            ds->Cancel();
            EXPECT_EQ(F(ds.get(), "CODIGO")->AsString(), QStringLiteral("L%1").arg(registro));
            EXPECT_EQ(ds->RecNo(), registro);
        }
    ds->Close();
    // Whether a transaction is still running depends on how the scrolls and the close ended it.
    // The delete needs one, and it is committed because the rows were.
    if (!tr->InTransaction())
        tr->StartTransaction();
    session->Exec(tr, own);
    tr->Commit();
}
