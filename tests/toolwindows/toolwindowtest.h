#pragma once

#include "platform/forms/TMenus.h"
#include "platform/forms/TScreen.h"
#include "shell/unitdlgmensajes.h"
#include "shell/unitdlgselventana.h"
#include "shell/unitdm.h"
#include "shell/unitformprincipal.h"
#include "tests/support/shell/startup.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <QPointer>

#include <gtest/gtest.h>

// The shell's windows registered, the start-up object and a main window bound to a company
// module without a database, shown and active; every window goes at the end.
class ToolWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The messages window of the screen's list, null when there is none.
    static TDlgMensajes* Mensajes();

    TestStartUp startUp;
    CaughtErrors caught;
    TDM modulo;
    QPointer<TFormPrincipal> ventana;
};
