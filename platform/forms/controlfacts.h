#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;
class TForm;

// The facts about controls that the window routines read, in one place so that none of
// them guesses again. Terms:
//  - control: a widget that is not one of Qt's own inner parts (those are named "qt_...":
//    a tab widget's tab bar and page stack, a scroll area's viewport and bars ...);
//  - parent: the nearest control above (a tab page's parent is its page control; a child
//    of a scroll box's content is the scroll box's);
//  - owner: for a widget the nearest TForm above it, for anything else its QObject parent.

// Marks the controls that draw on their parent and never take the focus (speed buttons,
// images). Labels count as such without the mark.
class TGraphicControl {
public:
    virtual ~TGraphicControl() = default;
};

QObject* ComponentOwner(const QObject* component);
// The nearest form above the widget, itself excluded; null when there is none.
TForm* ParentForm(const QWidget* widget);
// The components an owner holds, depth first in creation order: every control below it
// (nested forms count but not what they hold) and the non-visual objects that are its own
// children (layouts excepted). The names that look-ups and free names consider.
QList<QObject*> OwnedComponents(const QObject* owner);
// The owned component with that name (ASCII case ignored), of the class when one is given.
QObject* FindOwnedComponent(const QObject* owner, const QString& name,
                            const QMetaObject* classFilter = nullptr);
// The first of base, base1, base2 ... (alwaysNumber: base0, base1 ...) that no owned
// component bears.
QString UniqueOwnedName(const QObject* owner, const QString& base, bool alwaysNumber);

// The widgets of class T below root, in the order QObject::findChildren gives them. Only
// widgets are searched: a widget's parent is always a widget, so what a form holds besides
// them (datasets and their fields, data sources, menu items: most of its objects) is passed
// over with all it holds.
void CollectDescendantWidgets(const QObject* parent, const QMetaObject& type, QList<QObject*>& out);
template <class T> QList<T*> DescendantWidgets(const QWidget* root) {
    QList<QObject*> found;
    CollectDescendantWidgets(root, T::staticMetaObject, found);
    QList<T*> out;
    out.reserve(found.size());
    for (QObject* widget : found)
        out.append(static_cast<T*>(widget));
    return out;
}

QWidget* ParentControl(const QWidget* widget);
// The control a widget belongs to: itself, or for one of Qt's inner parts (a tab widget's
// tab bar, a spin box's line edit) the control around it.
QWidget* OwningControl(QWidget* widget);
// The child controls in child order; a page control's are its pages in page order.
QList<QWidget*> ChildControls(const QWidget* container);
// Where new children of a container go: a scroll box's content, else the container.
QWidget* ClientWidget(QWidget* container);

// The widget's own Visible flag (!isHidden()), never isVisible(): what sits on a form that
// is not shown yet is still Visible. Pages that are not current are hidden.
bool ControlVisible(const QWidget* widget);
// Visible and enabled up to its form (or window): it can take the focus once that shows.
bool CanFocus(const QWidget* widget);
// A windowed control: a widget that is not a label or a marked graphic control.
bool IsWinControl(const QObject* object);
// A control that scrolls its children (a scroll box), as opposed to a form.
bool IsScrollingControl(const QWidget* widget);

// Tab stop: whether Tab may focus the widget (its focus policy).
bool TabStop(const QWidget* widget);
void SetTabStop(QWidget* widget, bool tabStop);
// The position among the parent's windowed children along the window's focus chain
// (creation order unless changed); -1 without a parent or for a graphic control.
int TabOrder(const QWidget* widget);
// Moves the widget to that position among its siblings (clamped) in the focus chain.
void SetTabOrder(QWidget* widget, int tabOrder);

// The client area: its offset from the widget's own origin, its size, and the screen
// position of its origin. A scroll area's client area is its viewport.
QPoint ClientOffset(const QWidget* widget);
QSize ClientSize(const QWidget* widget);
QPoint ClientOrigin(const QWidget* widget);
