#pragma once

#include <functional>

class QWidget;
class TDataSet;
class TVexAppOpt;
class TVexDBGrid;

// What the action handlers share about their context.

// The program's options; raises when they are not loaded.
TVexAppOpt* Opciones();

// The control as a framework grid; null for anything else.
TVexDBGrid* ComoRejilla(QWidget* control);
// A framework grid the user may not add rows to: read-only or without insertion.
bool RejillaSinInsercion(QWidget* control);
// A framework grid that is read-only.
bool RejillaSoloLectura(QWidget* control);

// Walks every record from the first with the dataset's controls disabled and comes back to
// the record it was on. A framework dataset commits (retaining) once at the end instead of
// after every row. A failing return to the record is ignored.
void RecorrerDataSet(TDataSet* dataSet, const std::function<void()>& porRegistro);
// The same around a routine that walks the dataset itself.
void ConRecorrido(TDataSet* dataSet, const std::function<void()>& recorrido);
// Posts the record being edited or inserted (an untouched insert is dropped), and commits
// as a scroll would, before an action reopens or re-sorts the dataset: the reopen would
// throw the change away. A failed post raises, so the action stops before it does anything.
void GrabarCambioPendiente(TDataSet* dataSet);
