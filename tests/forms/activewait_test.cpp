#include "tests/support/widgets/widgettest.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A window hidden while it had the focus and shown again counts as active only once it is
// again: the widgets' active window, its focus widget with the focus. Mended: the focus the
// window system kept from before the hide counted at once, and keys typed then went nowhere.
TEST(ActiveWait, AWindowShownAgainIsActiveWithItsFocusWidget) {
    QWidget window;
    new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    second->move(0, 40);
    window.resize(200, 100);
    ASSERT_TRUE(ShowActive(&window));
    second->setFocus();
    for (const bool byTheHelper : {true, false, true}) {
        SCOPED_TRACE(byTheHelper ? "ShowActive" : "show, then WaitActive");
        window.hide();
        if (byTheHelper) {
            ASSERT_TRUE(ShowActive(&window));
        } else {
            window.show();
            ASSERT_TRUE(WaitActive(second));
        }
        EXPECT_EQ(QApplication::activeWindow(), &window);
        EXPECT_EQ(QApplication::focusWidget(), second);
    }
}

} // namespace
