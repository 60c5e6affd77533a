/*
 * Runs the record actions on the fixture's windows, by name through Ejecutar or by key press, and
 * checks what they leave behind. A test usually opens a window, focuses the control the action
 * should work on, runs it, and then looks at the dataset's state and current record. What was
 * really stored is read with Guardado, through the test database instead of the window's dataset.
 * A box blocks the action that opens it, so its watch is set up beforehand. SetUp runs once per
 * test, so loops that change rows free their windows and restore the rows themselves.
 */
#include "tests/actions/fixture.h"

#include "base/exception.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "data/vexmemorytable.h"
#include "platform/grids/TFilterHeader.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitformseltab.h"
#include "tests/support/widgets/treenodes.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

namespace {

// Going to the last record first makes the dataset fetch all its rows, as a record count may cover
// only those fetched so far. The cursor stays on the last record.
int Registros(const ActionsTest*, TDataSet* ds) {
    ds->Last();
    return ds->RecordCount();
}

} // namespace

// DBBorrar: the read-only grid is left alone; a read-only edit still asks and deletes; a
// No deletes nothing yet counts as acted.
TEST_F(ActionsTest, DeleteAsksUnlessInAReadOnlyGrid) {
    // Pregunta is the expected result of the action as well as whether the box appears: answering
    // No still returns true. Borra tells whether row 3 is gone afterwards. Responder has no effect
    // in the grid case, where no box opens.
    struct Case {
        const char* Name;
        bool EnRejilla;
        bool Responder;
        bool Pregunta;
        bool Borra;
    };
    const Case cases[] = {
        {"read-only grid", true, true, false, false},
        {"read-only edit, yes", false, true, true, true},
        {"read-only edit, no", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* w = Abrir();
        TContenidoAcciones* k = w->C;
        // Both controls are read-only in every case, so the focus alone makes the difference
        // between them.
        k->Grid->SetReadOnly(true);
        k->Edit->SetReadOnly(true);
        ASSERT_TRUE(k->Registro->Locate(QStringLiteral("ID"), 3));
        Enfocar(c.EnRejilla ? static_cast<QWidget*>(k->Grid) : k->Edit, "NOMBRE");
        QString preguntado;
        // Without a box nothing writes to preguntado, and the empty string compared below proves
        // that no question was asked.
        const ModalWatch watch = Responder(c.Responder, &preguntado);
        EXPECT_EQ(Ejecutar(QStringLiteral("DBBorrar")), c.Pregunta);
        EXPECT_EQ(preguntado, c.Pregunta ? QStringLiteral("¿Eliminar registro?") : QString());
        EXPECT_EQ(Guardado(QStringLiteral("select count(*) from ACC_REGISTRO where ID = 3")),
                  c.Borra ? QStringLiteral("0") : QStringLiteral("1"));
        FreeForms();
        // Puts row 3 back for the next case. The delete comes first because in two of the three
        // cases the row is still there, and the insert would add it a second time.
        testDb->Isql(QStringLiteral("DELETE FROM ACC_REGISTRO WHERE ID = 3;\nINSERT INTO "
                                    "ACC_REGISTRO SELECT * FROM ACC_REGISTRO_COPIA WHERE ID = "
                                    "3;\nCOMMIT;\n"));
    }
}

TEST_F(ActionsTest, InsertWithAGeneratedKeyLeavesThePostedRecord) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    // With these three settings the action is expected to do the whole insert by itself: the
    // record takes its ID from the generator and is already posted on return, so the dataset is
    // back in dsBrowse.
    k->Registro->SetCampoInc(QStringLiteral("ID"));
    k->Registro->SetIncGenerador(true);
    k->Registro->SetClaveAuto(true);
    Enfocar(k->Grid, QStringLiteral("NOMBRE"));
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBInsertar")));
    EXPECT_EQ(k->Registro->State(), dsBrowse);
    // SetUp leaves the generator at 100, so the first key drawn is 101.
    EXPECT_EQ(k->Registro->FieldByName("ID")->AsInteger(), 101);
    // The focus began on NOMBRE, so column 0 shows that the action moved the selection to the
    // first column.
    EXPECT_EQ(k->Grid->SelectedIndex(), 0);
    EXPECT_EQ(Guardado(QStringLiteral("select count(*) from ACC_REGISTRO where ID = 101")),
              QStringLiteral("1"));
}

