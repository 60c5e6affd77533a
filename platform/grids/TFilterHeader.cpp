/*
 * Keeps one line edit per section in a strip below the titles, indexed by logical column.
 * SyncBoxes matches the number of boxes to the section count and then calls PlaceBoxes, which
 * lines them up; section signals, geometry updates and resizes lead back to one of the two. Typing
 * in a box reaches the owner through OnFilterChanged.
 */
#include "platform/grids/TFilterHeader.h"

#include "platform/forms/TApplication.h"

#include <QLineEdit>
#include <QScrollBar>

TFilterHeader::TFilterHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    connect(this, &QHeaderView::sectionResized, this, [this] { PlaceBoxes(); });
    connect(this, &QHeaderView::sectionMoved, this, [this] { PlaceBoxes(); });
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { SyncBoxes(); });
    connect(this, &QHeaderView::geometriesChanged, this, [this] { PlaceBoxes(); });
}

int TFilterHeader::BoxHeight() const {
    return fontMetrics().height() + 8;
}

QSize TFilterHeader::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    if (filterVisible_)
        size.rheight() += BoxHeight();
    return size;
}

void TFilterHeader::SetFilterVisible(bool on) {
    if (on == filterVisible_)
        return;
    filterVisible_ = on;
    // The bottom margin keeps the titles out of the strip; the boxes are children of the header
    // itself, not of its viewport, so they can sit there.
    setViewportMargins(0, 0, 0, on ? BoxHeight() : 0);
    SyncBoxes();
    updateGeometry();
    if (parentWidget()) // the view lays its headers out again
        QMetaObject::invokeMethod(parentWidget(), "updateGeometries", Qt::DirectConnection);
}

QStringList TFilterHeader::FilterTexts() const {
    QStringList texts;
    for (int i = 0; i < boxes_.size(); ++i)
        texts.append(isSectionHidden(i) ? QString() : boxes_[i]->text());
    return texts;
}

void TFilterHeader::ClearFilters() {
    // clear() emits textChanged for a box that held text; the flag keeps those signals from
    // reaching OnFilterChanged, so a caller that needs the rows refiltered must do it itself.
    clearing_ = true;
    for (QLineEdit* box : boxes_)
        box->clear();
    clearing_ = false;
}

void TFilterHeader::SyncBoxes() {
    const int wanted = filterVisible_ ? count() : 0;
    // Hiding the filter row makes wanted 0, which deletes the boxes and their texts; showing it
    // again starts with empty ones.
    while (boxes_.size() > wanted)
        delete boxes_.takeLast();
    while (boxes_.size() < wanted) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("FilterBox%1").arg(boxes_.size()));
        connect(box, &QLineEdit::textChanged, this, [this] {
            if (!clearing_ && OnFilterChanged)
                Guard(this, [this] { OnFilterChanged(); });
        });
        boxes_.append(box);
    }
    PlaceBoxes();
}

void TFilterHeader::PlaceBoxes() {
    if (!filterVisible_)
        return;
    const int top = height() - BoxHeight();
    for (int i = 0; i < boxes_.size(); ++i) {
        QLineEdit* box = boxes_[i];
        if (isSectionHidden(i)) {
            box->hide();
            continue;
        }
        // The section's viewport position already allows for scrolling and moved sections, and it
        // holds in header coordinates because the viewport has no left margin.
        box->setGeometry(sectionViewportPosition(i), top, sectionSize(i), BoxHeight());
        box->show();
    }
}

void TFilterHeader::updateGeometries() {
    QHeaderView::updateGeometries();
    PlaceBoxes();
}

void TFilterHeader::resizeEvent(QResizeEvent* event) {
    QHeaderView::resizeEvent(event);
    PlaceBoxes();
}
