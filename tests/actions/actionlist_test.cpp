/*
 * Checks the main module's action list against one table, kRows. The first test compares names,
 * categories, captions, shortcuts and hints position by position. The second runs the actions,
 * except Salir, each on a new window without focus, and compares the result with the row's
 * Outcome. The last one pins down the message raised by the spreadsheet import, since the table
 * only records that it raises.
 */
#include "tests/actions/fixture.h"

#include "base/exception.h"
#include "platform/forms/shortcuttext.h"

#include <QPointer>

namespace {

// The list as the user sees it; kNone marks an action without a hint. Acted: what running
// it answers on a window where nothing has the focus; Raises: it raises instead.
const char* const kNone = nullptr;
enum TOutcome { Idle, Acted, Raises };

// One expected action. An empty ShortCut means that the action has none; the texts are UTF-8, so
// accented letters can be written directly.
struct TActionRow {
    const char* Name;
    const char* Category;
    const char* Caption;
    const char* ShortCut;
    const char* Hint;
    // Read only by the test that runs the actions; the one that compares texts ignores it.
    TOutcome Outcome;
};

// The position counts: row i is compared with Actions(i). A new action needs its row at the same
// place as in the list, otherwise the rows after it fail as well.
const TActionRow kRows[] = {
    {"DBInsertar", "DBEdit", "Insertar", "F3", kNone, Idle},
    {"DBInsertarHijo", "DBEdit", "Insertar hijo", "Shift+F3", kNone, Idle},
    {"DBBorrar", "DBEdit", "Borrar", "F4", kNone, Idle},
    {"DBPrimero", "DBEdit", "Primero", "", "Ir al primer registro", Idle},
    {"DBAnterior", "DBEdit", "Anterior", "", "Ir al registro anterior", Idle},
    {"DBSiguiente", "DBEdit", "Siguiente", "", "Ir al siguiente registro", Idle},
    {"DBUltimo", "DBEdit", "Ultimo", "", "Ir al último registro", Idle},
    {"DBFiltrar", "DBEdit", "Filtrar", "F7", "Filtrar", Idle},
    {"DBMostrarTodo", "DBEdit", "Mostrar todo", "Ctrl+Shift+F7", "Restablecer filtros", Idle},
    {"DBLista", "DBEdit", "Lista", "F5", "Lista", Idle},
    {"DBOjear", "DBEdit", "Ojear", "F6", "Ojear", Idle},
    {"DBOjearFiltrar", "DBEdit", "Ojear y filtrar", "", "Ojear y filtrar", Idle},
    {"DBOrdenarASC", "DBEdit", "Ordenar asc.", "Shift+F8", "Ordenar asc.", Idle},
    {"DBOrdenarDESC", "DBEdit", "Ordenar desc.", "Ctrl+Shift+F8", "Ordenar desc.", Idle},
    {"DBOrdenarCLEAR", "DBEdit", "Restablecer orden", "", "Restablecer orden", Idle},
    {"DBEscape", "DBEdit", "Cancelar", "", "Cancelar edición", Acted},
    {"DBExportarExcel", "DBEdit", "Exportar a hoja de cálculo", "", "Exportar a hoja de cálculo",
     Idle},
    {"DBImportarExcel", "DBEdit", "Importar de hoja de cálculo", "",
     "Importar desde hoja de cálculo", Raises},
    {"DBInformacionFiltro", "DBEdit", "Informacion filtro", "Ctrl+F7", "Información filtro", Idle},
    {"DBInfoRegistro", "DBEdit", "Info. registro", "Ctrl+F8", "Información del registro", Idle},
    {"DBTotales", "DBEdit", "Totales", "", "Totales", Idle},
    {"DBFicha", "DBEdit", "Ficha", "Shift+F6", "Ficha", Acted},
    {"DBCopiarAnterior", "DBEdit", "Copiar anterior", "F8", kNone, Idle},
    {"Salir", "General", "Salir", "", "Salir", Acted},
    {"Copiar", "General", "Copiar", "Ctrl+C", "Copiar", Idle},
    {"Pegar", "General", "Pegar", "Ctrl+V", "Pegar", Idle},
    {"Cortar", "General", "Cortar", "Ctrl+X", "Cortar", Idle},
    {"Aceptar", "General", "&Aceptar", "", "&Aceptar", Acted},
    {"Cancelar", "General", "&Cancelar", "", "&Cancelar", Acted},
    {"Imprimir", "General", "&Imprimir", "", "&Imprimir", Idle},
    {"Preliminar", "General", "&Preliminar", "", "&Preliminar", Idle},
    {"Importar", "General", "Importar", "", "Importar", Raises},
    {"Exportar", "General", "Exportar", "", "Exportar", Idle},
    {"Abrir", "General", "Abrir", "", "Abrir documento", Raises},
    {"Guardar", "General", "Guardar", "", kNone, Idle},
    {"GuardarComo", "General", "Guardar como", "", kNone, Idle},
    {"NavCtrlPgDown", "Navigation", "Siguiente pestaña", "", "Siguiente pestaña", Idle},
    {"NavCtrlPgUp", "Navigation", "Pestaña anterior", "", "Pestaña anterior", Idle},
    {"NavAbajo", "Navigation", "Abajo", "", "Abajo", Idle},
    {"NavArriba", "Navigation", "Arriba", "", "Arriba", Idle},
    {"NavIzquierda", "Navigation", "Izquierda", "", "Izquierda", Idle},
    {"NavDerecha", "Navigation", "Derecha", "", "Derecha", Idle},
    {"NavIntro", "Navigation", "Intro", "", kNone, Idle},
    {"GridBuscar", "GridEdit", "Buscar", "", "Buscar en la rejilla", Idle},
    {"GridFiltrarRapido", "GridEdit", "Filtro rápido", "", "Filtro rápido", Idle},
    {"GridColumnas", "GridEdit", "Reordenar columnas", "", "Reordenar y ocultar columnas", Idle},
};

} // namespace

