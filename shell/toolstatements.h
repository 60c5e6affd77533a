#pragma once

#include <QString>
#include <QStringList>

class TIBDataSet;

// The statements of a tool window's dataset over one table (alias A): its select, and the
// insert, modify, delete and refresh statements made from its column lists.
struct TTablaEditable {
    QString tabla;
    QStringList columnas; // empty: every column ("*")
    QString resto;        // what follows "From tabla A" in the select: joins, condition, order
    QStringList insertar; // empty: no insert statement
    QStringList modificar;
    QStringList clave; // the modify statement finds the row by the old values
};

// Also makes the key fields the modify statement does not write read-only on stored rows
// (editable on a row being inserted).
void AsignarSentencias(TIBDataSet* dataSet, const TTablaEditable& tabla);
