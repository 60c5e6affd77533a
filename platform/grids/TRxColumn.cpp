/*
 * Answers what a grid column shows by preferring the column's own settings and falling back to the
 * bound field, then to fixed defaults when there is no field.
 */
#include "platform/grids/TRxColumn.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QApplication>
#include <QFontMetrics>

TField* TRxColumn::Field() const {
    return field_.data();
}

void TRxColumn::ResolveField(TDataSet* dataSet) {
    // A closed or null dataset unbinds the column.
    field_ = dataSet && dataSet->Active() ? dataSet->FindField(FieldName) : nullptr;
}

int TRxColumn::CharWidth() {
    return QFontMetrics(QApplication::font()).horizontalAdvance(QLatin1Char('0'));
}

int TRxColumn::Width() const {
    if (width_ > 0)
        return width_;
    // A field 2 characters wide counts as 4: at 7 pixels each that gives 4 * 7 + 8 = 36.
    const int chars = field_ ? field_->DisplayWidth() : 10;
    return std::max(chars, 4) * CharWidth() + 8;
}

TAlignment TRxColumn::Alignment() const {
    if (alignmentSet_ || !field_)
        return alignment_;
    return field_->Alignment();
}

void TRxColumn::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    alignmentSet_ = true;
}

QString TRxColumn::Caption() const {
    if (!Title.Caption.isEmpty())
        return Title.Caption;
    return field_ ? field_->DisplayLabel() : FieldName;
}

// Alignment, button style and pick list are not taken over.
void TRxColumn::TakeSettings(const TRxColumn& other) {
    width_ = other.width_;
    Visible = other.Visible;
    Title.Caption = other.Title.Caption;
    ReadOnly = other.ReadOnly;
}

bool TRxColumn::ShowsText() const {
    return ButtonStyle != cbsCheckBox && !IsImageColumn();
}