TEST_F(ActionsTest, AFailingInsertRestoresAutoPost) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    // AutoPost starts on because only then can a restored value be told from one the action left
    // switched off.
    k->Fuente->SetAutoPost(true);
    // Throws before the dataset enters the insert, so the action is broken off halfway and its
    // exception has to reach the caller.
    k->Registro->BeforeInsert = [](TDataSet*) { throw Exception(QStringLiteral("no")); };
    Enfocar(k->Edit);
    EXPECT_THROW(Ejecutar(QStringLiteral("DBInsertar")), Exception);
    EXPECT_TRUE(k->Fuente->AutoPost());
    EXPECT_TRUE(k->Registro->InsercionManual());
}

// Controls that take no new record: the action leaves them alone and the key goes on.
TEST_F(ActionsTest, InsertLeavesGridsAndTreesThatTakeNoRecordAlone) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    // The flag is added to the options already set, so that refusing inserts is the one change to
    // the grid.
    k->Grid->SetOptions(k->Grid->Options() | dgDisableInsert);
    Enfocar(k->Grid, QStringLiteral("NOMBRE"));
    EXPECT_FALSE(Ejecutar(QStringLiteral("DBInsertar")));
    EXPECT_EQ(k->Registro->State(), dsBrowse);
    k->Tree->SetReadOnly(true);
    Enfocar(k->Tree);
    // Counted before the actions, so a node added by either one shows up even when the dataset is
    // back in dsBrowse.
    const int nodos = k->Tree->topLevelItemCount();
    for (const char* accion : {"DBInsertar", "DBInsertarHijo"}) {
        SCOPED_TRACE(accion);
        EXPECT_FALSE(Ejecutar(QString::fromLatin1(accion)));
        EXPECT_EQ(k->Arbol->State(), dsBrowse);
        EXPECT_EQ(k->Tree->topLevelItemCount(), nodos);
    }
}

TEST_F(ActionsTest, InsertChildAddsANodeBelowTheCurrentOne) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    Enfocar(k->Tree);
    QTreeWidgetItem* padre = TreeNode(k->Tree, QStringLiteral("03"));
    ASSERT_NE(padre, nullptr);
    // The current item is the parent of the new node, so it is set after the focus and right
    // before the action.
    k->Tree->setCurrentItem(padre);
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBInsertarHijo")));
    ASSERT_NE(k->Tree->currentItem(), nullptr);
    // Compares item pointers, so the insert must also keep the existing parent item; a tree
    // rebuilt with equal nodes would not pass.
    EXPECT_EQ(k->Tree->currentItem()->parent(), padre);
}

TEST_F(ActionsTest, SortingTwiceOnAFieldRemovesItsSort) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    // The sort works on the grid's selected column, which is why NOMBRE is selected before the
    // first sort and again before the second.
    Enfocar(k->Grid, QStringLiteral("NOMBRE"));
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBOrdenarASC")));
    EXPECT_EQ(k->Fuente->OrdenList()->ToQStringList(), QStringList{QStringLiteral("NOMBRE")});
    // Checks the dataset as well as the list: the sort must have reached the rows and left the
    // first name in order as the current record.
    EXPECT_EQ(k->Registro->FieldByName("NOMBRE")->AsString(), QStringLiteral("Cinco"));
    Enfocar(k->Grid, QStringLiteral("NOMBRE"));
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBOrdenarASC")));
    EXPECT_TRUE(k->Fuente->OrdenList()->ToQStringList().isEmpty());
    // A sort is set again first, so that DBOrdenarCLEAR has something to remove.
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBOrdenarDESC")));
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBOrdenarCLEAR")));
    EXPECT_TRUE(k->Fuente->OrdenList()->ToQStringList().isEmpty());
}

