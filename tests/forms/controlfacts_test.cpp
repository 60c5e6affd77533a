/*
 * Checks the functions that answer questions about a tree of controls: owner, parent, children,
 * visibility, focus, tab order and client area. Their answers differ from Qt's where helper
 * widgets lie between controls or the window is not shown yet. Each test builds a small form,
 * whose destruction frees the controls created under it. ShowActive is called where real key
 * presses or a finished layout are needed; the other tests work on a form that was never shown.
 */
#include "platform/forms/TForm.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TScrollBox.h"
#include "platform/forms/controlfacts.h"
#include "tests/support/widgets/widgettest.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Returns the widget it names, so that creating, naming and using it as a parent fit in one
// expression.
template <class W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QStringList Names(const QList<QObject*>& objects) {
    QStringList names;
    for (const QObject* o : objects)
        names.append(o->objectName());
    return names;
}

TEST(ControlFacts, OwnerAndOwnedComponentsSeeThroughPanelsPagesAndScrollBoxes) {
    TForm form;
    auto* outer = Named(new TPanel(&form), "Outer");
    new QVBoxLayout(outer); // a layout is no component
    auto* inner = Named(new TPanel(outer), "Inner");
    auto* edit = Named(new QLineEdit(inner), "Edit");
    auto* pages = Named(new TPageControl(&form), "Pages");
    auto* first = Named(new TTabSheet(pages), "First");
    auto* second = Named(new TTabSheet(pages), "Second");
    auto* onPage = Named(new QLineEdit(second), "OnPage");
    auto* box = Named(new TScrollBox(&form), "Box");
    // The parent in Qt is the box's content widget, yet ParentControl has to answer with the box
    // itself.
    auto* inBox = Named(new QLineEdit(box->Content()), "InBox");
    auto* source = Named(new QObject(&form), "Source");
    auto* nested = Named(new TForm(&form), "Nested");
    auto* nestedEdit = Named(new QLineEdit(nested), "NestedEdit");

    // Each control is followed by what it contains, in order of creation. The nested form is
    // listed but its edit is not, because a form owns its own contents.
    EXPECT_EQ(Names(OwnedComponents(&form)),
              QStringList({"Outer", "Inner", "Edit", "Pages", "First", "Second", "OnPage", "Box",
                           "InBox", "Source", "Nested"}));
    for (QObject* owned : {static_cast<QObject*>(edit), static_cast<QObject*>(onPage),
                           static_cast<QObject*>(inBox), source, static_cast<QObject*>(nested)})
        EXPECT_EQ(ComponentOwner(owned), &form) << owned->objectName().toStdString();
    EXPECT_EQ(ComponentOwner(nestedEdit), nested);
    EXPECT_EQ(ComponentOwner(&form), nullptr);

    EXPECT_EQ(ParentControl(edit), inner);
    EXPECT_EQ(ParentControl(second), pages);
    EXPECT_EQ(ParentControl(onPage), second);
    EXPECT_EQ(ParentControl(inBox), box);
    EXPECT_EQ(ChildControls(pages), QList<QWidget*>({first, second}));
    EXPECT_EQ(ChildControls(box), QList<QWidget*>({inBox}));
    EXPECT_EQ(ClientWidget(box), box->Content());

    // The search ignores case.
    EXPECT_EQ(FindOwnedComponent(&form, QStringLiteral("onpage")), onPage);
    // The last argument limits the class: Source exists but is no widget, so the result is null.
    EXPECT_EQ(FindOwnedComponent(&form, QStringLiteral("Source"), &QWidget::staticMetaObject),
              nullptr);
    EXPECT_EQ(FindOwnedComponent(&form, QStringLiteral("NestedEdit")), nullptr);
    // InBox is taken, so it gets a 1. Grid is free, but with true as the last argument it is
    // numbered all the same, from 0.
    EXPECT_EQ(UniqueOwnedName(&form, QStringLiteral("InBox"), false), QStringLiteral("InBox1"));
    EXPECT_EQ(UniqueOwnedName(&form, QStringLiteral("Grid"), true), QStringLiteral("Grid0"));
}

// The widget walk finds what findChildren finds, in its order: in panels, pages, a scroll
// box, a nested form and inside other widgets (a spin box's line edit), and passes over what
// is no widget.
TEST(ControlFacts, DescendantWidgetsAsFindChildren) {
    TForm form;
    auto* outer = Named(new TPanel(&form), "Outer");
    Named(new QLineEdit(outer), "InOuter");
    Named(new QLineEdit(Named(new TPanel(outer), "Inner")), "InInner");
    auto* pages = Named(new TPageControl(&form), "Pages");
    Named(new QLineEdit(Named(new TTabSheet(pages), "Page")), "OnPage");
    Named(new QLineEdit(Named(new TScrollBox(&form), "Box")->Content()), "InBox");
    auto* source = Named(new QObject(&form), "Source");
    // A child of a plain object: the walk has to pass over both without stopping.
    Named(new QObject(source), "Field");
    Named(new QLineEdit(Named(new TForm(&form), "Nested")), "NestedEdit");
    Named(new QSpinBox(&form), "Spin");
    Named(new QLineEdit(&form), "Last");

    const QList<QLineEdit*> expected = form.findChildren<QLineEdit*>();
    // Lists compare element by element, so the order is checked as well as the contents.
    EXPECT_EQ(DescendantWidgets<QLineEdit>(&form), expected);
    // InOuter, InInner, OnPage, InBox, NestedEdit and Last make six; the seventh is created by the
    // spin box.
    EXPECT_EQ(expected.size(), 7); // the spin box's own among them
    // Inner alone is counted: the starting widget is not its own descendant.
    EXPECT_EQ(DescendantWidgets<TPanel>(outer).size(), 1);
}

