#include "scenes.h"
#include "shell/unitdlgmsg.h"

// The exception dialog of the application module with a foreign-key violation as the
// connection object translates it.
QList<Scene> DataModuleScenes() {
    return {
        {QStringLiteral("mostrarexcepcion_fk"),
         [] { return CrearDlgMsg(QStringLiteral("No existe el código en la tabla 'Países'"), 2); }},
    };
}
