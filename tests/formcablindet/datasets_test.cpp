/*
 * Drives the header, lines and detail window through its datasets, from the command text that
 * opens it to the rows stored in the database. Abrir opens a window for a command, DataSetNamed
 * finds a dataset in it, and Elsewhere reads what was stored, apart from the window's own
 * datasets. Moves on a master refresh the next level later, through a timer, so tests that depend
 * on the detail wait or call Settle first. The cases cover layout, parameters and filters, master
 * and detail, and statements that return no rows.
 */
#include "controls/vexdbedit/TVexDBEdit.h"
#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "fbaccess/IBSQLMonitor.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TSplitter.h"
#include "platform/xml/xmldocument.h"
#include "shell/unitformprincipal.h"
#include "tests/formcablindet/fixture.h"

#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

class CabLinDetDatasetsTest : public CabLinDetTest {};

TEST_F(CabLinDetDatasetsTest, CommandsGiveOneDatasetAtItsLevelAndZone) {
    // A level that is not a number counts as 0. Level 1 goes to zone 1 and a grid unless ZONA says
    // CAB, in capitals: "cab" changes nothing. In zone 0 the data is shown as fields unless
    // TIPO_FORM asks for a grid.
    const struct {
        const char* code;
        const char* name;
        int level;
        int zone;
        bool grid; // shown in a grid, else as labelled fields
    } cases[] = {
        {"NOMBRE_TABLA=CL_CODIGO;TIPO_FORM=REJILLA", "CL_CODIGO", 0, 0, true},
        {"NOMBRE_TABLA=CL_CODIGO;NIVEL=abc", "CL_CODIGO", 0, 0, false},
        {"NOMBRE_TABLA=CL_CODIGO;NIVEL=1", "CL_CODIGO", 1, 1, true},
        {"NOMBRE_TABLA=CL_CODIGO;NIVEL=1;ZONA=cab", "CL_CODIGO", 1, 1, true},
        {"NOMBRE_TABLA=CL_CODIGO;NIVEL=1;ZONA=CAB", "CL_CODIGO", 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        TFormCabLinDet* form = Abrir(QString::fromUtf8(c.code));
        TIBCustomDataSet* dataSet = DataSetNamed(form, QString::fromUtf8(c.name));
        ASSERT_NE(dataSet, nullptr);
        EXPECT_EQ(dataSet->Level(), c.level);
        EXPECT_EQ(dataSet->Zone(), c.zone);
        EXPECT_TRUE(dataSet->Active());
        // The data source is found by name, "DS" followed by the dataset's name; the grids are
        // then matched to it by pointer.
        auto* source = form->findChild<TVexDataSource*>(QStringLiteral("DS") + c.name);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->DataSet(), dataSet);
        bool inGrid = false;
        for (auto* grid : form->findChildren<TVexDBGrid*>())
            inGrid = inGrid || grid->DataSource() == source;
        EXPECT_EQ(inGrid, c.grid);
        TDatasetArray all;
        // Level -1 asks for the datasets of all levels; the result is how many were put in the
        // array.
        EXPECT_EQ(form->GetDatasets(-1, all), 1);
        delete form;
    }
}

// The window keeps the list of its datasets between looks: one made or freed after a look is
// seen by the next.
TEST_F(CabLinDetDatasetsTest, ADatasetMadeOrFreedLaterIsSeenByTheLevels) {
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
    TDatasetArray before;
    // This first look makes the window build its list, so the dataset created next is one the list
    // did not have.
    form->GetDatasets(-1, before);
    auto* extra = new TVexIBDataSet(form);
    extra->SelectSQL()->SetText(QStringLiteral("select * from CL_CODIGO"));
    extra->SetLevel(2);
    TDatasetArray found;
    form->GetDatasets(2, found);
    EXPECT_TRUE(found.contains(extra));
    delete extra;
    form->GetDatasets(-1, found);
    // Comparing the whole array shows both that the freed dataset is gone and that the others keep
    // their order.
    EXPECT_EQ(found, before);
}