TEST_F(ActionsTest, SortingNumberedLinesRaisesTheFixedOrderError) {
    auto* w = Abrir();
    Enfocar(w->C->GridLineas, QStringLiteral("TEXTO"));
    // Caught by hand instead of with EXPECT_THROW because the message matters too. An action that
    // returns normally reaches FAIL.
    try {
        Ejecutar(QStringLiteral("DBOrdenarASC"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(MessageOf(e), QStringLiteral("Esta rejilla tiene una ordenación fija, no se "
                                               "puede cambiar."));
    }
}

// Over a memory table: showing the quick-filter row on a focused grid over a Firebird
// dataset raises on its own (see docs/actions.md).
TEST_F(ActionsTest, ShowAllClearsTheFiltersAndTheQuickFilter) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    TVexMemoryTable tabla;
    tabla.FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 20);
    tabla.Open();
    for (const char* nombre : {"Dos", "Diez", "Tres"})
        tabla.AppendRecord({QString::fromLatin1(nombre)});
    TVexDataSource fuente;
    fuente.SetDataSet(&tabla);
    k->Grid->SetDataSource(&fuente);
    k->Grid->SetOptionsRx(k->Grid->OptionsRx() | rdgAllowQuickFilter);
    // Tres has no D and so cannot pass this filter; the count of 3 at the end therefore shows that
    // the rows came back, and not just that the filter list was emptied.
    fuente.AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("D"));
    Enfocar(k->Grid, QStringLiteral("NOMBRE"));
    // Shows the quick-filter row first, so that DBMostrarTodo has both a filter and a visible row
    // to clear.
    EXPECT_TRUE(Ejecutar(QStringLiteral("GridFiltrarRapido")));
    EXPECT_TRUE(k->Grid->FilterHeader()->FilterVisible());
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBMostrarTodo")));
    EXPECT_FALSE(k->Grid->FilterHeader()->FilterVisible());
    EXPECT_EQ(fuente.FiltroList()->Count(), 0);
    EXPECT_EQ(Registros(this, &tabla), 3);
    // The table and its source are locals that end here, while the window lives on until it is
    // freed; the grid has to leave them first.
    k->Grid->SetDataSource(k->Fuente);
}

TEST_F(ActionsTest, EscapeCancelsTheEditElseTheWindow) {
    // The second Escape may delete the window. The QPointer turns null when that happens, whereas
    // k belongs to the window and must not be used after it.
    QPointer<TVentanaAcciones> w = Abrir();
    TContenidoAcciones* k = w->C;
    Enfocar(k->Edit);
    k->Registro->Edit();
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBEscape")));
    EXPECT_EQ(k->Registro->State(), dsBrowse);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    // With no edit left to cancel, the same action now closes the window.
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBEscape")));
    // Deferred deletions normally wait for the event loop, which the test does not return to, so
    // they are delivered here. The check below accepts a window that is deleted or merely hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!w || !w->isVisible());
}

TEST_F(ActionsTest, ListTogglesTheRecordListOrOpensTheListWindow) {
    TFormCabLinDet* cld = AbrirCabLinDet();
    // Read beforehand so that the test holds whether the list starts shown or hidden.
    const bool antes = cld->GetListaVisible();
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBLista")));
    EXPECT_EQ(cld->GetListaVisible(), !antes);
    // Frees the header window so that the second half runs on a window without a record list of
    // its own.
    FreeForms();
    auto* w = Abrir();
    Enfocar(w->C->Grid, QStringLiteral("NOMBRE"));
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBLista")));
    bool abierta = false;
    // The action returns only a bool, so the list window is searched for among the visible
    // top-level windows.
    for (QWidget* top : QApplication::topLevelWidgets())
        abierta = abierta || (qobject_cast<TFormSelTab*>(top) && top->isVisible());
    EXPECT_TRUE(abierta);
}

