/*
 * Drives the look-up window that a data field opens, and checks which rows it shows, which row it
 * starts on, what OK and Cancel do to the field, and when the document is posted. A test usually
 * opens the window through Ojear, goes to a row with IrA and closes it with Cerrar; it clicks the
 * button itself when the state before the window goes away matters. The basic fixture takes one
 * code per field, while the derived ones set a delimiter so that a field holds several codes or a
 * path from the root. Form and field are made anew in SetUp, and a derived SetUp has to call its
 * base first because it takes its field from that form.
 */
#include "controls/vexbuttons/TVexBitBtn.h"
#include "controls/vexdbtreeview.h"
#include "platform/forms/choosers.h"
#include "tests/formsel/fixture.h"
#include "tests/support/widgets/modal.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

// Closes the selection window with OK or Cancel and lets everything it posted run.
void Cerrar(TFormSelTab* sel, bool ok) {
    (ok ? sel->BtnAceptar : sel->BtnCancelar)->click();
    // With no event loop running, processEvents() leaves deferred deletions waiting, so they are
    // sent by type. The second round handles what the first one's events post in their turn, such
    // as a deletion requested while they run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Walks the dataset from the first row to Eof, so the result shows what the current filter leaves
// and in which order. The bookmark puts the row back afterwards: without it a check made halfway
// through a test would change the row that OK takes.
QStringList Codigos(TDataSet* dataSet) {
    QStringList codes;
    const TBookmark start = dataSet->GetBookmark();
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        codes << dataSet->FieldByName(QStringLiteral("CODIGO"))->AsString();
    dataSet->GotoBookmark(start);
    return codes;
}

// Points CLIENTE at SL_CLIENTE with CODIGO as the source column, so the code of the accepted row
// is what the field should receive.
class Lookup : public FormSelDbTest {
protected:
    void SetUp() override {
        FormSelDbTest::SetUp();
        form = Abrir();
        cliente = form->Texto(QStringLiteral("CLIENTE"));
        cliente->SetOjearTabla(QStringLiteral("SL_CLIENTE"));
        cliente->SetOjearCampo(QStringLiteral("CODIGO"));
    }
    // Note the order: EjecutarOjear takes filtrar before the text, the reverse of this helper. The
    // EXPECT does not stop the test, so a look-up that fails to open still goes on to
    // UnicaSeleccion.
    TFormSelTab* Ojear(TField* field, const QString& texto = {}, bool filtrar = false) {
        EXPECT_TRUE(EjecutarOjear(form, field, filtrar, texto));
        return UnicaSeleccion();
    }

    TFormDocumento* form = nullptr;
    TVexIBStringField* cliente = nullptr;
};

TEST_F(Lookup, TypedTextFiltersTheWindowAndAnEmptyOneClearsIt) {
    TFormSelTab* sel = Ojear(cliente, QStringLiteral("AB"));
    EXPECT_EQ(Codigos(sel->GridSel->DataSet()), QStringList({"AB1", "AB2"}));
    // A separate window disables its opener for as long as it is up, and must itself stay enabled
    // although it was opened from there.
    EXPECT_FALSE(form->isEnabled());
    EXPECT_TRUE(sel->isEnabled());
    Cerrar(sel, false);
    EXPECT_TRUE(form->isEnabled());
    sel = Ojear(cliente);
    // 18 is the whole of SL_CLIENTE. Getting it back after the "AB" search shows that the earlier
    // text does not linger in the next window.
    EXPECT_EQ(Codigos(sel->GridSel->DataSet()).size(), 18);
    Cerrar(sel, false);
    // The user's own search keeps its notation; the apostrophe is a character.
    sel = Ojear(cliente, QStringLiteral("O'B"));
    EXPECT_EQ(Codigos(sel->GridSel->DataSet()), QStringList({"O'B"}));
}

TEST_F(Lookup, OkWritesTheRowAndPostsOnceTheWindowIsGone) {
    TFormSelTab* sel = Ojear(cliente);
    IrA(sel, QStringLiteral("02"));
    // A QPointer turns null when its object is destroyed, which tells a window that is really gone
    // from one that is merely hidden.
    const QPointer<TFormSelTab> watch(sel);
    (sel->BtnAceptar)->click();
    // The click writes the field at once, but the post waits until the window goes away. No events
    // have run at this point, hence the value is there and Posts is still 0.
    EXPECT_EQ(cliente->AsString(), QStringLiteral("02"));
    EXPECT_EQ(form->Posts, 0);
    // This clicks OK a second time on a window already accepted; sel is still valid because its
    // deletion has not been run. Posts must end at 1, not 2.
    Cerrar(sel, true);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(form->Posts, 1);
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(Lookup, CancelWritesNothing) {
    TFormSelTab* sel = Ojear(cliente);
    IrA(sel, QStringLiteral("02"));
    Cerrar(sel, false);
    // Null, not just empty text: a cancelled look-up must not touch the field.
    EXPECT_TRUE(cliente->IsNull());
    EXPECT_EQ(form->Posts, 0);
}

TEST_F(Lookup, EnterOnTheFirstColumnWritesOnce) {
    int changes = 0;
    // Counts the writes, since a value written twice would look the same in AsString().
    cliente->SetOnChange([&](TField*) { ++changes; });
    TFormSelTab* sel = Ojear(cliente);
    ASSERT_TRUE(WaitActive(sel));
    IrA(sel, QStringLiteral("03"));
    sel->GridSel->setFocus();
    sel->GridSel->SetSelectedIndex(0);
    QTest::keyClick(KeyTarget(sel), Qt::Key_Return);
    // Enter has already chosen the row, so the events are run by hand here. Cerrar would click a
    // button as well and blur what the key did.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(cliente->AsString(), QStringLiteral("03"));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(Selecciones().isEmpty());
}

// With a handler set, the choice is handed over instead of written: the handler gets the CODIGO
// field of the window's own dataset, and CLIENTE stays null.
TEST_F(Lookup, OnSeleccionOkGetsTheSourceFieldAndNothingIsWritten) {
    QObject* received = nullptr;
    cliente->SetOnSeleccionOk([&](QObject* sender) { received = sender; });
    TFormSelTab* sel = Ojear(cliente);
    IrA(sel, QStringLiteral("02"));
    // The pointer is taken while the window is open. After Cerrar it is compared but not
    // dereferenced, as the dataset may be gone by then.
    TField* codigo = sel->GridSel->DataSet()->FieldByName(QStringLiteral("CODIGO"));
    Cerrar(sel, true);
    EXPECT_EQ(received, codigo);
    EXPECT_TRUE(cliente->IsNull());
}

TEST_F(Lookup, AFieldHoldingACodeOpensOnItsRowTakenLiterally) {
    // Most of these codes hold characters that could be read as search notation, such as a list, a
    // wildcard, a range or a comparison. A stored value has to be matched as it stands: "10..20"
    // is one code, not the codes from 10 to 20.
    for (const QString code : {"A,B", "X*", "10..20", "?x", "<5", ">5", "=x", "O'B", "02"}) {
        form->Documento->Edit();
        cliente->SetAsString(code);
        form->Documento->Post();
        TFormSelTab* sel = Ojear(cliente);
        EXPECT_EQ(CodigoActual(sel), code);
        // A stored code positions the window but does not filter it, so the 18 rows remain within
        // reach.
        EXPECT_EQ(Codigos(sel->GridSel->DataSet()).size(), 18) << code.toStdString();
        Cerrar(sel, false);
    }
}

TEST_F(Lookup, ARefusedRowKeepsTheWindowOpenUntilAnotherIsChosen) {
    TFormSelTab* sel = Ojear(cliente);
    IrA(sel, QStringLiteral("NO"));
    sel->BtnAceptar->click();
    // The refusal comes through as a caught error, and the window must survive the events that
    // follow the click.
    QCoreApplication::processEvents();
    ASSERT_EQ(caught.Errors().size(), 1);
    EXPECT_EQ(caught.Errors().first(), SElementoNoSeleccionable());
    // After a refusal the selection is still under way: window visible, opener disabled, field
    // null and rows unfiltered. The same window then accepts "01" as if nothing had happened.
    EXPECT_TRUE(sel->isVisible());
    EXPECT_FALSE(form->isEnabled());
    EXPECT_TRUE(cliente->IsNull());
    EXPECT_EQ(Codigos(sel->GridSel->DataSet()).size(), 18);
    IrA(sel, QStringLiteral("01"));
    Cerrar(sel, true);
    EXPECT_EQ(cliente->AsString(), QStringLiteral("01"));
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(Lookup, ARefusedRowKeepsAModalWindowInItsLoop) {
    TFormDocumento* modal = CreateForm<TFormDocumento>(nullptr, modulo.get(), principal.get());
    TVexIBStringField* campo = modal->Texto(QStringLiteral("CLIENTE"));
    int steps = 0;
    QString valor;
    RunModal(modal, [&] {
        // The look-up is set up and run inside the callback because its window has to open while
        // this form is in its modal loop.
        campo->SetOjearTabla(QStringLiteral("SL_CLIENTE"));
        campo->SetOjearCampo(QStringLiteral("CODIGO"));
        // The watcher has to be in place before EjecutarOjear, which does not return until the
        // modal window has closed.
        auto watch = WhenModal<TFormSelTab>([&](TFormSelTab* sel) {
            IrA(sel, QStringLiteral("NO"));
            sel->BtnAceptar->click();
            // The refusal happens once the loop sees the result.
            QTimer::singleShot(100, sel, [&, sel] {
                // The timer is tied to sel and is dropped if the window dies first. The counter
                // proves that this step ran, since otherwise its checks would be skipped in
                // silence.
                ++steps;
                EXPECT_TRUE(sel->ShownModally());
                EXPECT_EQ(caught.Errors().size(), 1);
                IrA(sel, QStringLiteral("AB2"));
                sel->BtnAceptar->click();
            });
        });
        EXPECT_TRUE(EjecutarOjear(modal, campo, false, {}));
        // Copied out before the form is closed, because the check is made after RunModal has
        // returned.
        valor = campo->AsString();
        modal->SetModalResult(mrCancel);
    });
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(valor, QStringLiteral("AB2"));
}

// Letters typed as the window opens find a row and Enter chooses it: the keys are the
// rows', whether the window is separate or modal. Mended: the separate window greyed with
// its opener lost the grid's focus and the OK button took the keys.
TEST_F(Lookup, LettersTypedAsTheWindowOpensFindARowAndEnterChoosesIt) {
    const auto typeAndChoose = [](TFormSelTab* sel) {
        // An ASSERT inside a lambda leaves the lambda alone, not the test; the checks on the
        // written value after each use catch a choice that was cut short.
        ASSERT_TRUE(WaitActive(sel));
        QWidget* focused = QApplication::focusWidget();
        // The focus may be on the grid or on a child of it, such as a cell's editor. Both count as
        // the rows having the keys; a focused button would fail here.
        ASSERT_TRUE(focused && (focused == sel->GridSel || sel->GridSel->isAncestorOf(focused)));
        QTest::keyClicks(focused, QStringLiteral("ab"));
        EXPECT_EQ(CodigoActual(sel), QStringLiteral("AB1"));
        // The target is asked for again because moving to AB1 may have given the focus to another
        // widget than the one that took the letters.
        QTest::keyClick(KeyTarget(sel), Qt::Key_Return);
    };
    ASSERT_TRUE(EjecutarOjear(form, cliente, false, {}));
    typeAndChoose(UnicaSeleccion());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(cliente->AsString(), QStringLiteral("AB1"));
    EXPECT_TRUE(Selecciones().isEmpty());

    TFormDocumento* modal = CreateForm<TFormDocumento>(nullptr, modulo.get(), principal.get());
    TVexIBStringField* campo = modal->Texto(QStringLiteral("CLIENTE"));
    QString valor;
    RunModal(modal, [&] {
        campo->SetOjearTabla(QStringLiteral("SL_CLIENTE"));
        campo->SetOjearCampo(QStringLiteral("CODIGO"));
        auto watch = WhenModal<TFormSelTab>(typeAndChoose);
        EXPECT_TRUE(EjecutarOjear(modal, campo, false, {}));
        valor = campo->AsString();
        modal->SetModalResult(mrCancel);
    });
    EXPECT_EQ(valor, QStringLiteral("AB1"));
}

// Adds a field with a ";" delimiter, which turns the look-up into one of several rows with marks
// in the grid.
class MultiLookup : public Lookup {
protected:
    void SetUp() override {
        Lookup::SetUp();
        clientes = form->Texto(QStringLiteral("CLIENTES"));
        clientes->SetOjearTabla(QStringLiteral("SL_CLIENTE"));
        clientes->SetOjearCampo(QStringLiteral("CODIGO"));
        clientes->SetOjearMultiSelDelim(QStringLiteral(";"));
    }
    // Visits the bookmarks in the order SelectedRows holds them and leaves the dataset on the last
    // one. Check the current row before calling this, not after.
    QStringList Marcados(TFormSelTab* sel) {
        QStringList codes;
        TBookmarkList& rows = sel->GridSel->SelectedRows();
        for (int i = 0; i < rows.Count(); ++i) {
            sel->GridSel->DataSet()->GotoBookmark(rows[i]);
            codes << CodigoActual(sel);
        }
        return codes;
    }
    TVexIBStringField* clientes = nullptr;
};

TEST_F(MultiLookup, OpensWithTheCodesMarkedAndWritesTheGridsOrder) {
    form->Documento->Edit();
    // Four pieces: "03", an empty one, "01" and "Z". The empty one and "Z" match no row and are
    // passed over, so two marks remain and the window stands on "01".
    clientes->SetAsString(QStringLiteral("03;;01;Z"));
    form->Documento->Post();
    TFormSelTab* sel = Ojear(clientes);
    EXPECT_TRUE(sel->GridSel->HasOption(dgMultiSelect));
    EXPECT_EQ(CodigoActual(sel), QStringLiteral("01")); // the last piece found
    EXPECT_EQ(Marcados(sel), QStringList({"03", "01"}));
    Marcar(sel, {QStringLiteral("02"), QStringLiteral("03")});
    Cerrar(sel, true);
    // "01" was marked on opening and is absent here, so the marks set by Marcar take the place of
    // the earlier ones instead of adding to them.
    EXPECT_EQ(clientes->AsString(), QStringLiteral("02;03"));
}

TEST_F(MultiLookup, ASelectionLongerThanTheFieldWritesNothing) {
    TFormSelTab* sel = Ojear(clientes);
    Marcar(sel, {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
    sel->BtnAceptar->click(); // "01;02;03" has 8 characters: it fits
    QCoreApplication::processEvents();
    EXPECT_EQ(clientes->AsString(), QStringLiteral("01;02;03"));
    Cerrar(sel, true);
    sel = Ojear(clientes);
    // "01;AB1;02" takes 2 + 1 + 3 + 1 + 2 = 9 characters, one more than the field holds.
    Marcar(sel, {QStringLiteral("01"), QStringLiteral("AB1"), QStringLiteral("02")});
    sel->BtnAceptar->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(caught.Errors().size(), 1);
    EXPECT_TRUE(caught.Errors().first().contains(QStringLiteral("admite 8")));
    // The refused text is not cut to fit: the earlier value stays whole and the window remains
    // open for another choice.
    EXPECT_EQ(clientes->AsString(), QStringLiteral("01;02;03"));
    EXPECT_TRUE(sel->isVisible());
}

TEST_F(MultiLookup, TheCategoryTreeMarksTheSameRows) {
    TVexIBStringField* categoria = form->Texto(QStringLiteral("CATEGORIA"));
    categoria->SetOjearTabla(QStringLiteral("SL_CATEGORIA"));
    categoria->SetOjearCampo(QStringLiteral("CODIGO"));
    categoria->SetOjearMultiSelDelim(QStringLiteral(";"));
    form->Documento->Edit();
    categoria->SetAsString(QStringLiteral("A;C"));
    form->Documento->Post();
    TFormSelTab* sel = Ojear(categoria);
    EXPECT_EQ(Marcados(sel), QStringList({"A", "C"}));
    TVexDBTreeView* tree = sel->Arbol();
    // The tree in use must be another one than the form's SelVexDBTV, or the selection read below
    // would come from the wrong widget.
    ASSERT_NE(tree, sel->SelVexDBTV);
    // Lets the event loop run before the tree's selection is read.
    QTest::qWait(50);
    QStringList nodes;
    for (const QTreeWidgetItem* node : tree->selectedItems())
        nodes << node->text(0);
    // selectedItems() promises no order, so the names are sorted before they are compared.
    nodes.sort();
    EXPECT_EQ(nodes, QStringList({"A - Raiz", "C - Hoja"}));
}

// Sets the delimiter through SetOjearMultiMultiSelDelim, which makes the field hold one path
// through the parents instead of a list of separate rows.
class HierarchyLookup : public Lookup {
protected:
    void SetUp() override {
        Lookup::SetUp();
        categoria = form->Texto(QStringLiteral("CATEGORIA"));
        categoria->SetOjearTabla(QStringLiteral("SL_CATEGORIA"));
        categoria->SetOjearCampo(QStringLiteral("CODIGO"));
        categoria->SetOjearMultiMultiSelDelim(QStringLiteral("|"));
    }
    TVexIBStringField* categoria = nullptr;
};

TEST_F(HierarchyLookup, LocatesLevelByLevelAndWritesThePathFromTheRoot) {
    form->Documento->Edit();
    categoria->SetAsString(QStringLiteral("A|B"));
    form->Documento->Post();
    TFormSelTab* sel = Ojear(categoria);
    EXPECT_EQ(CodigoActual(sel), QStringLiteral("B"));
    TDataSet* ds = sel->GridSel->DataSet();
    // C hangs from B, not directly from A, so "A|C" is not found although both codes exist.
    // Choosing C climbs from C to B to A and writes "A|B|C".
    EXPECT_FALSE(LocalizarValor(ds, QStringLiteral("A|C"), QStringLiteral("CODIGO"),
                                QStringLiteral("CODIGO"), QStringLiteral("PADRE"),
                                QStringLiteral("|")));
    IrA(sel, QStringLiteral("C"));
    Cerrar(sel, true);
    EXPECT_EQ(categoria->AsString(), QStringLiteral("A|B|C"));
}

TEST_F(HierarchyLookup, ARingOfParentsEndsWithAFinitePath) {
    // Replaces the table chosen in SetUp; the source column and the delimiter stay.
    categoria->SetOjearTabla(QStringLiteral("SL_ANILLO"));
    TFormSelTab* sel = Ojear(categoria);
    // The tree itself refuses the ring; the list still serves.
    ASSERT_EQ(caught.Messages().size(), 1);
    EXPECT_TRUE(caught.Messages().first().contains(QStringLiteral("cíclica")));
    mensajesEsperados = 1;
    IrA(sel, QStringLiteral("R1"));
    Cerrar(sel, true);
    // From R1 the climb reaches R2, whose parent is R1 again. A code already in the path ends the
    // climb, and the farthest ancestor is written first: "R2|R1".
    EXPECT_EQ(categoria->AsString(), QStringLiteral("R2|R1"));
}

TEST_F(Lookup, AnIntegerLookUpPositionsOnTheValueAndShowsItsColumn) {
    auto* numero = qobject_cast<TVexIntegerField*>(
        form->Documento->FieldByName(QStringLiteral("CLIENTE_NUM")));
    ASSERT_NE(numero, nullptr);
    numero->SetOjearTabla(QStringLiteral("SL_CLIENTE"));
    numero->SetOjearCampo(QStringLiteral("NUMERO"));
    form->Documento->Edit();
    numero->SetAsInteger(5);
    form->Documento->Post();
    TFormSelTab* sel = Ojear(numero);
    EXPECT_EQ(CodigoActual(sel), QStringLiteral("AB2"));
    // The column searched by value is shown, so the user can see the number that the field will
    // receive.
    EXPECT_TRUE(sel->GridSel->DataSet()->FieldByName(QStringLiteral("NUMERO"))->Visible());
    IrA(sel, QStringLiteral("B"));
    Cerrar(sel, true);
    // The value comes from the NUMERO column of the chosen row: code "B" gives 9.
    EXPECT_EQ(numero->AsInteger(), 9);
}

} // namespace
