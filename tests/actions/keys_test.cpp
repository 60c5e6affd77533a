#include "tests/actions/fixture.h"

#include "controls/vexbuttons/TVexBitBtn.h"
#include "shell/unitdlgfiltro.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdlgzoom.h"

#include <QLabel>
#include <QTest>

namespace {

// What each key shows in the grid of either window.
template <class T> void CerrarCon(T* d) {
    QTest::mouseClick(d->BtnCancelar, Qt::LeftButton);
}

} // namespace

// A child window reaches the actions through its menu's items, a window without a main
// menu through the actions' own short-cuts: the same keys do the same.
TEST_F(ActionsTest, TheFunctionKeysRunTheActionsInBothKindsOfWindow) {
    for (bool hija : {true, false}) {
        SCOPED_TRACE(hija ? "child window" : "window without menu");
        TFormBase* form = hija ? static_cast<TFormBase*>(Abrir<TVentanaHija>()) : Abrir();
        TContenidoAcciones* k =
            hija ? static_cast<TVentanaHija*>(form)->C : static_cast<TVentanaAcciones*>(form)->C;
        Enfocar(k->Grid, QStringLiteral("NOMBRE"));
        QTest::keyClick(KeyTarget(form), Qt::Key_F3);
        EXPECT_EQ(k->Registro->State(), dsInsert);
        k->Registro->Cancel();

        Enfocar(k->Grid, QStringLiteral("NOMBRE"));
        QString preguntado;
        {
            const ModalWatch watch = Responder(false, &preguntado);
            QTest::keyClick(KeyTarget(form), Qt::Key_F4);
        }
        EXPECT_EQ(preguntado, QStringLiteral("¿Eliminar registro?"));

        Enfocar(k->Grid, QStringLiteral("NOMBRE"));
        QString etiqueta;
        {
            const ModalWatch watch = WhenModal<TDlgFiltro>([&etiqueta](TDlgFiltro* d) {
                etiqueta = d->LblFiltro->text();
                CerrarCon(d);
            });
            QTest::keyClick(KeyTarget(form), Qt::Key_F7);
        }
        EXPECT_EQ(etiqueta, QStringLiteral("NOMBRE"));

        Enfocar(k->Grid, QStringLiteral("NOMBRE"));
        QString titulo;
        {
            const ModalWatch watch = WhenModal<TDlgZoom>([&titulo](TDlgZoom* d) {
                titulo = d->Caption();
                CerrarCon(d);
            });
            QTest::keyClick(KeyTarget(form), Qt::Key_F8, Qt::ControlModifier);
        }
        EXPECT_EQ(titulo, QStringLiteral("Zoom - ACC_REGISTRO"));
        FreeForms();
    }
}

// Page Down stays with a grid; in a plain edit it moves to the next record.
TEST_F(ActionsTest, PageDownRunsTheNextRecordActionOnlyOutsideGrids) {
    TestApplicationModule contador({QStringLiteral("DBSiguiente")});
    auto* w = new TVentanaAcciones(nullptr);
    w->DataModule = modulo.get();
    w->DMPrincipal = &contador;
    FinishFormCreation(w);
    ASSERT_TRUE(ShowActive(w));
    Enfocar(w->C->Grid, QStringLiteral("NOMBRE"));
    QTest::keyClick(KeyTarget(w), Qt::Key_PageDown);
    EXPECT_EQ(contador.Runs(QStringLiteral("DBSiguiente")), 0);
    Enfocar(w->C->PlainEdit);
    QTest::keyClick(KeyTarget(w), Qt::Key_PageDown);
    EXPECT_EQ(contador.Runs(QStringLiteral("DBSiguiente")), 1);
    FreeForms();
}