TEST_F(ActionsTest, PrintAndPreviewAskTheHeaderLinesWindow) {
    QStringList pedidos;
    // Stands in for the function that creates the query window: it records the text of the request
    // and returns null, so no window is opened.
    TFormCabLinDet::GenFormConsulta = [&](TForm*, const QString&, const QString& texto,
                                          const QList<QVariant>&, bool, TDicInterno*) -> TForm* {
        pedidos << texto;
        return nullptr;
    };
    TFormCabLinDet* cld = AbrirCabLinDet();
    // PrintSQL belongs to TVexIBDataSet, hence the cast. The statement selects the record by :ID.
    qobject_cast<TVexIBDataSet*>(cld->GetCab())
        ->PrintSQL()
        ->SetText(QStringLiteral("select * from ACC_REGISTRO where ID = :ID"));
    cld->GetCab()->Open(); // a new statement closed it
    EXPECT_TRUE(Ejecutar(QStringLiteral("Imprimir")));
    EXPECT_TRUE(Ejecutar(QStringLiteral("Preliminar")));
    // An assertion that ends the test, as the lines below index both entries. They come in the
    // order of the actions, printing first and preview second.
    ASSERT_EQ(pedidos.size(), 2);
    EXPECT_TRUE(pedidos[0].contains(QStringLiteral("AUTO_IMPRIMIR=S"))) << pedidos[0].toStdString();
    EXPECT_TRUE(pedidos[1].contains(QStringLiteral("AUTO_PRELIMINAR=S")))
        << pedidos[1].toStdString();
}

TEST_F(ActionsTest, TheCardRunsTheFieldsHandlerElseAsksTheMainWindow) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    auto* codigo = qobject_cast<TVexIBStringField*>(k->Registro->FieldByName("CODIGO"));
    ASSERT_NE(codigo, nullptr);
    QObject* pedido = nullptr;
    // Keeps the sender, so the test can tell that the handler ran for the CODIGO field, the one
    // the focused edit shows.
    codigo->SetOnFicha([&](QObject* sender) { pedido = sender; });
    Enfocar(k->Edit);
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBFicha")));
    EXPECT_EQ(pedido, codigo);
    // An empty function removes the handler, which sends the next request to the main window.
    codigo->SetOnFicha({});
    // Without a handler the main window gets the card request.
    class Principal : public TForm {
    public:
        // Counts the card requests and still passes each event on to TForm, so the form otherwise
        // behaves as usual.
        bool event(QEvent* e) override {
            if (e->type() == VexEventType(vmFieldCard))
                ++fichas;
            return TForm::event(e);
        }
        int fichas = 0;
    } principal;
    Application()->SetMainForm(&principal);
    EXPECT_TRUE(Ejecutar(QStringLiteral("DBFicha")));
    // The request is posted, not sent, so it has to be delivered here before the counter is read.
    QCoreApplication::sendPostedEvents(&principal);
    EXPECT_EQ(principal.fichas, 1);
    // principal is a local, so the application must let go of it before it is destroyed.
    Application()->SetMainForm(nullptr);
}

