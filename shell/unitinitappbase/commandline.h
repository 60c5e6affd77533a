#pragma once

#include "base/trace.h"

#include <QString>
#include <QStringList>

#include <functional>

// What the start-up object takes from the program's arguments (those after the program).
struct TLineaComando {
    TTraceLevel NivelTraceInicial = tlNone; // tlAll after "-t" or "-d"
    bool LlamadoPorActualizacion = false;   // "-x"
    bool GuardarPatron = false;             // "-o"
    QString IniFileNameIni;                 // an argument ending in ".xml" (any case)
    QString ClaveInstalacion;               // the argument after "-c"
    QString VXKFileName;                    // the last argument, when an existing file
    QStringList OtrosParametros;            // everything else
};

// Reads the arguments; Existe tells whether a name is an existing file. Arguments are
// compared exactly and a later one overrides an earlier one of the same kind. "-c" as the
// last argument raises Exception.
TLineaComando LeerLineaComando(const QStringList& Argumentos,
                               const std::function<bool(const QString&)>& Existe);
