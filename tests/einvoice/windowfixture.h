#pragma once

#include "controls/vexbuttons.h"
#include "data/vexdb.h"
#include "data/vexibdataset.h"
#include "einvoice/registereinvoiceforms.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitformcablindet.h"
#include "shell/unitvexformbase.h"
#include "tests/einvoice/fixture.h"
#include "tests/support/widgets/modal.h"

#include <QCoreApplication>

// The e-invoicing windows over the demo database with one company module, SYSDBA.
class KuzWindowTest : public KuzModuleTest {
protected:
    void SetUp() override {
        RegisterShellForms();
        RegisterEinvoiceForms();
        CrearPrincipal();
    }
    void TearDown() override {
        FreeForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(caught_.Errors(), QStringList());
    }
    // A window made and opened as the menus make it, bound to the company module.
    template <class T> T* Abrir(const QString& code = {}) {
        auto* form = new T(nullptr);
        form->DataModule = Modulo();
        form->DMPrincipal = principal_;
        FinishFormCreation(form);
        if (!code.isEmpty())
            form->SetCode(code);
        return form;
    }
    // The next message box answered yes or no; its text lands in asked.
    static ModalWatch Answer(bool yes, QString& asked) {
        return WhenModal<TDlgMsg>([yes, &asked](TDlgMsg* box) {
            asked = box->LblMsg->text();
            QTest::mouseClick(yes ? box->BtnAceptar : box->BtnCancelar, Qt::LeftButton);
        });
    }
};
