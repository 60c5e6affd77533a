/*
 * Builds a row of labelled boxes in which the last one fills the remaining width. Adding a panel
 * moves the "last" mark from the previous panel to the new one, and each change of the mark
 * reapplies the width limits.
 */
#include "platform/forms/TStatusBar.h"

#include "base/exception.h"

TStatusPanel::TStatusPanel(QLabel* label, int width) : label_(label), width_(width) {
    SetWidth(width);
}

void TStatusPanel::SetWidth(int width) {
    width_ = width;
    label_->setMinimumWidth(width);
    // Without the upper limit the last panel can stretch; the others have equal minimum and
    // maximum, which fixes their width.
    label_->setMaximumWidth(last_ ? QWIDGETSIZE_MAX : width);
}

void TStatusPanel::SetLast(bool last) {
    last_ = last;
    SetWidth(width_);
}

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
}

TStatusBar::~TStatusBar() {
    // Frees the panel objects alone; the labels are Qt children of the bar.
    qDeleteAll(panels_);
}

TStatusPanel* TStatusBar::AddPanel(int width) {
    auto* label = new QLabel(this);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    if (!panels_.isEmpty())
        panels_.last()->SetLast(false);
    panels_.append(new TStatusPanel(label, width));
    panels_.last()->SetLast(true);
    addWidget(label, 1);
    return panels_.last();
}

TStatusPanel* TStatusBar::Panels(int index) const {
    if (index < 0 || index >= panels_.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return panels_[index];
}
