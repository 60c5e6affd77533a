/*
 * Supports tests that drive a TFormCabLinDet window. One helper runs the event loop until the
 * form's level timers are idle, another compares each data control of the active page with the
 * part its ancestors leave visible, and the last prepares the click that answers a message box.
 */
#include "tests/support/shell/cablindet.h"

#include "base/properties.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "platform/forms/TPageControl.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitformcablindet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QTimer>

void SettleLevels(TFormCabLinDet* form) {
    const auto waiting = [form] {
        // A level without a timer counts as idle.
        for (int level = 0; level < 3; ++level)
            if (QTimer* timer = form->TimerNivel(level); timer && timer->isActive())
                return true;
        return false;
    };
    // A timeout records a fatal failure but returns only from this function, so the caller goes
    // on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !waiting(); }, 5000));
}

namespace {

// The part of the widget that its ancestors leave on the window, in its own coordinates.
QRect ShownPart(const QWidget* widget) {
    if (!widget->isVisible())
        return {};
    QRect part = widget->rect();
    QPoint offset;
    for (const QWidget* w = widget; !w->isWindow(); w = w->parentWidget()) {
        offset += w->pos();
        // Moving the parent's rectangle by -offset puts it in the widget's coordinates. A widget
        // 80 wide at x 60 in a parent 100 wide keeps 40.
        part &= w->parentWidget()->rect().translated(-offset);
    }
    return part;
}

} // namespace

QStringList HeaderFieldsCut(TFormCabLinDet* form) {
    QWidget* page = form->PCCab->ActivePage();
    if (!page)
        return {QStringLiteral("no page")};
    QStringList cut;
    bool any = false;
    for (QWidget* control : page->findChildren<QWidget*>()) {
        if (!IsPublishedProp(control, QStringLiteral("DataSource")))
            continue;
        any = true;
        const QSize shown = ShownPart(control).size();
        if (shown != control->size())
            cut << QStringLiteral("%1 %2x%3 of %4x%5")
                       .arg(control->objectName().isEmpty()
                                ? control->property("DataField").toString()
                                : control->objectName())
                       .arg(shown.width())
                       .arg(shown.height())
                       .arg(control->width())
                       .arg(control->height());
    }
    // Keeps an empty list from passing for success when nothing was checked.
    if (!any)
        cut << QStringLiteral("no data control");
    return cut;
}

ModalWatch AnswerBox(bool yes, QString& asked) {
    // The text is written when the box appears, so asked must outlive the watch.
    return WhenModal<TDlgMsg>([yes, &asked](TDlgMsg* box) {
        asked = box->LblMsg->text();
        QTest::mouseClick(yes ? box->BtnAceptar : box->BtnCancelar, Qt::LeftButton);
    });
}