TEST_F(ActionsTest, TheListHoldsEveryActionInOrderWithItsTexts) {
    // Must stop the test on a mismatch, because the loop uses the table's size to index the list.
    // The checks inside the loop are EXPECTs, so one wrong text does not hide the others.
    ASSERT_EQ(principal->VexActions->Count(), int(std::size(kRows)));
    for (int i = 0; i < int(std::size(kRows)); ++i) {
        const TActionRow& row = kRows[i];
        SCOPED_TRACE(row.Name);
        TAction* action = principal->VexActions->Actions(i);
        EXPECT_EQ(action->Name(), QString::fromLatin1(row.Name));
        EXPECT_EQ(action->Category, QString::fromUtf8(row.Category));
        EXPECT_EQ(action->Caption, QString::fromUtf8(row.Caption));
        EXPECT_EQ(ShortCutToText(action->ShortCut), QString::fromUtf8(row.ShortCut));
        // QString compares null and empty as equal, so a kNone row also accepts a hint that is set
        // but empty.
        EXPECT_EQ(action->Hint, row.Hint ? QString::fromUtf8(row.Hint) : QString());
    }
    // The member and the lookup by name must yield the same object, not merely two actions with
    // equal texts.
    EXPECT_EQ(principal->Salir, principal->VexActions->FindAction(QStringLiteral("Salir")));
}

// Every row starts from the same state: a new active window, tied to the module, with no active
// control. An action that finds nothing to work on must answer false, as Idle says, and must not
// raise.
TEST_F(ActionsTest, OnAWindowWithNothingFocusedOnlyTheWindowActionsAct) {
    for (const TActionRow& row : kRows) {
        const QString name = QString::fromLatin1(row.Name);
        // Its row says Acted, but that outcome is not checked here; the row still serves the
        // comparison of texts.
        if (name == QStringLiteral("Salir"))
            continue; // it would end the test program
        SCOPED_TRACE(row.Name);
        QPointer<TFormBase> window = CreateForm<TFormBase>(nullptr);
        window->DMPrincipal = principal.get();
        ASSERT_TRUE(ShowActive(window));
        // The outcomes in the table hold only under this condition; with a focused control the
        // editing and navigation actions could answer differently.
        ASSERT_EQ(principal->GetControlActivo(), nullptr);
        if (row.Outcome == Raises) {
            // Only the exception's type matters here, so any message passes.
            EXPECT_THROW(Ejecutar(name), Exception);
        } else {
            // Idle expects false and Acted expects true; Raises has been dealt with above.
            EXPECT_EQ(Ejecutar(name), row.Outcome == Acted);
        }
        FreeForms();
        // Objects released with deleteLater wait for an event loop, and none runs between rows.
        // Sending the deferred deletes by hand, for all receivers, destroys them before the next
        // row creates its window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Uses try and catch instead of EXPECT_THROW because the message itself is compared. FAIL returns
// from the test when nothing was raised, so a silent success cannot pass.
TEST_F(ActionsTest, TheSpreadsheetImportIsNotSupported) {
    try {
        Ejecutar(QStringLiteral("DBImportarExcel"));
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(MessageOf(e),
                  QStringLiteral("Función TDMPrincipal.DBImportarExcelExecute no soportada."));
    }
}
