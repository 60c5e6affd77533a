#include "platform/forms/TStatusBar.h"

#include "base/exception.h"

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
}

TStatusBar::~TStatusBar() {
    qDeleteAll(panels_);
}

TStatusPanel* TStatusBar::AddPanel(int width) {
    auto* label = new QLabel(this);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setFixedWidth(width);
    addWidget(label);
    panels_.append(new TStatusPanel(label));
    return panels_.last();
}

TStatusPanel* TStatusBar::Panels(int index) const {
    if (index < 0 || index >= panels_.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return panels_[index];
}
