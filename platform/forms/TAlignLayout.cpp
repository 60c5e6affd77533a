/*
 * Docks child widgets against the sides of their parent by carving strips off a shrinking free
 * rectangle. SetAlign registers a child and watches its resize events; setGeometry then runs Place
 * once per side. Each entry keeps the size its owner wants apart from the size last placed, and
 * the event filter uses the difference to tell an owner's resize from the layout's own. The free
 * functions at the end reach the layout through the widget's parent.
 */
#include "platform/forms/TAlignLayout.h"

#include "platform/forms/TPageControl.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

TAlignLayout::TAlignLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

// The layout owns the items, not the widgets; deleting a widget item leaves its widget alive.
TAlignLayout::~TAlignLayout() {
    for (const Item& entry : items_)
        delete entry.item;
}

int TAlignLayout::IndexOf(const QWidget* child) const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].item->widget() == child)
            return i;
    return -1;
}

void TAlignLayout::SetAlign(QWidget* child, TAlign align) {
    const int at = IndexOf(child);
    if (align == alNone || align == alCustom) {
        if (at >= 0) {
            child->removeEventFilter(this);
            delete takeAt(at);
        }
        return;
    }
    if (at >= 0) {
        // Only the side changes: the entry keeps its place in the order and its own size.
        items_[at].align = align;
    } else {
        addChildWidget(child);
        // The child's current size becomes its own size, so it should be sized before it is
        // aligned. The placed size starts invalid and so equals no real one.
        items_.append({new QWidgetItem(child), align, child->size(), QSize()});
        child->installEventFilter(this);
    }
    invalidate();
}

TAlign TAlignLayout::Align(const QWidget* child) const {
    const int at = IndexOf(child);
    return at >= 0 ? items_[at].align : alNone;
}

QWidget* TAlignLayout::PlacedBefore(const QWidget* child) const {
    // For a child that is not in the layout the loop starts at -2 and ends at once, giving null.
    const int at = IndexOf(child);
    for (int i = at - 1; i >= 0; --i) {
        QWidget* other = items_[i].item->widget();
        if (items_[i].align == items_[at].align && other && !other->isHidden())
            return other;
    }
    return nullptr;
}

void TAlignLayout::addItem(QLayoutItem* item) {
    // addWidget() without an alignment: the child keeps its own geometry.
    if (QWidget* child = item->widget()) {
        // The child was fetched first because the item wrapping it goes away here; only the
        // parenting is kept.
        delete item;
        addChildWidget(child);
        return;
    }
    items_.append({item, alNone, QSize(), QSize()});
}

QLayoutItem* TAlignLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index].item : nullptr;
}

QLayoutItem* TAlignLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index).item;
}

// Bars stack, so their heights add up; sides and client stand in a row, so their widths do. A
// 300x30 top bar, a 100x200 left side and a 150x120 client give 300 (over 250) by 30 + 200 = 230.
QSize TAlignLayout::sizeHint() const {
    int barsHeight = 0, width = 0, sidesWidth = 0, middleHeight = 0;
    for (const Item& entry : items_) {
        const QWidget* child = entry.item->widget();
        if (!child || child->isHidden())
            continue;
        const QSize size = entry.own;
        if (entry.align == alTop || entry.align == alBottom) {
            barsHeight += size.height();
            width = qMax(width, size.width());
        } else {
            sidesWidth += size.width();
            middleHeight = qMax(middleHeight, size.height());
        }
    }
    return QSize(qMax(width, sidesWidth), barsHeight + middleHeight);
}

// Each child placed takes its strip out of free, so the next on that side sits against it. QRect's
// bottom and right are inclusive, hence the ones: in a free area of rows 0 to 99, a top bar of
// height 30 covers 0 to 29 and free then starts at 30.
void TAlignLayout::Place(QRect& free, TAlign pass) {
    for (Item& entry : items_) {
        QWidget* child = entry.item->widget();
        if (entry.align != pass || !child || child->isHidden())
            continue;
        QRect r = free;
        // Limited to the room left, without touching the own size, which returns once the parent
        // grows.
        const int height = qMin(entry.own.height(), free.height());
        const int width = qMin(entry.own.width(), free.width());
        switch (pass) {
        case alTop:
            r.setHeight(height);
            free.setTop(r.bottom() + 1);
            break;
        case alBottom:
            r.setTop(free.bottom() + 1 - height);
            free.setBottom(r.top() - 1);
            break;
        case alLeft:
            r.setWidth(width);
            free.setLeft(r.right() + 1);
            break;
        case alRight:
            r.setLeft(free.right() + 1 - width);
            free.setRight(r.left() - 1);
            break;
        // The client takes all of free and does not reduce it, so several visible clients would
        // share the same rectangle.
        default:
            break;
        }
        entry.placed = r.size();
        child->setGeometry(r);
    }
}

void TAlignLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // Setting a child's geometry can deliver its resize event at once, back into eventFilter; the
    // flag keeps that from being taken for the owner's wish.
    placing_ = true;
    QRect free = rect;
    // The order of passes settles the corners: bars run the full width, sides fit between them,
    // and the client comes last.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient})
        Place(free, pass);
    placing_ = false;
}

bool TAlignLayout::eventFilter(QObject* watched, QEvent* event) {
    // A bar resized by its owner makes room again; our own placing does not count.
    if (!placing_ && event->type() == QEvent::Resize)
        OwnerResized(watched, static_cast<QResizeEvent*>(event)->size());
    return QLayout::eventFilter(watched, event);
}

// A hidden child gets the resize events of our placing late, outside it: a size that is
// the placed one is ours.
void TAlignLayout::OwnerResized(QObject* child, const QSize& size) {
    const int at = IndexOf(qobject_cast<QWidget*>(child));
    // A bar of own height 40 squeezed to 25 may report 25 late; that equals the placed size, so 40
    // stays. A report of 60 becomes its new own size.
    if (at >= 0 && size != items_[at].placed)
        items_[at].own = size;
    invalidate();
}

TAlign Align(const QWidget* widget) {
    if (!widget)
        return alNone;
    // Answered before looking at the parent, so a tab page is alClient whatever layout holds it.
    if (qobject_cast<const TTabSheet*>(widget))
        return alClient;
    const QWidget* parent = widget->parentWidget();
    const auto* layout = parent ? qobject_cast<const TAlignLayout*>(parent->layout()) : nullptr;
    return layout ? layout->Align(widget) : alNone;
}

void SetAlign(QWidget* widget, TAlign align) {
    QWidget* parent = widget ? widget->parentWidget() : nullptr;
    if (!parent)
        return;
    // Constructing a layout with a parent widget installs it there, so the lookup below finds it
    // and the parent owns it.
    if (!parent->layout())
        new TAlignLayout(parent);
    if (auto* layout = qobject_cast<TAlignLayout*>(parent->layout()))
        layout->SetAlign(widget, align);
}
