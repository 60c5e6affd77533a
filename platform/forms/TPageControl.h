#pragma once

#include <QString>
#include <QTabWidget>
#include <QWidget>

class TPageControl;

// One page of a page control. A page that is not the current one is hidden, as the
// windows expect of it; a page whose tab is not visible keeps its place in the page order.
class TTabSheet : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool TabVisible READ TabVisible WRITE SetTabVisible)
    Q_PROPERTY(int PageIndex READ PageIndex WRITE SetPageIndex)

public:
    explicit TTabSheet(TPageControl* pageControl = nullptr);

    // The page control the page belongs to; null while it belongs to none.
    TPageControl* PageControl() const;
    void SetPageControl(TPageControl* pageControl);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool visible);
    // The position among its page control's pages; -1 outside one.
    int PageIndex() const;
    void SetPageIndex(int index);

private:
    QString caption_;
    bool tabVisible_ = true;
};

// Pages with tabs, one page shown at a time.
class TPageControl : public QTabWidget {
    Q_OBJECT

public:
    explicit TPageControl(QWidget* parent = nullptr);

    int PageCount() const { return count(); }
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int index) { setCurrentIndex(index); }
};