// The look-up gets what was typed only from a modified edit of a record being edited.
TEST_F(ActionsTest, TheLookUpTakesTheTextTypedIntoTheEdit) {
    // Filtros is the exact filter list expected in the selection window: typing 03 gives
    // CODIGO=03, made of the look-up field and the typed text, and typing nothing gives an empty
    // list.
    struct Case {
        const char* Name;
        bool Escribir;
        QStringList Filtros; // of the selection window
    };
    const Case cases[] = {
        {"typed while editing", true, {QStringLiteral("CODIGO=03")}},
        {"editing, nothing typed", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto* w = Abrir();
        TContenidoAcciones* k = w->C;
        auto* codigo = qobject_cast<TVexIBStringField*>(k->Registro->FieldByName("CODIGO"));
        // Points the look-up at the CODIGO field of ACC_ARBOL, the table of the tree.
        codigo->SetOjearTabla(QStringLiteral("ACC_ARBOL"));
        codigo->SetOjearCampo(QStringLiteral("CODIGO"));
        Enfocar(k->Edit);
        k->Registro->Edit();
        // With everything selected, the typed text replaces the stored code instead of being added
        // to it. Selecting alone does not modify the edit, so the second case stays untouched.
        k->Edit->selectAll();
        if (c.Escribir)
            QTest::keyClicks(k->Edit, QStringLiteral("03"));
        EXPECT_TRUE(Ejecutar(QStringLiteral("DBOjear")));
        TFormSelTab* sel = nullptr;
        // FreeForms at the end of each pass removes the earlier selection window, so the visible
        // one found here belongs to this case.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<TFormSelTab*>(top); s && s->isVisible())
                sel = s;
        ASSERT_NE(sel, nullptr);
        auto* fuente = qobject_cast<TVexDataSource*>(sel->GridSel->DataSource());
        ASSERT_NE(fuente, nullptr);
        EXPECT_EQ(fuente->FiltroList()->ToQStringList(), c.Filtros);
        // The record is still being edited at this point; the change is dropped before the windows
        // are freed.
        k->Registro->Cancel();
        FreeForms();
    }
}

// F4 and Si with a record being inserted drop that record and nothing else, from the grid
// (which cancels an untouched insert when the box takes the focus) as from a data edit;
// only a stored record, edited or not, is ever deleted.
TEST_F(ActionsTest, DeleteDuringAnInsertDropsOnlyTheNewRecord) {
    enum Registro { NuevoIntacto, NuevoEscrito, GuardadoEditado };
    // Indexed by the values of Registro, so both lists must keep the same order.
    const char* const nombres[] = {"untouched insert", "insert with values", "stored, edited"};
    const QString filas = QStringLiteral("select count(*) from ACC_REGISTRO");
    const QString tercera = QStringLiteral("select count(*) from ACC_REGISTRO where ID = 3");
    // Runs 2 controls by 3 kinds of record by 2 answers, 12 passes in all, each with its own
    // window and fresh rows.
    for (bool enRejilla : {true, false})
        for (Registro registro : {NuevoIntacto, NuevoEscrito, GuardadoEditado})
            for (bool si : {true, false}) {
                SCOPED_TRACE(std::string(nombres[registro]) + (enRejilla ? ", grid" : ", edit") +
                             (si ? ", Si" : ", No"));
                auto* w = Abrir();
                TContenidoAcciones* k = w->C;
                // Record 3 is the row to be deleted in the edited case and the one to come back to
                // after a dropped insert.
                ASSERT_TRUE(k->Registro->Locate(QStringLiteral("ID"), 3));
                QWidget* control = enRejilla ? static_cast<QWidget*>(k->Grid) : k->Edit;
                Enfocar(control, QStringLiteral("NOMBRE"));
                if (registro == GuardadoEditado) {
                    k->Registro->Edit();
                } else {
                    QTest::keyClick(KeyTarget(w), Qt::Key_F3);
                    ASSERT_EQ(k->Registro->State(), dsInsert);
                }
                if (registro != NuevoIntacto) {
                    // Only the new record gets another ID. The stored one must keep 3, because
                    // tercera looks it up by that key.
                    if (registro == NuevoEscrito)
                        k->Registro->FieldByName("ID")->SetAsInteger(50);
                    k->Registro->FieldByName("NOMBRE")->SetAsString(QStringLiteral("Escrito"));
                }
                QString preguntado;
                {
                    const ModalWatch watch = Responder(si, &preguntado);
                    QTest::keyClick(KeyTarget(w), Qt::Key_F4);
                }
                EXPECT_EQ(preguntado, QStringLiteral("¿Eliminar registro?"));
                // Of the 12 passes only two delete a row, Si on the edited record from the grid
                // and from the edit. They leave 6 of the 7 rows; every other pass must leave all
                // 7.
                const bool borra = si && registro == GuardadoEditado;
                EXPECT_EQ(Guardado(filas), borra ? QStringLiteral("6") : QStringLiteral("7"));
                EXPECT_EQ(Guardado(tercera), borra ? QStringLiteral("0") : QStringLiteral("1"));
                // Checked only for Si: after No the state depends on the control, since the grid
                // may already have cancelled an untouched insert.
                if (si && registro != GuardadoEditado) {
                    EXPECT_EQ(k->Registro->State(), dsBrowse);
                    EXPECT_EQ(k->Registro->FieldByName("ID")->AsInteger(), 3);
                }
                FreeForms();
                // Reloads the whole table, so the next pass starts again from 7 rows whatever this
                // one did.
                testDb->Isql(QStringLiteral(
                    "DELETE FROM ACC_REGISTRO;\nINSERT INTO ACC_REGISTRO SELECT * FROM "
                    "ACC_REGISTRO_COPIA;\nCOMMIT;\n"));
            }
}

// The record is the one chosen when the key was pressed: one that another step made
// current while the box was open is not deleted.
TEST_F(ActionsTest, DeleteLeavesARecordThatBecameCurrentWhileTheBoxWasOpen) {
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    ASSERT_TRUE(k->Registro->Locate(QStringLiteral("ID"), 3));
    Enfocar(k->Grid, QStringLiteral("NOMBRE"));
    {
        // Responder only answers the box, so this test has its own handler: it moves from record 3
        // to 4 while the box is open and then accepts.
        const ModalWatch watch = WhenModal<TDlgMsg>([k](TDlgMsg* box) {
            k->Registro->Next();
            QTest::mouseClick(box->BtnAceptar, Qt::LeftButton);
        });
        QTest::keyClick(KeyTarget(w), Qt::Key_F4);
    }
    // All 7 rows remain, so the accepted delete took neither record 4 nor record 3, and the cursor
    // stays on 4 where the handler put it.
    EXPECT_EQ(Guardado(QStringLiteral("select count(*) from ACC_REGISTRO")), QStringLiteral("7"));
    EXPECT_EQ(k->Registro->FieldByName("ID")->AsInteger(), 4);
}

// Insert and Escape in the grid bring back the record the insert began on, on the first,
// a middle and the last record, with the manual insert of F3 and without it.
TEST_F(ActionsTest, EscapeOnANewRecordReturnsToTheRecordItBeganOn) {
    // One window serves all six passes. Escape drops every new record before it is posted, so no
    // rows need restoring, and Locate sets the starting point anew.
    auto* w = Abrir();
    TContenidoAcciones* k = w->C;
    for (bool manual : {true, false})
        for (int id : {1, 3, 7}) {
            SCOPED_TRACE(std::to_string(id) + (manual ? ", F3" : ", Insert"));
            ASSERT_TRUE(k->Registro->Locate(QStringLiteral("ID"), id));
            Enfocar(k->Grid, QStringLiteral("NOMBRE"));
            // F3 goes through the insert action, while Insert is called on the dataset directly;
            // Escape must lead back to the same record from both.
            if (manual)
                QTest::keyClick(KeyTarget(w), Qt::Key_F3);
            else
                k->Registro->Insert();
            ASSERT_EQ(k->Registro->State(), dsInsert);
            QTest::keyClick(KeyTarget(w), Qt::Key_Escape);
            EXPECT_EQ(k->Registro->State(), dsBrowse);
            EXPECT_EQ(k->Registro->FieldByName("ID")->AsInteger(), id);
        }
}
