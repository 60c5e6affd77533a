#include "base/vexutilsbase/files.h"
#include "data/vexdb.h"
#include "einvoice/unitformprincipalkuz.h"
#include "platform/forms/TMenus.h"
#include "tests/einvoice/demoprogram.h"

namespace {

const QString kEmpresa = QStringLiteral("Cañas y Tapas de Málaga, S.L.");

TMenuItem* PorCaption(TMenuItemList* menu, const QString& caption) {
    for (TMenuItem* item : menu->ItemList())
        if (item->Caption() == caption)
            return item;
    return nullptr;
}

TEST_F(KuzDemo, TheCompanyModuleHoldsTheDemoAccessDataAndTheAboutBoxShows) {
    bool ran = false;
    const int rc = Run([&](TFormPrincipal* ventana) {
        ran = true;
        EXPECT_NE(qobject_cast<TFormPrincipalKuz*>(ventana), nullptr);
        EXPECT_EQ(ventana->objectName(), "FormPrincipalKuz");
        ventana->PonerTitulo();
        EXPECT_EQ(ventana->Caption(), "VexorKuz - " + kEmpresa);
        ASSERT_NE(ventana->DMPrincipal, nullptr);
        ASSERT_EQ(ventana->DMPrincipal->ListaDM->Count(), 1);
        auto* dm = qobject_cast<TDMKuz*>(ventana->DMPrincipal->ListaDM->Objects(0));
        ASSERT_NE(dm, nullptr);
        EXPECT_EQ(dm->CodAplicacion, "KUZ");
        EXPECT_EQ(dm->CodDatosAcceso, "DEMO");
        EXPECT_TRUE(dm->EsPrueba);
        EXPECT_EQ(dm->CtoUsuario, "demo");
        EXPECT_EQ(dm->CtoTenantId, "demo-tenant");
        EXPECT_EQ(dm->Simulacion, 1);

        TMenuItem* acerca = PorCaption(ventana->Formularios, QStringLiteral("Acerca de VexorKuz"));
        ASSERT_NE(acerca, nullptr);
        acerca->Click();
        ASSERT_EQ(messages_.size(), 1) << errors_.join(' ').toStdString();
        EXPECT_EQ(messages_[0], "VexorKuz versión " + ProgramVersion() +
                                    "\r\n\r\nBase de datos Firebird (" + dm->VexDB->DBFullName() +
                                    ") versión " + dm->VexDB->DBVersion() +
                                    "\r\n(VexorControl NO está funcionando)");

        // The check of the issue answer's reading shows nothing and raises nothing.
        auto* kuz = qobject_cast<TFormPrincipalKuz*>(ventana);
        ASSERT_NE(kuz, nullptr);
        EXPECT_TRUE(kuz->Prueba->Visible());
        kuz->Prueba->Click();
        EXPECT_EQ(messages_.size(), 1);
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(errors_, QStringList());
    EXPECT_EQ(caught_.Errors(), QStringList());
}

} // namespace