TEST_F(CabLinDetDatasetsTest, TheCatalogueFormBuildsItsApplicationsDatasetsInOrder) {
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
    TDatasetArray all;
    // Asserted, not just expected, because the lines below index the array up to 2.
    ASSERT_EQ(form->GetDatasets(-1, all), 3) << "the other application's row stays out";
    EXPECT_EQ(all.at(0)->objectName(), QStringLiteral("A_FACTURA"));
    EXPECT_EQ(all.at(1)->objectName(), QStringLiteral("B_LINEA"));
    EXPECT_EQ(all.at(2)->objectName(), QStringLiteral("C_DETALLE"));
    EXPECT_EQ(form->GetCab(), all.at(0));
    // Header as labelled fields, lines and detail in grids, each following its master.
    EXPECT_FALSE(form->PanelCab->findChildren<TVexDBEdit*>().isEmpty());
    EXPECT_FALSE(form->PanelLin->isHidden());
    EXPECT_FALSE(form->PanelDet->isHidden());
    EXPECT_FALSE(form->SplitterDet->isHidden());
    // Both figures depend on the masters' current rows: the first invoice has two lines, and the
    // note belongs to the detail of the line selected.
    EXPECT_EQ(Rows(all.at(1)), 2);
    EXPECT_EQ(all.at(2)->FieldByName(QStringLiteral("NOTA"))->AsString(), QStringLiteral("Roble"));
}

TEST_F(CabLinDetDatasetsTest, AReadOnlyCommandRefusesEditsAndDeletes) {
    TFormCabLinDet* form =
        Abrir(QStringLiteral("NOMBRE_TABLA=CL_CODIGO;SOLO_LECTURA=S;TIPO_FORM=REJILLA"));
    TIBCustomDataSet* dataSet = DataSetNamed(form, QStringLiteral("CL_CODIGO"));
    ASSERT_NE(dataSet, nullptr);
    // The refusal has to come from the dataset itself, not only from the grid, since code can call
    // it directly.
    EXPECT_ANY_THROW(dataSet->Edit());
    EXPECT_ANY_THROW(dataSet->Delete());
    TVexDBGrid* shown = nullptr;
    for (auto* grid : form->findChildren<TVexDBGrid*>())
        shown = grid->DataSet() == dataSet ? grid : shown;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->ReadOnly());
    // The count read from outside confirms that the refused delete removed nothing.
    EXPECT_EQ(Elsewhere(QStringLiteral("select count(*) from CL_CODIGO")), QStringLiteral("15"));
}

// The state path is derived from the command, and here that contains quotes and blanks. The saved
// file must still parse as XML, and its node must be found under the name XmlNodeName makes of the
// path.
TEST_F(CabLinDetDatasetsTest, AQuotedTableGivesAValidStateNodeThatASecondWindowRestores) {
    TVexComando comando(nullptr);
    comando.SetSQL(QStringLiteral("select * from \"CL Con Blanco\""));
    comando.SetSoloLectura(true);
    const QString code = comando.GetTextoLargo();
    TFormCabLinDet* first = Abrir(code);
    ASSERT_TRUE(first->XMLPropStorage->RootNodePath.startsWith(QStringLiteral("FormCabLinDet")));
    // Only the width is changed; it goes through the file and is looked for in the second window.
    first->resize(777, first->height());
    first->XMLPropStorage->Save();
    TXmlDocument doc;
    ASSERT_NO_THROW(doc.LoadFromFile(startUp.IniFileName()));
    ASSERT_NE(doc.DocumentElement(), nullptr);
    EXPECT_NE(
        doc.DocumentElement()->FirstChildElement(XmlNodeName(first->XMLPropStorage->RootNodePath)),
        nullptr);
    TFormCabLinDet* second = Abrir(code);
    // The first window is still open, so the second gets a suffix in its object name, yet shares
    // the state path, which is what lets it restore the size.
    EXPECT_EQ(second->objectName(), QStringLiteral("FormCabLinDet_1"));
    EXPECT_EQ(second->XMLPropStorage->RootNodePath, first->XMLPropStorage->RootNodePath);
    EXPECT_EQ(second->width(), 777);
}

// ---- parameters and filters ----

