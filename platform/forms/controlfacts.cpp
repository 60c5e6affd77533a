/*
 * Answers questions about a widget tree as if Qt's inner parts were not there, and edits the tab
 * order along Qt's focus chain. Two tests carry the tree part: one recognises an inner part by its
 * name, the other tells whether that part holds the container's children and so must be walked
 * through, not dropped. The downward walks and the climb to the parent control share these tests,
 * so they agree on which control contains which. The tab order routines build on those lists.
 * Nothing is cached: each call reads the tree again.
 */
#include "platform/forms/controlfacts.h"

#include "base/asciicase.h"
#include "base/vexutilsbase/system.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TScrollBox.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

bool IsInnerPart(const QWidget* widget) {
    return widget->objectName().startsWith(QLatin1String("qt_"));
}

// An inner part that holds the container's children: a tab widget's page stack, a scroll
// area's viewport and its content.
bool HoldsChildren(const QWidget* part) {
    const QWidget* parent = part->parentWidget();
    if (!parent)
        return false;
    if (qobject_cast<const QStackedWidget*>(part) && qobject_cast<const QTabWidget*>(parent))
        return true;
    // The viewport is a direct child of the scroll area; its other direct children, such as the
    // bars, end here with false.
    if (const auto* area = qobject_cast<const QScrollArea*>(parent))
        return area->viewport() == part;
    // The content widget sits one level deeper, inside the viewport, so the area is its
    // grandparent.
    const QWidget* grand = parent->parentWidget();
    const auto* area = grand ? qobject_cast<const QScrollArea*>(grand) : nullptr;
    return area && area->widget() == part;
}

void CollectChildControls(const QObject* parent, QList<QWidget*>& out) {
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow())
            continue;
        // An ordinary control is listed without looking inside it. An inner part is not listed,
        // but its children are when it holds the container's.
        if (!IsInnerPart(widget))
            out.append(widget);
        else if (HoldsChildren(widget))
            CollectChildControls(widget, out);
    }
}

// The children in creation order; a page stack's in page order, as Qt reorders it.
QObjectList ChildrenInOrder(const QObject* parent) {
    const auto* stack = qobject_cast<const QStackedWidget*>(parent);
    if (!stack || !qobject_cast<const QTabWidget*>(stack->parentWidget()))
        return parent->children();
    QObjectList pages;
    for (int i = 0; i < stack->count(); ++i)
        pages.append(stack->widget(i));
    return pages;
}

// owner stays the same through the recursion while parent moves down the tree.
void CollectOwned(const QObject* owner, const QObject* parent, QList<QObject*>& out) {
    for (QObject* child : ChildrenInOrder(parent)) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget) {
            // Non-visual objects count only directly under the owner; those inside a nested
            // control are passed over.
            if (parent == owner && !qobject_cast<QLayout*>(child))
                out.append(child);
            continue;
        }
        const bool form = qobject_cast<TForm*>(widget) != nullptr;
        // Separate windows such as popup menus are left out, but a form is listed even when it is
        // a window.
        if (widget->isWindow() && !form)
            continue;
        if (IsInnerPart(widget)) {
            if (HoldsChildren(widget))
                CollectOwned(owner, widget, out);
            continue;
        }
        out.append(widget);
        // What a nested form holds has that form as its owner, so the walk stops there. This
        // matches ComponentOwner.
        if (!form)
            CollectOwned(owner, widget, out);
    }
}

} // namespace

QObject* ComponentOwner(const QObject* component) {
    if (!component)
        return nullptr;
    if (component->isWidgetType())
        return ParentForm(static_cast<const QWidget*>(component));
    return component->parent();
}

TForm* ParentForm(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* form = qobject_cast<TForm*>(w))
            return form;
    return nullptr;
}

QList<QObject*> OwnedComponents(const QObject* owner) {
    QList<QObject*> out;
    if (owner)
        CollectOwned(owner, owner, out);
    return out;
}

