#pragma once

#include <QLayout>
#include <QList>

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

// Places a container's children by their alignment, as the windows expect: the top and
// bottom bars in the order they were aligned (full width, own height), then the left and
// right ones (remaining height, own width), and the client child fills what is left.
// alNone and alCustom children keep their own geometry; hidden children take no room.
// A child's own height (bars) or width (sides) is the size its owner last gave it, so
// resizing a bar re-places the others, and a parent too small for a while does not shrink
// it for good.
class TAlignLayout : public QLayout {
    Q_OBJECT

public:
    explicit TAlignLayout(QWidget* parent);
    ~TAlignLayout() override;

    // Aligns a child of the parent widget (alNone takes it out of the layout's care).
    void SetAlign(QWidget* child, TAlign align);
    TAlign Align(const QWidget* child) const;
    // The nearest visible child before this one, in the layout's order, aligned on the same
    // side (the one placed just before it, against which it sits); null when none.
    QWidget* PlacedBefore(const QWidget* child) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(items_.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override { return QSize(0, 0); }
    void setGeometry(const QRect& rect) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QLayoutItem* item;
        TAlign align;
        QSize own;    // the size its owner gave it; placing in less room keeps it
        QSize placed; // the size the layout gave it last
    };
    int IndexOf(const QWidget* child) const;
    void Place(QRect& free, TAlign pass);
    void OwnerResized(QObject* child, const QSize& size);

    QList<Item> items_;
    bool placing_ = false;
};

// The alignment of a widget within its parent: its parent's TAlignLayout decides; a tab
// page fills its page control; anything else is alNone.
TAlign Align(const QWidget* widget);
// Aligns a widget in its parent, giving the parent a TAlignLayout when it has no layout;
// nothing happens under a parent with another kind of layout.
void SetAlign(QWidget* widget, TAlign align);