TEST_F(CabLinDetDatasetsTest, ParametersTakeTheNearestLowerLevelThenPairsThenVariables) {
    // Levels 0 and 1 are created in both orders, so that the nearest level wins by its number and
    // not by being made first or last.
    for (bool levelOneFirst : {false, true}) {
        SCOPED_TRACE(levelOneFirst);
        TFormCabLinDet* form = Abrir(QStringLiteral("PX=5;PY===a,b*"));
        // Creates a dataset at a given level; the other arguments are the same for all three.
        const auto make = [form](const char* name, int level, const char* sql) {
            form->CrearDataset(QString::fromUtf8(sql), QString(), QString::fromUtf8(name), true, -1,
                               0, level, {}, {}, {}, {});
        };
        if (!levelOneFirst)
            make("N0", 0, "select 10 as V, 1 as W from RDB$DATABASE");
        make("N1", 1, "select 20 as V from RDB$DATABASE");
        if (levelOneFirst)
            make("N0", 0, "select 10 as V, 1 as W from RDB$DATABASE");
        // R takes V from level 1, 20 and not the 10 of level 0. Level 1 has no W, so S goes down
        // to level 0 and gets 1. A and B come from the pairs of the command, where PY receives
        // "a,b*" without the leading signs, and C comes from the variable PV.
        make("N2", 2,
             "select cast(:V as integer) R, cast(:W as integer) S, cast(:PX as integer) A, "
             "cast(:PY as varchar(10)) B, cast(:PV as integer) C from RDB$DATABASE");
        modulo->Variables->Add(QStringLiteral("PV=9"));
        // The lower levels are opened first because level 2 takes its parameters from their
        // current rows.
        form->AbrirDatasetsNivel(0, false);
        form->AbrirDatasetsNivel(1, false);
        form->AbrirDatasetsNivel(2, false);
        TIBCustomDataSet* n2 = DataSetNamed(form, QStringLiteral("N2"));
        EXPECT_EQ(n2->FieldByName(QStringLiteral("R"))->AsInteger(), 20);
        EXPECT_EQ(n2->FieldByName(QStringLiteral("S"))->AsInteger(), 1);
        EXPECT_EQ(n2->FieldByName(QStringLiteral("A"))->AsInteger(), 5);
        EXPECT_EQ(n2->FieldByName(QStringLiteral("B"))->AsString(), QStringLiteral("a,b*"));
        EXPECT_EQ(n2->FieldByName(QStringLiteral("C"))->AsInteger(), 9);
        // Without its source the parameter is cleared.
        modulo->Variables->Clear();
        // Reopening binds the parameters again; with PV gone, C must turn null and not keep the
        // old 9.
        form->AbrirDatasetsNivel(2, false);
        EXPECT_TRUE(n2->FieldByName(QStringLiteral("C"))->IsNull());
        delete form;
    }
}

TEST_F(CabLinDetDatasetsTest, ExactPairsFilterToExactlyTheirRows) {
    // Each value contains something the filter notation could read as a list, prefix, range,
    // wildcard or comparison, or a quote that could end an SQL literal. ParCodigo writes the pair
    // so that it is taken literally and finds one row.
    for (const char* value : {"A,B", "X*", "10..20", "?x", "<5", ">5", "=x", "O'B"}) {
        SCOPED_TRACE(value);
        TFormCabLinDet* form = Abrir(QStringLiteral("NOMBRE_TABLA=CL_CODIGO;TIPO_FORM=REJILLA;") +
                                     ParCodigo(QStringLiteral("CODIGO"), QString::fromUtf8(value)));
        TIBCustomDataSet* dataSet = DataSetNamed(form, QStringLiteral("CL_CODIGO"));
        ASSERT_NE(dataSet, nullptr);
        EXPECT_EQ(Rows(dataSet), 1);
        EXPECT_EQ(dataSet->FieldByName(QStringLiteral("CODIGO"))->AsString(),
                  QString::fromUtf8(value));
        delete form;
    }
    // A pair typed by hand keeps the notation: alternatives, each a prefix.
    TFormCabLinDet* form = Abrir(QStringLiteral("NOMBRE_TABLA=CL_CODIGO;CODIGO=X,B"));
    // Without the exact form, "X,B" means a code starting with X or with B, so the code X* is
    // found as well.
    TIBCustomDataSet* dataSet = DataSetNamed(form, QStringLiteral("CL_CODIGO"));
    EXPECT_EQ(Rows(dataSet), 3) << "X*, X and B";
}

