/*
 * Tests the dialog that lists the open windows and brings the chosen one to the front. The fixture
 * opens four titled windows beside the main one. The first test builds the dialog directly and
 * reads its table; the others go through Elegir, which opens it from the main window and runs a
 * step of mouse and keys inside it.
 */
#include "controls/vexdbgrid.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TField.h"
#include "tests/toolwindows/toolwindowtest.h"

#include <QTest>

#include <functional>

namespace {

// Not in sorted order, so the list test can tell sorting from order of creation. Positions matter
// as well: the tests take gamma as ventanas[2].
const QStringList kTitulos = {"beta", "Alfa", "gamma", "Ñandú"};

// Keeps the event loop running while it waits, since activation is delivered as an event; false
// after 2000 ms.
bool Activa(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000);
}

// The titles and names of the rows, in order.
QList<QPair<QString, QString>> Filas(TDataSet* datos) {
    QList<QPair<QString, QString>> filas;
    for (datos->First(); !datos->Eof(); datos->Next())
        filas.append({datos->FieldByName(QStringLiteral("VENTANA_TITULO"))->AsString(),
                      datos->FieldByName(QStringLiteral("VENTANA_NOMBRE"))->AsString()});
    return filas;
}

// The grid's cell that shows the title.
QRect Celda(TVexDBGrid* grid, const QString& titulo) {
    // The rectangle is in viewport coordinates, which is why the tests send their clicks to the
    // grid's viewport and not to the grid.
    for (int fila = 0; fila < grid->model()->rowCount(); ++fila) {
        const QModelIndex index = grid->model()->index(fila, 0);
        if (index.data().toString() == titulo)
            return grid->visualRect(index);
    }
    ADD_FAILURE() << "no row " << titulo.toStdString();
    return QRect();
}

} // namespace

// Four framework windows titled beta, Alfa, gamma and Ñandú beside the main window.
class WindowListTest : public ToolWindowTest {
protected:
    void SetUp() override {
        ToolWindowTest::SetUp();
        for (const QString& titulo : kTitulos) {
            auto* form = CreateForm<TVexFormBase>(nullptr);
            form->SetCaption(titulo);
            form->show();
            ventanas << form;
        }
        // Showing the four windows can take the activation away from the main window, so it is
        // made active again before the test begins.
        ASSERT_TRUE(ShowActive(ventana));
    }

    // Chooses from the main window's window list with the step, run on the real dialog.
    void Elegir(const std::function<void(TDlgSelVentana*)>& paso) {
        // The step is registered before the click, because the modal dialog holds the click until
        // something inside it closes it.
        const ModalWatch watch = WhenModal<TDlgSelVentana>([this, paso](TDlgSelVentana* dlg) {
            dialogo = dlg;
            paso(dlg);
        });
        ventana->Listadeventanas->Click();
    }

    QList<QPointer<TVexFormBase>> ventanas;
    // Turns null when the dialog is destroyed, which is how the tests see that it was freed.
    QPointer<TDlgSelVentana> dialogo;
};

TEST_F(WindowListTest, ListsTheOtherWindowsSortedByTitleWithoutItself) {
    auto* dlg = CreateForm<TDlgSelVentana>(ventana);
    // Checked before Filas walks the table and leaves it at its end.
    EXPECT_EQ(dlg->MTCab->RecNo(), 1);
    EXPECT_FALSE(dlg->MTCab->FieldByName(QStringLiteral("VENTANA_NOMBRE"))->Visible());
    const QList<QPair<QString, QString>> filas = Filas(dlg->MTCab);
    EXPECT_EQ(filas.size(), Screen()->Forms().size() - 1);
    QStringList nuestras;
    for (const auto& [titulo, nombre] : filas) {
        EXPECT_NE(nombre, dlg->objectName());
        // The main window is listed too, so only the fixture's own titles are compared for order.
        if (kTitulos.contains(titulo))
            nuestras << titulo;
    }
    EXPECT_EQ(nuestras, QStringList({"Alfa", "beta", "gamma", "Ñandú"}));
    EXPECT_TRUE(filas.contains({QStringLiteral("gamma"), ventanas[2]->objectName()}));
    EXPECT_EQ(dlg->VexDBGrid1->model()->columnCount(), 1);
    EXPECT_EQ(dlg->VexDBGrid1->model()->headerData(0, Qt::Horizontal).toString(), "Título");
    delete dlg;
}

TEST_F(WindowListTest, TheChosenWindowComesToTheFront) {
    struct Caso {
        const char* nombre;
        std::function<void(TDlgSelVentana*)> elegir;
    };
    const Caso casos[] = {
        {"double-click",
         [](TDlgSelVentana* dlg) {
             QTest::mouseDClick(dlg->VexDBGrid1->viewport(), Qt::LeftButton, {},
                                Celda(dlg->VexDBGrid1, QStringLiteral("gamma")).center());
         }},
        {"Enter",
         [](TDlgSelVentana* dlg) {
             // The click only moves the grid to gamma; the Return key makes the choice.
             QTest::mouseClick(dlg->VexDBGrid1->viewport(), Qt::LeftButton, {},
                               Celda(dlg->VexDBGrid1, QStringLiteral("gamma")).center());
             QTest::keyClick(KeyTarget(dlg), Qt::Key_Return);
         }},
    };
    for (const Caso& caso : casos) {
        // The case before left gamma in front. Without this the next one could pass even if its
        // step chose nothing.
        ASSERT_TRUE(ShowActive(ventana)) << caso.nombre;
        Elegir(caso.elegir);
        EXPECT_FALSE(dialogo) << caso.nombre;
        EXPECT_TRUE(Activa(ventanas[2])) << caso.nombre;
    }
}

TEST_F(WindowListTest, EscapeBringsNothingAndFreesTheDialog) {
    Elegir([](TDlgSelVentana* dlg) {
        // A row is selected first, so the test shows that Escape drops a selection already made.
        QTest::mouseClick(dlg->VexDBGrid1->viewport(), Qt::LeftButton, {},
                          Celda(dlg->VexDBGrid1, QStringLiteral("gamma")).center());
        QTest::keyClick(KeyTarget(dlg), Qt::Key_Escape);
    });
    EXPECT_FALSE(dialogo);
    // Delivers pending events first, so that a late activation of one of the windows is not
    // missed.
    QCoreApplication::processEvents();
    for (const QPointer<TVexFormBase>& otra : ventanas)
        EXPECT_NE(QApplication::activeWindow(), otra.data()) << otra->Caption().toStdString();
}

TEST_F(WindowListTest, TheHiddenMessagesWindowIsListedAndShownWhenChosen) {
    ventana->MostrarMensajes(QStringLiteral("uno"));
    const QPointer<TDlgMensajes> mensajes = Mensajes();
    ASSERT_NE(mensajes, nullptr);
    // Closing hides this window without freeing it, so it remains among the screen's forms and the
    // dialog can still offer it.
    mensajes->Close();
    ASSERT_FALSE(mensajes->isVisible());
    Elegir([](TDlgSelVentana* dlg) {
        QTest::mouseClick(dlg->VexDBGrid1->viewport(), Qt::LeftButton, {},
                          Celda(dlg->VexDBGrid1, QStringLiteral("Mensajes")).center());
        QTest::keyClick(KeyTarget(dlg), Qt::Key_Return);
    });
    ASSERT_TRUE(mensajes);
    EXPECT_TRUE(mensajes->isVisible());
    EXPECT_TRUE(Activa(mensajes));
}
