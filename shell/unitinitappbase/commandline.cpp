/*
 * Turns the argument list into a TLineaComando in a single pass from left to right. Plain switches
 * are tried first, then option files, the installation key and the trailing file name; what
 * matches none of these is kept in OtrosParametros.
 */
#include "shell/unitinitappbase/commandline.h"

#include "base/asciicase.h"
#include "base/exception.h"

namespace {

// A switch without value; false when the argument is none of them.
bool LeerInterruptor(const QString& arg, TLineaComando& result) {
    if (arg == QLatin1String("-t") || arg == QLatin1String("-d"))
        result.NivelTraceInicial = tlAll;
    else if (arg == QLatin1String("-x"))
        result.LlamadoPorActualizacion = true;
    else if (arg == QLatin1String("-o"))
        result.GuardarPatron = true;
    else if (arg != QLatin1String("-h")) // recognised, without effect
        return false;
    return true;
}

} // namespace

TLineaComando LeerLineaComando(const QStringList& Argumentos,
                               const std::function<bool(const QString&)>& Existe) {
    TLineaComando result;
    for (qsizetype i = 0; i < Argumentos.size(); ++i) {
        const QString& arg = Argumentos[i];
        const bool last = i == Argumentos.size() - 1;
        if (LeerInterruptor(arg, result))
            continue;
        if (LowerCaseAscii(arg).endsWith(QLatin1String(".xml"))) {
            result.IniFileNameIni = arg;
        } else if (arg == QLatin1String("-c")) {
            // The key must follow, since the next step reads one argument ahead.
            if (last)
                throw Exception(QStringLiteral("Parametro \"-c\" sin clave de instalación"));
            // Moving the index on keeps the key from being examined as an argument itself: "-c
            // a.xml" sets the key to a.xml and leaves IniFileNameIni alone.
            result.ClaveInstalacion = Argumentos[++i];
        } else if (last && !arg.startsWith(QLatin1Char('-')) && Existe(arg)) {
            // Position matters: in "datos.vxk -o" the name is not last, so it goes to
            // OtrosParametros.
            result.VXKFileName = arg;
        } else {
            result.OtrosParametros.append(arg);
        }
    }
    return result;
}