// Opened on a code, the window reads only the code's rows: its first open was made on the
// whole table (every row sorted, the first ones read) before the filter applied.
TEST_F(CabLinDetDatasetsTest, AWindowOpenedOnACodeFetchesOnlyItsRows) {
    // A first window reads the dictionary, which the connection keeps.
    delete Abrir(QStringLiteral("NOMBRE_TABLA=CL_CODIGO;TIPO_FORM=REJILLA;") +
                 ParCodigo(QStringLiteral("CODIGO"), QStringLiteral("B")));
    int fetched = 0;
    TIBSQLMonitorHook* hook = GetMonitorHook();
    hook->SetWriter([&](TTraceFlag flag, const QString& text) {
        // Counts only rows delivered for this dataset; the notice that the end was reached is a
        // fetch report too, but brings no row.
        if (flag == tfQFetch && text.contains(QLatin1String("CL_CODIGO: [Fetch]")) &&
            !text.contains(QLatin1String("SEOFReached")))
            ++fetched;
    });
    // The database's own trace flags filter as well as the hook, so they have to allow fetches
    // before anything is reported.
    modulo->IBDBProd->SetTraceFlags(TraceFlagBit(tfQFetch));
    hook->SetEnabled(true);
    // The writer refers to the local counter, so it must be removed however the test is left.
    const auto stop = qScopeGuard([hook] {
        hook->SetEnabled(false);
        hook->SetWriter({});
    });
    TFormCabLinDet* form = Abrir(QStringLiteral("NOMBRE_TABLA=CL_CODIGO;TIPO_FORM=REJILLA;") +
                                 ParCodigo(QStringLiteral("CODIGO"), QStringLiteral("B")));
    EXPECT_EQ(fetched, 1) << "rows of other codes were read";
    EXPECT_EQ(Rows(DataSetNamed(form, QStringLiteral("CL_CODIGO"))), 1);
}

// ---- master-detail ----

TEST_F(CabLinDetDatasetsTest, ABurstOfMovesReopensTheNextLevelOnceAfterTheFirst) {
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
    TIBCustomDataSet* cab = DataSetNamed(form, QStringLiteral("A_FACTURA"));
    TIBCustomDataSet* lineas = DataSetNamed(form, QStringLiteral("B_LINEA"));
    // Lets the refreshes caused by opening finish, so that the counter installed next sees only
    // those caused by the moves.
    QTest::qWait(400);
    int opens = 0;
    lineas->AfterOpen = [&opens](TDataSet*) { ++opens; };
    // Five pairs of Next and Prior, ending where they began, on the first invoice.
    for (int i = 0; i < 10; ++i)
        i % 2 ? cab->Prior() : cab->Next();
    QTimer* timer = form->TimerNivel(0);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // Nothing has reopened yet: the moves only armed the timer, and no events have been processed
    // since.
    EXPECT_EQ(opens, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opens == 1; }, 1000));
    // Waits again after the first reopening, because a second one would arrive late and go
    // unnoticed otherwise.
    QTest::qWait(400);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(Rows(lineas), 2) << "back at the first invoice";
}

TEST_F(CabLinDetDatasetsTest, AWindowWithoutLinesNeverRefreshesDeeperLevels) {
    TFormCabLinDet* form = Abrir(QStringLiteral("NOMBRE_TABLA=CL_CODIGO;TIPO_FORM=REJILLA"));
    // Level 1 has no dataset, so the window remembers it as the limit and need not look deeper on
    // later moves.
    EXPECT_EQ(form->NivelLimite(), 1) << "found empty once";
    DataSetNamed(form, QStringLiteral("CL_CODIGO"))->Next();
    // Either form is accepted, a timer never created or one not running; in neither case is a
    // refresh pending.
    EXPECT_TRUE(!form->TimerNivel(0) || !form->TimerNivel(0)->isActive());
}

