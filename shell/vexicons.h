#pragma once

class TImageList;

// The framework's icons, in the order the list holds them.
enum TVexIcon {
    viAceptar,
    viCancelar,
    viNuevo,
    viBorrar,
    viBuscar,
    viGrabar,
    viAnterior,
    viSiguiente,
    viOjear,
    viFicha,
    viFiltrar,
    viMostrarTodo,
    viOrdenarAsc,
    viOrdenarDesc,
    viPreliminar,
    viImprimir,
    viLista,
    viCount
};

// Fills the list with the framework's icons, compiled into the program.
void LoadVexIcons(TImageList* list);
