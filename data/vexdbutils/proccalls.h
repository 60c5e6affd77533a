#pragma once

#include <QString>
#include <QVariant>

class TIBTransaction;

// Stored procedures and generators reached without a dataset. Both start the transaction
// when it is inactive and then end it themselves: committed after success, rolled back
// after a failure, whose error goes on. A transaction active on entry is left active.

// Executes the procedure with the values by position: a QVariantList gives one input per
// element, Unassigned and Null give none, any other value is one input. Trailing inputs
// beyond the values take their declared defaults; any other difference in count raises
// "Número de parámetros de entrada está mal". Gives the outputs as a QVariantList (Null for
// a NULL output, a blob as its text), or Unassigned when the procedure has none. A
// transaction active on entry is committed with retain after success when commitRetaining
// asks for it, and left as it was after a failure.
QVariant ExecuteProcedure(TIBTransaction* tr, const QString& name, const QVariant& values,
                          bool commitRetaining);

// Draws the next value of the generator; raises "No se puede leer la secuencia <name>."
// when the server gives no row.
qint64 NextGeneratorValue(TIBTransaction* tr, const QString& generator);