TEST_F(CabLinDetDatasetsTest, ANewLineTakesTheHeadersKeyUnlessItHasOne) {
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
    TIBCustomDataSet* lineas = DataSetNamed(form, QStringLiteral("B_LINEA"));
    const struct {
        int given; // 0: none
        int line;
        int expected;
    } cases[] = {{0, 3, 1}, {2, 5, 2}};
    // With no key given, the line takes 1 from the current header; the explicit 2 is respected
    // although the header is still on invoice 1. The line numbers 3 and 5 let each stored row be
    // found without knowing its invoice.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        lineas->Append();
        if (c.given)
            lineas->FieldByName(QStringLiteral("ID_FACTURA"))->SetAsInteger(c.given);
        lineas->FieldByName(QStringLiteral("LINEA"))->SetAsInteger(c.line);
        lineas->Post();
        EXPECT_EQ(
            Elsewhere(
                QStringLiteral("select ID_FACTURA from CL_LINEA where LINEA = %1").arg(c.line)),
            QString::number(c.expected));
    }
}

TEST_F(CabLinDetDatasetsTest, ALineTypedWhenTheHeaderMovesLandsUnderTheHeaderItWasTypedUnder) {
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
    TIBCustomDataSet* cab = DataSetNamed(form, QStringLiteral("A_FACTURA"));
    TIBCustomDataSet* lineas = DataSetNamed(form, QStringLiteral("B_LINEA"));
    lineas->Append();
    lineas->FieldByName(QStringLiteral("LINEA"))->SetAsInteger(7);
    lineas->FieldByName(QStringLiteral("ARTICULO"))->SetAsString(QStringLiteral("Nueva"));
    // Moving the header posts the pending line first, while invoice 1 is still current, so its key
    // comes from there.
    cab->Next();
    EXPECT_EQ(lineas->State(), dsBrowse) << "posted before the header left";
    EXPECT_EQ(Elsewhere(QStringLiteral("select ID_FACTURA from CL_LINEA where LINEA = 7")),
              QStringLiteral("1"));
    Settle(form);
    EXPECT_FALSE(lineas->Locate(QStringLiteral("LINEA"), 7)) << "not a line of invoice 2";
    cab->Prior();
    Settle(form);
    EXPECT_TRUE(lineas->Locate(QStringLiteral("LINEA"), 7));
}

TEST_F(CabLinDetDatasetsTest, ALineWhosePostFailsKeepsItsTyping) {
    // The failure arrives by two routes: straight out of cab->Next(), or later from the timer,
    // where no caller can catch it and CaughtErrors collects it.
    for (const bool headerMoves : {true, false}) {
        SCOPED_TRACE(headerMoves ? "the header moves" : "the lines reopen");
        CaughtErrors errors;
        TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
        TIBCustomDataSet* cab = DataSetNamed(form, QStringLiteral("A_FACTURA"));
        TIBCustomDataSet* lineas = DataSetNamed(form, QStringLiteral("B_LINEA"));
        lineas->Append();
        lineas->FieldByName(QStringLiteral("LINEA"))->SetAsInteger(1); // a key already there
        lineas->FieldByName(QStringLiteral("ARTICULO"))->SetAsString(QStringLiteral("Doble"));
        if (headerMoves) {
            EXPECT_ANY_THROW(cab->Next());
            // The header must not move when the line cannot be posted, or the line would be left
            // under another invoice.
            EXPECT_EQ(cab->FieldByName(QStringLiteral("ID"))->AsInteger(), 1) << "it stayed";
        } else {
            form->RefrescarDetalles(cab);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.Errors().isEmpty(); }, 1000));
        }
        // Still inserting with the text intact, so the user can correct the key and post again.
        EXPECT_EQ(lineas->State(), dsInsert);
        EXPECT_EQ(lineas->FieldByName(QStringLiteral("ARTICULO"))->AsString(),
                  QStringLiteral("Doble"));
        // Discards the line that cannot be posted, so that no pending insert is left behind.
        lineas->Cancel();
    }
}

