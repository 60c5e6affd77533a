/*
 * Creates the application's actions from a constant table and hangs them on VexActions. A row ties
 * together a member of TDMPrincipal, its handler and its texts, and CrearAcciones, called from the
 * constructor, turns the rows into TAction objects in table order. From then on an action can be
 * reached through its member or, by way of EjecutarAccion, through its name.
 */
#include "shell/unitdmprincipal.h"

#include "platform/forms/shortcuttext.h"

namespace {

using THandler = void (TDMPrincipal::*)(QObject*);

// One row per action, in the list's order. A null hint repeats the caption; an empty one
// means none.
struct TAccionDef {
    // A pointer to member, not to an action: the table is constant and belongs to no object, and
    // CrearAcciones applies it to the module being built.
    TAction* TDMPrincipal::*Member;
    const char* Name;
    THandler Handler;
    const char* Category;
    const char* Caption;
    // Empty means no short-cut. Unlike Hint it must not be null, because its first character is
    // read without a check.
    const char* ShortCut;
    const char* Hint;
};

// One identifier supplies the member, the name and the handler, so they cannot drift apart:
// DBFiltrar gives &TDMPrincipal::DBFiltrar, "DBFiltrar" and &TDMPrincipal::DBFiltrarExecute. A row
// without a matching member or handler does not compile.
#define VEX_ACCION(name, category, caption, shortCut, hint)                                        \
    TAccionDef {                                                                                   \
        &TDMPrincipal::name, #name, &TDMPrincipal::name##Execute, category, caption, shortCut,     \
            hint                                                                                   \
    }

// A new action needs a member and an Execute handler in the class as well as a row here. A member
// without a row would never be assigned, since the constructor sets these pointers only through
// this table.
const TAccionDef kAcciones[] = {
    VEX_ACCION(DBInsertar, "DBEdit", "Insertar", "F3", ""),
    VEX_ACCION(DBInsertarHijo, "DBEdit", "Insertar hijo", "Shift+F3", ""),
    VEX_ACCION(DBBorrar, "DBEdit", "Borrar", "F4", ""),
    VEX_ACCION(DBPrimero, "DBEdit", "Primero", "", "Ir al primer registro"),
    VEX_ACCION(DBAnterior, "DBEdit", "Anterior", "", "Ir al registro anterior"),
    VEX_ACCION(DBSiguiente, "DBEdit", "Siguiente", "", "Ir al siguiente registro"),
    VEX_ACCION(DBUltimo, "DBEdit", "Ultimo", "", "Ir al último registro"),
    VEX_ACCION(DBFiltrar, "DBEdit", "Filtrar", "F7", nullptr),
    VEX_ACCION(DBMostrarTodo, "DBEdit", "Mostrar todo", "Ctrl+Shift+F7", "Restablecer filtros"),
    VEX_ACCION(DBLista, "DBEdit", "Lista", "F5", nullptr),
    VEX_ACCION(DBOjear, "DBEdit", "Ojear", "F6", nullptr),
    VEX_ACCION(DBOjearFiltrar, "DBEdit", "Ojear y filtrar", "", nullptr),
    VEX_ACCION(DBOrdenarASC, "DBEdit", "Ordenar asc.", "Shift+F8", nullptr),
    VEX_ACCION(DBOrdenarDESC, "DBEdit", "Ordenar desc.", "Ctrl+Shift+F8", nullptr),
    VEX_ACCION(DBOrdenarCLEAR, "DBEdit", "Restablecer orden", "", nullptr),
    VEX_ACCION(DBEscape, "DBEdit", "Cancelar", "", "Cancelar edición"),
    VEX_ACCION(DBExportarExcel, "DBEdit", "Exportar a hoja de cálculo", "", nullptr),
    VEX_ACCION(DBImportarExcel, "DBEdit", "Importar de hoja de cálculo", "",
               "Importar desde hoja de cálculo"),
    VEX_ACCION(DBInformacionFiltro, "DBEdit", "Informacion filtro", "Ctrl+F7",
               "Información filtro"),
    VEX_ACCION(DBInfoRegistro, "DBEdit", "Info. registro", "Ctrl+F8", "Información del registro"),
    VEX_ACCION(DBTotales, "DBEdit", "Totales", "", nullptr),
    VEX_ACCION(DBFicha, "DBEdit", "Ficha", "Shift+F6", nullptr),
    VEX_ACCION(DBCopiarAnterior, "DBEdit", "Copiar anterior", "F8", ""),
    VEX_ACCION(Salir, "General", "Salir", "", nullptr),
    VEX_ACCION(Copiar, "General", "Copiar", "Ctrl+C", nullptr),
    VEX_ACCION(Pegar, "General", "Pegar", "Ctrl+V", nullptr),
    VEX_ACCION(Cortar, "General", "Cortar", "Ctrl+X", nullptr),
    VEX_ACCION(Aceptar, "General", "&Aceptar", "", nullptr),
    VEX_ACCION(Cancelar, "General", "&Cancelar", "", nullptr),
    VEX_ACCION(Imprimir, "General", "&Imprimir", "", nullptr),
    VEX_ACCION(Preliminar, "General", "&Preliminar", "", nullptr),
    VEX_ACCION(Importar, "General", "Importar", "", nullptr),
    VEX_ACCION(Exportar, "General", "Exportar", "", nullptr),
    VEX_ACCION(Abrir, "General", "Abrir", "", "Abrir documento"),
    VEX_ACCION(Guardar, "General", "Guardar", "", ""),
    VEX_ACCION(GuardarComo, "General", "Guardar como", "", ""),
    VEX_ACCION(NavCtrlPgDown, "Navigation", "Siguiente pestaña", "", nullptr),
    VEX_ACCION(NavCtrlPgUp, "Navigation", "Pestaña anterior", "", nullptr),
    VEX_ACCION(NavAbajo, "Navigation", "Abajo", "", nullptr),
    VEX_ACCION(NavArriba, "Navigation", "Arriba", "", nullptr),
    VEX_ACCION(NavIzquierda, "Navigation", "Izquierda", "", nullptr),
    VEX_ACCION(NavDerecha, "Navigation", "Derecha", "", nullptr),
    VEX_ACCION(NavIntro, "Navigation", "Intro", "", ""),
    VEX_ACCION(GridBuscar, "GridEdit", "Buscar", "", "Buscar en la rejilla"),
    VEX_ACCION(GridFiltrarRapido, "GridEdit", "Filtro rápido", "", nullptr),
    VEX_ACCION(GridColumnas, "GridEdit", "Reordenar columnas", "", "Reordenar y ocultar columnas"),
};

#undef VEX_ACCION

} // namespace

void TDMPrincipal::CrearAcciones() {
    for (const TAccionDef& def : kAcciones) {
        auto* action = new TAction(this);
        // Stores the new action in the member that the row names; for the first row this is
        // DBInsertar.
        this->*def.Member = action;
        action->SetName(QString::fromLatin1(def.Name));
        action->Category = QString::fromUtf8(def.Category);
        action->Caption = QString::fromUtf8(def.Caption);
        // DBFiltrar has a null hint and shows "Filtrar"; DBInsertar has an empty one and shows
        // nothing. The caption must be set before this line. Captions and hints are read as UTF-8
        // because some carry accents, while the names are plain identifiers.
        action->Hint = def.Hint ? QString::fromUtf8(def.Hint) : action->Caption;
        if (*def.ShortCut)
            action->ShortCut = TextToShortCut(QString::fromLatin1(def.ShortCut));
        // The handler is copied into the closure, so the call does not depend on the loop
        // variable. The sender is passed on unchanged, which lets a handler see the control or
        // menu item that asked.
        action->OnExecute = [this, handler = def.Handler](QObject* sender) {
            (this->*handler)(sender);
        };
        // Joins the list last, when name, texts, short-cut and handler are already in place.
        action->SetActionList(VexActions);
    }
}
