/*
 * Triggers three menu items of the main window and checks that each opens a visible form of the
 * expected class, bound to the same company module.
 */
#include "platform/forms/TMenus.h"
#include "shell/unitformconsultasql.h"
#include "shell/unitformdesigner.h"
#include "shell/unitformdicinterno.h"
#include "tests/toolwindows/tooldbtest.h"

namespace {

using Herramientas = ToolDbTest;

// Each Herramientas item of the framework's main window opens its tool on the company.
TEST_F(Herramientas, ItemsOpenTheTools) {
    const struct {
        TMenuItem* item;
        const char* clase;
    } cases[] = {{ventana->Consultas, "TFormConsultaSQL"},
                 {ventana->Diccionario, "TFormDicInterno"},
                 {ventana->Disenadorformularios, "TFormDesigner"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clase);
        c.item->trigger();
        // Null both when no form of the class is on screen and when it does not descend from
        // TFormCabLinDet, so one assertion covers both.
        auto* abierta = qobject_cast<TFormCabLinDet*>(Ultima(QLatin1String(c.clase)));
        ASSERT_TRUE(abierta);
        EXPECT_EQ(abierta->DataModule, modulo.get());
        EXPECT_TRUE(abierta->isVisible());
    }
    EXPECT_EQ(caught.Errors(), QStringList());
}

} // namespace
