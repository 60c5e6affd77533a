/*
 * Gives the tests an active main window and afterwards frees the windows, failing a test in which
 * an error was caught.
 */
#include "tests/toolwindows/toolwindowtest.h"

void ToolWindowTest::SetUp() {
    RegisterShellForms();
    ventana = CreateForm<TFormPrincipal>(nullptr);
    Application()->SetMainForm(ventana);
    ventana->SetDataModule(&modulo);
    ASSERT_TRUE(ShowActive(ventana));
}

void ToolWindowTest::TearDown() {
    FreeFormsBut(ventana);
    Application()->SetMainForm(nullptr);
    // ventana is a QPointer, so it becomes null here.
    delete ventana.data();
    EXPECT_EQ(caught.Errors(), QStringList());
}

TDlgMensajes* ToolWindowTest::Mensajes() {
    for (TForm* form : Screen()->Forms())
        if (auto* mensajes = qobject_cast<TDlgMensajes*>(form))
            return mensajes;
    return nullptr;
}