QObject* FindOwnedComponent(const QObject* owner, const QString& name,
                            const QMetaObject* classFilter) {
    for (QObject* component : OwnedComponents(owner))
        if (SameTextAscii(component->objectName(), name) &&
            (!classFilter || component->metaObject()->inherits(classFilter)))
            return component;
    return nullptr;
}

QString UniqueOwnedName(const QObject* owner, const QString& base, bool alwaysNumber) {
    if (!owner)
        return QString();
    QSet<QString> taken;
    for (const QObject* component : OwnedComponents(owner))
        taken.insert(component->objectName());
    return FirstFreeName(taken, base, alwaysNumber);
}

QWidget* ParentControl(const QWidget* widget) {
    // A window has no parent control, even when Qt gives it a parent widget.
    QWidget* parent = widget && !widget->isWindow() ? widget->parentWidget() : nullptr;
    // Steps over the parts that hold children: from a scroll box's child it passes the content and
    // the viewport and ends at the box.
    while (parent && IsInnerPart(parent) && HoldsChildren(parent))
        parent = parent->parentWidget();
    return parent;
}

QWidget* OwningControl(QWidget* widget) {
    // Unlike ParentControl this climbs out of every inner part, whether or not it holds children,
    // and may return the widget itself.
    while (widget && !widget->isWindow() && IsInnerPart(widget))
        widget = widget->parentWidget();
    return widget;
}

void CollectDescendantWidgets(const QObject* parent, const QMetaObject& type,
                              QList<QObject*>& out) {
    for (QObject* child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        if (type.cast(child))
            out.append(child);
        // Goes on below a match too, so matches inside other matches are found; a widget comes
        // before its descendants.
        CollectDescendantWidgets(child, type, out);
    }
}

QList<QWidget*> ChildControls(const QWidget* container) {
    QList<QWidget*> out;
    if (!container)
        return out;
    // Asking for the pages directly also leaves out other widgets parented to the tab widget, such
    // as corner widgets.
    if (const auto* tabs = qobject_cast<const QTabWidget*>(container)) {
        for (int i = 0; i < tabs->count(); ++i)
            out.append(tabs->widget(i));
        return out;
    }
    CollectChildControls(container, out);
    return out;
}

QWidget* ClientWidget(QWidget* container) {
    if (auto* box = qobject_cast<TScrollBox*>(container))
        return box->Content();
    return container;
}

bool ControlVisible(const QWidget* widget) {
    return widget && !widget->isHidden();
}

bool CanFocus(const QWidget* widget) {
    if (!widget || widget->isHidden())
        return false;
    // Without a form above, the window takes its place; for a top-level widget that is the widget
    // itself, where only its own flag counts.
    const QWidget* top = ParentForm(widget);
    if (!top)
        top = widget->window();
    if (top == widget)
        return widget->isEnabled();
    // Both tests look at the chain up to top and not at whether top is shown, so they already hold
    // before the form appears.
    return widget->isVisibleTo(top) && widget->isEnabledTo(top);
}

bool IsWinControl(const QObject* object) {
    // TGraphicControl is not a QObject class, so qobject_cast cannot find the mark and
    // dynamic_cast is needed.
    return object && object->isWidgetType() && !qobject_cast<const QLabel*>(object) &&
           !dynamic_cast<const TGraphicControl*>(object);
}

bool IsScrollingControl(const QWidget* widget) {
    return qobject_cast<const QScrollArea*>(widget) != nullptr;
}

bool TabStop(const QWidget* widget) {
    return widget && (widget->focusPolicy() & Qt::TabFocus);
}

