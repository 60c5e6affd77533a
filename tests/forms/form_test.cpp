/*
 * Checks TForm on real windows together with the screen object that lists the forms: focus
 * reports, closing, modal runs, activation order and window flags. The tests act on a form through
 * its own methods and through Qt's events and expect both ways to end in the same state. Where a
 * check depends on focus or activation, ShowActive comes first and the test stops there if it
 * fails.
 */
#include "platform/forms/TForm.h"
#include "platform/forms/TScreen.h"
#include "tests/support/widgets/widgettest.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Records which control the form names as active while it loses the focus.
class WatchedEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QWidget* activeDuringFocusOut = nullptr;

protected:
    // The form is asked before the base handler runs, so the record holds what it answers in the
    // middle of the focus change. The cast is unchecked: this edit may only live in a window that
    // is a TForm.
    void focusOutEvent(QFocusEvent* event) override {
        activeDuringFocusOut = static_cast<TForm*>(window())->ActiveControl();
        QLineEdit::focusOutEvent(event);
    }
};

TEST(Form, ActiveControlNamesTheReceiverWhileTheOldControlLosesTheFocus) {
    TForm form;
    auto* first = new WatchedEdit(&form);
    auto* second = new QLineEdit(&form);
    form.SetActiveControl(first);
    EXPECT_EQ(form.ActiveControl(), first); // set before the form shows
    ASSERT_TRUE(ShowActive(&form));
    ASSERT_EQ(QApplication::focusWidget(), first);

    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_EQ(first->activeDuringFocusOut, second);
    first->setFocus();
    // Cleared because the Tab step already left second here; without this the next expectation
    // would pass even if SetActiveControl caused no focus change.
    first->activeDuringFocusOut = nullptr;
    form.SetActiveControl(second);
    EXPECT_EQ(first->activeDuringFocusOut, second);
    EXPECT_EQ(Screen()->ActiveControl(), second);
}

TEST(Form, CloseAsksTheQueryThenHidesOrFrees) {
    // The count is compared relative to this start, so forms already listed by the screen do not
    // matter.
    const int before = Screen()->FormCount();
    // QPointer turns null when the form is destroyed, which is how the end of the test sees that
    // caFree really freed it.
    QPointer<TForm> form = new TForm;
    bool allow = false;
    form->OnCloseQuery = [&](QObject*, bool& canClose) { canClose = allow; };
    form->show();
    EXPECT_EQ(Screen()->FormCount(), before + 1);

    form->Close();
    EXPECT_TRUE(form->isVisible());
    // The handler captured allow by reference, so flipping it changes the next answer without
    // installing a new query.
    allow = true;
    form->Close();
    EXPECT_TRUE(form->isHidden());

    form->show();
    form->OnClose = [](QObject*, TCloseAction& action) { action = caFree; };
    form->close(); // the window system's close takes the same road
    // Deferred deletes wait for an event loop, and none runs in this test, so they are delivered
    // by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(Screen()->FormCount(), before);
}

TEST(Form, ShowModalRunsUntilAModalResultTheCloseQueryAccepts) {
    TForm form;
    int queries = 0;
    // The first call compares 1 > 1 and refuses, the second 2 > 1 and accepts.
    form.OnCloseQuery = [&](QObject*, bool& canClose) { canClose = ++queries > 1; };
    bool modalInside = false;
    // Queued before ShowModal blocks, so the body runs inside the modal loop.
    QTimer::singleShot(0, &form, [&] {
        modalInside = form.ShownModally() && form.isModal();
        form.SetModalResult(mrOk); // refused by the first query: the loop goes on
        // A second timer lets the loop take another turn, in which the refused mrOk has been put
        // back to mrNone.
        QTimer::singleShot(0, &form, [&] {
            EXPECT_EQ(form.ModalResult(), mrNone);
            form.SetModalResult(mrYes);
        });
    });
    EXPECT_EQ(form.ShowModal(), mrYes);
    EXPECT_TRUE(modalInside);
    EXPECT_EQ(queries, 2);
    EXPECT_FALSE(form.ShownModally());
    EXPECT_TRUE(form.isHidden());

    // The query is still installed, but queries already stands at 2, so a further call accepts.
    QTimer::singleShot(0, &form, [&] { form.Close(); }); // Close while modal cancels
    EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST(Form, ScreenListsFormsMostRecentlyActivatedFirst) {
    TForm a;
    TForm b;
    a.setObjectName(QStringLiteral("A"));
    ASSERT_TRUE(ShowActive(&a));
    ASSERT_TRUE(ShowActive(&b));
    EXPECT_EQ(Screen()->Forms().first(), &b);
    EXPECT_EQ(Screen()->Forms().at(1), &a);
    // A is second in the list at this point, so finding it first afterwards shows that activation
    // reorders the list.
    ASSERT_TRUE(ShowActive(&a));
    EXPECT_EQ(Screen()->Forms().first(), &a);
    EXPECT_EQ(Screen()->ActiveForm(), &a);
}

TEST(Form, StyleCaptionAndBorder) {
    TForm form;
    form.SetCaption(QStringLiteral("Documentos"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Documentos"));
    EXPECT_FALSE(form.IsMDIChild());
    form.SetFormStyle(fsMDIChild);
    EXPECT_TRUE(form.IsMDIChild());
    form.SetBorderStyle(bsNone);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
}

} // namespace
