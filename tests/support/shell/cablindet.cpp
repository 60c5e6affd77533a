#include "tests/support/shell/cablindet.h"

#include "controls/vexbuttons/TVexBitBtn.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitformcablindet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>

void SettleLevels(TFormCabLinDet* form) {
    const auto waiting = [form] {
        for (int level = 0; level < 3; ++level)
            if (QTimer* timer = form->TimerNivel(level); timer && timer->isActive())
                return true;
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !waiting(); }, 5000));
}

ModalWatch AnswerBox(bool yes, QString& asked) {
    return WhenModal<TDlgMsg>([yes, &asked](TDlgMsg* box) {
        asked = box->LblMsg->text();
        QTest::mouseClick(yes ? box->BtnAceptar : box->BtnCancelar, Qt::LeftButton);
    });
}
