/*
 * Checks how LeerLineaComando sorts program arguments into the fields of a TLineaComando. The
 * function gets a callback that says whether a name is accepted as a file, and Leer supplies one
 * that knows two names, so no real files are needed.
 */
#include "base/trace.h"
#include "shell/unitinitappbase.h"
#include "tests/support/errors.h"

#include <gtest/gtest.h>

namespace {

TLineaComando Leer(const QStringList& args) {
    return LeerLineaComando(args, [](const QString& name) {
        return name == QLatin1String("x.vkx") || name == QLatin1String("x.txt");
    });
}

TEST(LineaComando, ArgumentsTable) {
    // Switches are case-sensitive, the .xml ending is not, and the last .xml or -c value wins. The
    // argument after -c is taken as the key even when it is x.vkx. A known file counts only in
    // last place: "x.vkx otro" leaves both among the other parameters.
    const struct {
        QStringList args;
        TTraceLevel nivel;
        bool x, o;
        QString ini, clave, vxk;
        QStringList otros;
    } cases[] = {
        {{}, tlNone, false, false, "", "", "", {}},
        {{"-t"}, tlAll, false, false, "", "", "", {}},
        {{"-d", "-x", "-o", "-h"}, tlAll, true, true, "", "", "", {}},
        {{"-T", "-D", "-help"}, tlNone, false, false, "", "", "", {"-T", "-D", "-help"}},
        {{"/a/cfg/Otro.XML", "b.xml"}, tlNone, false, false, "b.xml", "", "", {}},
        {{"-c", "EMP1", "-c", "EMP2"}, tlNone, false, false, "", "EMP2", "", {}},
        {{"-c", "x.vkx"}, tlNone, false, false, "", "x.vkx", "", {}},
        {{"otro", "x.vkx"}, tlNone, false, false, "", "", "x.vkx", {"otro"}},
        {{"x.txt"}, tlNone, false, false, "", "", "x.txt", {}},
        {{"x.vkx", "otro"}, tlNone, false, false, "", "", "", {"x.vkx", "otro"}},
        {{"falta.vkx"}, tlNone, false, false, "", "", "", {"falta.vkx"}},
    };
    for (const auto& c : cases) {
        const TLineaComando r = Leer(c.args);
        const std::string label = c.args.join(' ').toStdString();
        EXPECT_EQ(r.NivelTraceInicial, c.nivel) << label;
        EXPECT_EQ(r.LlamadoPorActualizacion, c.x) << label;
        EXPECT_EQ(r.GuardarPatron, c.o) << label;
        EXPECT_EQ(r.IniFileNameIni, c.ini) << label;
        EXPECT_EQ(r.ClaveInstalacion, c.clave) << label;
        EXPECT_EQ(r.VXKFileName, c.vxk) << label;
        EXPECT_EQ(r.OtrosParametros, c.otros) << label;
    }
}

TEST(LineaComando, KeySwitchAsLastArgumentIsAnError) {
    // With nothing after -c there is no key to take, so reading stops with an error.
    EXPECT_EQ(ErrorOf([] { Leer({"-t", "-c"}); }), "Parametro \"-c\" sin clave de instalación");
}

} // namespace