// Every level of the catalogue window inserts what was typed, under the keys of its master;
// a header whose mark is left empty takes the table's default, one with a mark keeps it.
TEST_F(CabLinDetDatasetsTest, NewRecordsAtEveryLevelStoreWhatWasTyped) {
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
    TIBCustomDataSet* cab = DataSetNamed(form, QStringLiteral("A_FACTURA"));
    TIBCustomDataSet* lineas = DataSetNamed(form, QStringLiteral("B_LINEA"));
    TIBCustomDataSet* detalle = DataSetNamed(form, QStringLiteral("C_DETALLE"));
    const auto set = [](TDataSet* dataSet, const char* name, const QVariant& value) {
        dataSet->FieldByName(QLatin1String(name))->SetAsVariant(value);
    };
    const struct {
        int id;
        const char* mark; // empty: left as the new record has it
        const char* stored;
    } cases[] = {{40, "", "N"}, {41, "S", "S"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        cab->Append();
        set(cab, "ID", c.id);
        set(cab, "NUMERO", QStringLiteral("F-%1").arg(c.id));
        // Tests the first character, so an empty mark leaves the field untouched; setting it to an
        // empty text would be another case and would not show the default at work.
        if (*c.mark)
            set(cab, "CONFIRMADO", QString::fromUtf8(c.mark));
        cab->Post();
        ASSERT_TRUE(cab->Active());
        EXPECT_EQ(cab->FieldByName(QStringLiteral("CONFIRMADO"))->AsString(),
                  QString::fromUtf8(c.stored))
            << "the row shows what the database stored";
        // The lines have to reopen under the new header before one is added, and the detail
        // likewise under the new line, since a new record takes its keys from its master.
        Settle(form);
        lineas->Append();
        set(lineas, "LINEA", 1);
        set(lineas, "ARTICULO", QStringLiteral("Escritorio"));
        set(lineas, "CANTIDAD", 3);
        lineas->Post();
        Settle(form);
        detalle->Append();
        set(detalle, "ORDEN", 1);
        set(detalle, "NOTA", QStringLiteral("Cerezo"));
        detalle->Post();
        // Number and mark are joined to check both at once: the first case must give "F-40/N".
        EXPECT_EQ(Elsewhere(QStringLiteral(
                                "select NUMERO || '/' || CONFIRMADO from CL_FACTURA where ID = %1")
                                .arg(c.id)),
                  QStringLiteral("F-%1/%2").arg(c.id).arg(QString::fromUtf8(c.stored)));
        EXPECT_EQ(Elsewhere(QStringLiteral("select ARTICULO || '/' || CANTIDAD from CL_LINEA "
                                           "where ID_FACTURA = %1 and LINEA = 1")
                                .arg(c.id)),
                  QStringLiteral("Escritorio/3"));
        EXPECT_EQ(Elsewhere(QStringLiteral("select NOTA from CL_DETALLE where ID_FACTURA = %1 "
                                           "and LINEA = 1 and ORDEN = 1")
                                .arg(c.id)),
                  QStringLiteral("Cerezo"));
    }
    // The window goes first, so that it holds nothing on the rows when a separate session removes
    // them. The posts stored them for good, so they are deleted by hand, deepest level first.
    delete form;
    testDb->Isql(QStringLiteral("DELETE FROM CL_DETALLE WHERE ID_FACTURA IN (40, 41);\n"
                                "DELETE FROM CL_LINEA WHERE ID_FACTURA IN (40, 41);\n"
                                "DELETE FROM CL_FACTURA WHERE ID IN (40, 41);\nCOMMIT;\n"));
}

TEST_F(CabLinDetDatasetsTest, SavedHandlersRunBeforeTheHooks) {
    // Built by hand and not with Abrir, because the handler and the statement must be in place
    // before Prepare, as they would be in a saved form.
    auto* form = new TFormCabLinDet(nullptr);
    QStringList log;
    form->Cab->SelectSQL()->SetText(QStringLiteral("select * from CL_FACTURA order by ID"));
    form->Cab->AfterScroll = [&log](TDataSet*) { log << QStringLiteral("saved"); };
    Prepare(form);
    form->DSCab->SetDataSet(form->Cab);
    EXPECT_TRUE(form->Cab->Active());
    // Opening the dataset may scroll too; clearing leaves only what Next causes.
    log.clear();
    form->Cab->Next();
    // One entry: the window's own hook calls the saved handler once and does not replace it.
    EXPECT_EQ(log, QStringList{QStringLiteral("saved")});
    EXPECT_TRUE(form->TimerNivel(0) == nullptr || form->TimerNivel(0)->isActive());
}

TEST_F(CabLinDetDatasetsTest, AFailingOpenLeavesTheGridFollowingTheDataSet) {
    TFormCabLinDet* form = Abrir(QStringLiteral("FORM=FACTURAS"));
    TIBCustomDataSet* lineas = DataSetNamed(form, QStringLiteral("B_LINEA"));
    lineas->Close();
    // Names a table that does not exist, so the failure comes while the dataset is being opened
    // and not earlier.
    static_cast<TIBDataSet*>(lineas)->SelectSQL()->SetText(
        QStringLiteral("select * from NO_EXISTE"));
    EXPECT_ANY_THROW(form->AbrirDataset(lineas));
    // Had the failed open left the controls disabled, the grid would stop showing any later change
    // to the dataset.
    EXPECT_FALSE(lineas->ControlsDisabled());
}

// ---- statements that do not read rows ----

TEST_F(CabLinDetDatasetsTest, AnExecutedStatementAsksWhetherToKeepItsChanges) {
    const QString code = QStringLiteral("SQL=\"execute procedure CL_MARCAR 1\"");
    {
        QString asked;
        // The prepared reply has to stay alive while the window opens, since the question is asked
        // during Abrir; its text ends up in asked.
        auto no = Answer(false, asked);
        QPointer<TFormCabLinDet> form = Abrir(code);
        EXPECT_TRUE(asked.contains(QString::fromUtf8("¡Instrucción ejecutada!")))
            << asked.toStdString();
        EXPECT_TRUE(asked.contains(QString::fromUtf8("¿Quiere guardar los cambios?")));
        EXPECT_TRUE(asked.contains(QStringLiteral("(execute procedure CL_MARCAR 1...)")));
        EXPECT_NE(Elsewhere(QStringLiteral("select NUMERO from CL_FACTURA where ID = 1")),
                  QStringLiteral("MARCADA"));
        // After "no" the change is undone but the window stays, so the test frees it.
        ASSERT_TRUE(form);
        delete form.data();
    }
    {
        QString asked;
        auto yes = Answer(true, asked);
        QPointer<TFormCabLinDet> form = Abrir(code);
        EXPECT_EQ(Elsewhere(QStringLiteral("select NUMERO from CL_FACTURA where ID = 1")),
                  QStringLiteral("MARCADA"));
        // After "yes" the window closes itself from the event loop; the QPointer turns null when
        // that happens.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form; }, 1000));
    }
    // Puts back the numbers of both invoices, so that finding MARCADA on invoice 2 below can only
    // come from the last call.
    testDb->Isql(QStringLiteral("UPDATE CL_FACTURA SET NUMERO = 'F-001' WHERE ID = 1;\nCOMMIT;\n"));
    testDb->Isql(QStringLiteral("UPDATE CL_FACTURA SET NUMERO = 'F-002' WHERE ID = 2;\nCOMMIT;\n"));
    TFormCabLinDet* form = Abrir(QStringLiteral("SQL=\"execute procedure CL_MARCAR 2\""), true);
    EXPECT_EQ(Elsewhere(QStringLiteral("select NUMERO from CL_FACTURA where ID = 2")),
              QStringLiteral("MARCADA"));
    EXPECT_NE(form, nullptr); // nothing asked: a box would have blocked
}

TEST_F(CabLinDetDatasetsTest, ReadingStatementsAreShownHoweverTheyStart) {
    // The three forms would defeat a test for a leading "select " followed by a blank: a line
    // break comes first, no blank follows the word, or the statement begins with "with".
    for (const char* sql : {"\r\nselect * from CL_CODIGO", "select*from CL_CODIGO",
                            "with C as (select * from CL_CODIGO) select * from C"}) {
        SCOPED_TRACE(sql);
        TVexComando comando(nullptr);
        comando.SetSQL(QString::fromUtf8(sql));
        comando.AddOtroPar(QStringLiteral("TIPO_FORM=REJILLA"));
        comando.SetSoloLectura(true); // no table to write to
        TFormCabLinDet* form = Abrir(comando.GetTextoLargo());
        TDatasetArray all;
        // One dataset at level 0 means that the statement was shown as a query and not just
        // executed.
        ASSERT_EQ(form->GetDatasets(0, all), 1);
        EXPECT_TRUE(all.first()->Active());
        EXPECT_EQ(all.first()->FieldCount(), 2);
        delete form;
    }
}

} // namespace
