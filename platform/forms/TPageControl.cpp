/*
 * Presents the tabs of a QTabWidget as page objects that know their own place. A page keeps only
 * its caption and tab visibility, which outlast a move between controls; its control and index are
 * worked out from the widget tree on each call.
 */
#include "platform/forms/TPageControl.h"

#include <QStackedWidget>
#include <QTabBar>

TTabSheet::TTabSheet(TPageControl* pageControl) {
    if (pageControl)
        SetPageControl(pageControl);
}

TPageControl* TTabSheet::PageControl() const {
    // A page sits in the page control's stack, which sits in the page control.
    const QWidget* stack = parentWidget();
    return stack ? qobject_cast<TPageControl*>(stack->parentWidget()) : nullptr;
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
    if (TPageControl* old = PageControl()) {
        old->removeTab(old->indexOf(this));
        // removeTab leaves the page a child of the old stack, so PageControl() would go on naming
        // the old control.
        setParent(nullptr);
    }
    if (!pageControl)
        return;
    // The page goes in last, even when it returns to the same control.
    const int index = pageControl->addTab(this, caption_);
    pageControl->setTabVisible(index, tabVisible_);
}

void TTabSheet::SetCaption(const QString& caption) {
    caption_ = caption;
    if (TPageControl* pages = PageControl())
        pages->setTabText(pages->indexOf(this), caption);
}

void TTabSheet::SetTabVisible(bool visible) {
    tabVisible_ = visible;
    if (TPageControl* pages = PageControl())
        pages->setTabVisible(pages->indexOf(this), visible);
}

int TTabSheet::PageIndex() const {
    const TPageControl* pages = PageControl();
    return pages ? pages->indexOf(const_cast<TTabSheet*>(this)) : -1;
}

void TTabSheet::SetPageIndex(int index) {
    // With three pages, 5 is held to 2 and -1 to 0. Moving the tab moves its page along.
    if (TPageControl* pages = PageControl())
        pages->tabBar()->moveTab(PageIndex(), qBound(0, index, pages->count() - 1));
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent) {
    // Tabs that do not fit scroll, whatever the style prefers; their captions stay whole.
    setUsesScrollButtons(true);
    setElideMode(Qt::ElideNone);
}

TTabSheet* TPageControl::Pages(int index) const {
    // Null for an index out of range or a page that is not a TTabSheet.
    return qobject_cast<TTabSheet*>(widget(index));
}

TTabSheet* TPageControl::ActivePage() const {
    return qobject_cast<TTabSheet*>(currentWidget());
}

void TPageControl::SetActivePage(TTabSheet* page) {
    const int index = indexOf(page);
    // A page of another control is not found, and the current page stays.
    if (index >= 0)
        setCurrentIndex(index);
}
