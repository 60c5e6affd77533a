/*
 * Keeps caption labels attached to an edit or memo: the control holds a list of its labels, and a
 * label holds a guarded pointer back to its control. SetVexDBEdit ties the two ends together, and
 * the label's destructor takes it out of the list again. In between, Refresh puts the labels at
 * the control's position plus their stored offsets and fetches captions by key. Moves from outside
 * flow back into the offsets, while updating_ marks the label's own moves so that they do not.
 */
#include "controls/vexdbedit/vexlabel.h"

#include "base/stringlist.h"

#include <QScopedValueRollback>
#include <QStringList>

namespace {

TVexLabelItems* LabelsOf(QWidget* control) {
    // A cross-cast from the widget to an interface that is no QObject; a null control or a widget
    // without the interface gives null.
    auto* labelled = dynamic_cast<TVexLabelledControl*>(control);
    return labelled ? labelled->VexLabels() : nullptr;
}

} // namespace

void TVexLabelItem::Assign(const TCollectionItem* source) {
    if (const auto* item = qobject_cast<const TVexLabelItem*>(source))
        label_ = item->label_;
}

TVexLabelItems::TVexLabelItems(QWidget* control) : TCollection(control), control_(control) {}

int TVexLabelItems::IndexOfLabel(const TVexLabel* label) const {
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->VexLabel() == label)
            return i;
    return -1;
}

void TVexLabelItems::Register(TVexLabel* label) {
    if (!label || IndexOfLabel(label) >= 0)
        return;
    Add()->SetVexLabel(label);
}

void TVexLabelItems::Unregister(const TVexLabel* label) {
    const int index = IndexOfLabel(label);
    if (index >= 0)
        Delete(index);
}

void TVexLabelItems::Refresh() const {
    for (int i = 0; i < Count(); ++i)
        if (TVexLabel* label = Items(i)->VexLabel()) {
            label->Posicionar();
            label->ActualizarCaption();
        }
}

QString TVexLabel::DotLeader() {
    // Made once: a label's caption is put again at every record its control shows.
    static const QString leader = [] {
        QStringList dots;
        for (int i = 0; i < 28; ++i)
            dots << QStringLiteral(".");
        return dots.join(QStringLiteral("  "));
    }();
    return leader;
}

TVexLabel::TVexLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

TVexLabel::~TVexLabel() {
    if (TVexLabelItems* labels = LabelsOf(control_))
        labels->Unregister(this);
}

void TVexLabel::SetVexDBEdit(QWidget* control) {
    if (control == control_)
        return;
    // The old list lets go before control_ changes, so two controls do not both refresh the label.
    if (TVexLabelItems* old = LabelsOf(control_))
        old->Unregister(this);
    control_ = control;
    if (!control)
        return;
    if (TVexLabelItems* labels = LabelsOf(control))
        labels->Register(this);
    // A label in the same parent becomes the control's own and loses its former offsets, size and
    // font size. With another parent it just takes captions, since Posicionar needs both in one
    // coordinate system.
    if (SharesParent()) {
        esLabelMio_ = true;
        PlaceBesideControl();
    }
    Posicionar();
    ActualizarCaption();
}

void TVexLabel::SetEsLabelMio(bool on) {
    if (on == esLabelMio_)
        return;
    esLabelMio_ = on;
    if (on && control_) {
        PlaceBesideControl();
        Posicionar();
        ActualizarCaption();
    }
}

void TVexLabel::SetDBEditCaption(const QString& key) {
    if (key == dbEditCaption_)
        return;
    dbEditCaption_ = key;
    ActualizarCaption();
}

void TVexLabel::SetOffsetX(int offset) {
    if (offset == offsetX_)
        return;
    offsetX_ = offset;
    Posicionar();
}

void TVexLabel::SetOffsetY(int offset) {
    if (offset == offsetY_)
        return;
    offsetY_ = offset;
    Posicionar();
}

void TVexLabel::SetCaption(const QString& caption) {
    caption_ = caption;
    QString shown = caption;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setText(shown);
}

void TVexLabel::SetWordWrap(bool on) {
    setWordWrap(on);
    ActualizarCaption();
}

bool TVexLabel::SharesParent() const {
    return control_ && control_->parentWidget() == parentWidget();
}

void TVexLabel::PlaceBesideControl() {
    // Without the flag, the resize below could make StoreOffsets overwrite the new offsets with
    // the label's current position.
    const QScopedValueRollback<bool> scope(updating_, true);
    offsetX_ = -123;
    offsetY_ = 6;
    const int h = control_->height() > 6 ? control_->height() - 6 : height();
    // -(-123) - 3 gives a width of 120 and leaves a gap of 3 before the control; a control 21 high
    // gives a label 15 high.
    resize(-offsetX_ - 3, h);
    QFont f = font();
    // A font sized in pixels has a point size of -1, so its pixel size is copied instead.
    if (control_->font().pointSizeF() > 0)
        f.setPointSizeF(control_->font().pointSizeF());
    else
        f.setPixelSize(control_->font().pixelSize());
    setFont(f);
}

void TVexLabel::Posicionar() {
    if (!SharesParent())
        return;
    const int top = control_->y() + offsetY_;
    const int left = control_->x() + offsetX_;
    if (top != y() || left != x())
        SetGeometryUpdating(left, top, width(), height());
}

void TVexLabel::SetGeometryUpdating(int left, int top, int width, int height) {
    const QScopedValueRollback<bool> scope(updating_, true);
    setGeometry(left, top, width, height);
}

void TVexLabel::SetBounds(int left, int top, int width, int height) {
    // Widening from 120 to 150 at left 100 moves left to 70, and the right edge stays at 220.
    if (esLabelMio_ && left == x() && top == y() && height == this->height() &&
        width != this->width())
        left -= width - this->width();
    setGeometry(left, top, width, height);
}

// Only a label on screen: Qt delivers the moves of a hidden widget late, when it shows.
void TVexLabel::StoreOffsets() {
    if (updating_ || !control_ || !isVisible())
        return;
    offsetY_ = y() - control_->y();
    offsetX_ = x() - control_->x();
}

void TVexLabel::moveEvent(QMoveEvent* event) {
    QLabel::moveEvent(event);
    StoreOffsets();
}

void TVexLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    StoreOffsets();
}

void TVexLabel::ActualizarCaption() {
    if (!control_)
        return;
    QString s;
    if (!dbEditCaption_.isEmpty()) {
        auto* labelled = dynamic_cast<TVexLabelledControl*>(control_.data());
        if (labelled && labelled->LabelCaptions())
            s = labelled->LabelCaptions()->Values(dbEditCaption_);
        s.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
        // An empty caption gets no leader, and neither does a wrapping label, where the dots would
        // run on into further lines.
        if (!s.isEmpty() && esLabelMio_ && !wordWrap())
            s += DotLeader();
    } else {
        s = caption_;
    }
    if (s != caption_)
        SetCaption(s);
}