void SetTabStop(QWidget* widget, bool tabStop) {
    // Changes the Tab bit alone, so focus by click survives: ClickFocus (2) becomes 3 with a tab
    // stop and 2 again without.
    const int policy = widget->focusPolicy();
    widget->setFocusPolicy(
        Qt::FocusPolicy(tabStop ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
}

namespace {

// The windowed siblings of a widget (itself included) in focus-chain order.
QList<QWidget*> SiblingsInFocusChain(const QWidget* widget) {
    QList<QWidget*> ordered;
    // No parent or a graphic control gives an empty list, which TabOrder reports as -1 and
    // SetTabOrder ignores.
    const QWidget* parent = ParentControl(widget);
    if (!parent || !IsWinControl(widget))
        return ordered;
    QList<QWidget*> siblings = ChildControls(parent);
    siblings.removeIf([](const QWidget* w) { return !IsWinControl(w); });
    const QSet<QWidget*> wanted(siblings.begin(), siblings.end());
    QWidget* start = widget->window();
    QWidget* w = start;
    // The focus chain is a ring through the whole window. Starting at the window gives positions a
    // fixed beginning, and coming back to it ends the walk.
    do {
        if (wanted.contains(w))
            ordered.append(w);
        w = w->nextInFocusChain();
    } while (w && w != start);
    return ordered;
}

} // namespace

int TabOrder(const QWidget* widget) {
    return int(SiblingsInFocusChain(widget).indexOf(const_cast<QWidget*>(widget)));
}

namespace {

// The widget and the widgets inside it, in focus-chain order.
QList<QWidget*> FocusBlock(QWidget* root) {
    QList<QWidget*> block{root};
    // Takes the unbroken run that follows root and stops at the first widget outside it.
    for (QWidget* w = root->nextInFocusChain(); w != root && root->isAncestorOf(w);
         w = w->nextInFocusChain())
        block.append(w);
    return block;
}

} // namespace

void SetTabOrder(QWidget* widget, int tabOrder) {
    QList<QWidget*> ordered = SiblingsInFocusChain(widget);
    if (ordered.size() < 2)
        return;
    // The widget just before the first sibling stays in place; the reordered run is attached
    // behind it. It must be read before the chain changes.
    QWidget* anchor = ordered.first()->previousInFocusChain();
    ordered.removeOne(widget);
    // The limit is taken after the removal: with A, B, C, moving A to 5 is bounded to 2 and gives
    // B, C, A; moving it to 1 gives B, A, C.
    ordered.insert(qBound(0, tabOrder, int(ordered.size())), widget);
    // Each sibling moves with what it holds, one widget at a time right after the previous
    // one: Qt moves a single widget reliably, while a container moved alone would leave
    // its children behind. Qt also skips widgets without focus: lend them a policy.
    QList<QWidget*> chain;
    for (QWidget* sibling : ordered)
        chain += FocusBlock(sibling);
    QList<QWidget*> involved = chain;
    // The anchor is the first argument of the first setTabOrder call, so it needs a focus policy
    // as well.
    involved.append(anchor);
    QList<QWidget*> lent;
    for (QWidget* w : involved)
        if (w->focusPolicy() == Qt::NoFocus) {
            lent.append(w);
            w->setFocusPolicy(Qt::TabFocus);
        }
    QWidget* previous = anchor;
    for (QWidget* w : chain) {
        // Pairs already in order are left alone.
        if (previous->nextInFocusChain() != w)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    // Gives back exactly the policies lent above, so the tab stops are the same as before.
    for (QWidget* w : lent)
        w->setFocusPolicy(Qt::NoFocus);
}

QPoint ClientOffset(const QWidget* widget) {
    // The viewport excludes the frame and the scroll bars. For other widgets the contents
    // rectangle excludes the frame: a 100x40 TPanel with its line width of 1 has offset (1, 1) and
    // size 98x38.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget))
        return area->viewport()->pos();
    return widget->contentsRect().topLeft();
}

QSize ClientSize(const QWidget* widget) {
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget))
        return area->viewport()->size();
    return widget->contentsRect().size();
}

QPoint ClientOrigin(const QWidget* widget) {
    return widget->mapToGlobal(ClientOffset(widget));
}