TEST(ControlFacts, VisibleAndCanFocusOnAFormNotYetShown) {
    TForm form;
    auto* pages = new TPageControl(&form);
    auto* first = new TTabSheet(pages);
    auto* second = new TTabSheet(pages);
    auto* onFirst = new QLineEdit(first);
    auto* onSecond = new QLineEdit(second);
    auto* panel = new TPanel(&form);
    auto* inDisabled = new QLineEdit(panel);
    // Disabling the panel also disables the edit inside it, which stays visible but cannot take
    // the focus.
    panel->setEnabled(false);
    auto* hidden = new QLineEdit(&form);
    hidden->hide();

    EXPECT_FALSE(onFirst->isVisible()); // what Qt says before the form shows
    EXPECT_TRUE(ControlVisible(onFirst));
    EXPECT_TRUE(CanFocus(onFirst));
    EXPECT_TRUE(ControlVisible(first));
    EXPECT_FALSE(ControlVisible(second)); // not the current page
    // ControlVisible looks at the control's own state, so an edit on a page that is not current
    // still counts as visible. CanFocus also takes its parents into account and refuses it.
    EXPECT_TRUE(ControlVisible(onSecond));
    EXPECT_FALSE(CanFocus(onSecond));
    EXPECT_TRUE(ControlVisible(inDisabled));
    EXPECT_FALSE(CanFocus(inDisabled));
    EXPECT_FALSE(ControlVisible(hidden));
    EXPECT_FALSE(CanFocus(hidden));
    EXPECT_FALSE(ControlVisible(&form));

    // Changing the page swaps the answers, still without showing the form.
    pages->SetActivePage(second);
    EXPECT_TRUE(CanFocus(onSecond));
    EXPECT_FALSE(ControlVisible(first));
}

TEST(ControlFacts, WindowedAndGraphicControls) {
    TForm form;
    // The TGraphicControl base is what marks this widget as not windowed; otherwise it is a plain
    // QWidget.
    struct Image : QWidget, TGraphicControl {
        using QWidget::QWidget;
    };
    EXPECT_TRUE(IsWinControl(new QLineEdit(&form)));
    EXPECT_TRUE(IsWinControl(new TPanel(&form)));
    EXPECT_FALSE(IsWinControl(new QLabel(&form)));
    EXPECT_FALSE(IsWinControl(new Image(&form)));
    EXPECT_FALSE(IsWinControl(new QObject(&form)));
    EXPECT_FALSE(IsWinControl(nullptr));
}

TEST(ControlFacts, TabOrderFollowsTheFocusChainAndItsSetterMovesTheTabKey) {
    TForm form;
    auto* panel = new TPanel(&form);
    auto* a = Named(new QLineEdit(panel), "A");
    // Placed between A and B to show that a label takes no number: it answers -1, and B still
    // follows A with 1.
    auto* label = new QLabel(panel);
    auto* b = Named(new QLineEdit(panel), "B");
    auto* c = Named(new QLineEdit(panel), "C");
    auto* after = new TPanel(&form);

    EXPECT_EQ(TabOrder(a), 0);
    EXPECT_EQ(TabOrder(b), 1);
    EXPECT_EQ(TabOrder(c), 2);
    EXPECT_EQ(TabOrder(label), -1);
    EXPECT_EQ(TabOrder(&form), -1);
    // Numbers count within one parent, so the panel starts again from 0 among the form's children.
    EXPECT_EQ(TabOrder(panel), 0);
    EXPECT_EQ(TabOrder(after), 1);

    // Moves C to the front and shifts the others: A, B, C with 0, 1, 2 become C, A, B.
    SetTabOrder(c, 0);
    EXPECT_EQ(TabOrder(c), 0);
    EXPECT_EQ(TabOrder(a), 1);
    EXPECT_EQ(TabOrder(b), 2);
    SetTabOrder(after, 0); // panels take no focus, yet they are ordered too
    EXPECT_EQ(TabOrder(after), 0);
    EXPECT_EQ(TabOrder(panel), 1);
    // Ordering a panel must not make it able to take the focus.
    EXPECT_EQ(after->focusPolicy(), Qt::NoFocus);

    // Tab moves the focus in an active window, so the form is shown before the new order is tried
    // with real keys.
    ASSERT_TRUE(ShowActive(&form));
    c->setFocus();
    QTest::keyClick(c, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), a);
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), b);

    SetTabStop(a, false);
    EXPECT_FALSE(TabStop(a));
    EXPECT_TRUE(a->focusPolicy() & Qt::ClickFocus); // still takes a click
}

TEST(ControlFacts, ClientAreaOfPanelsAndScrollBoxes) {
    TForm form;
    form.resize(300, 200);
    auto* panel = new TPanel(&form);
    panel->setGeometry(10, 20, 100, 50);
    // The panel's edge is one pixel wide: the client area starts at (1, 1), and 100 by 50 leaves
    // 98 by 48.
    EXPECT_EQ(ClientOffset(panel), QPoint(1, 1));
    EXPECT_EQ(ClientSize(panel), QSize(98, 48));
    auto* box = new TScrollBox(&form);
    box->setGeometry(0, 100, 120, 80);
    // Shown first, so that the scroll box has laid out its viewport before the two are compared.
    ASSERT_TRUE(ShowActive(&form));
    EXPECT_EQ(ClientOffset(box), box->viewport()->pos());
    EXPECT_EQ(ClientSize(box), box->viewport()->size());
    // The panel's position (10, 20) plus its edge of 1 gives (11, 21) in the form, which is then
    // mapped to the screen.
    EXPECT_EQ(ClientOrigin(panel), form.mapToGlobal(QPoint(11, 21)));
}

} // namespace
