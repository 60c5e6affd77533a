/*
 * Builds one row of a tool page, a data edit bound to its field and a label beside it, at fixed
 * pixel positions; the page is the parent of both.
 */
#include "shell/toolcontrols.h"

#include "controls/vexdbedit/TVexDBEdit.h"
#include "controls/vexdbedit/vexlabel.h"

namespace {

constexpr int kLabelLeft = 8;
constexpr int kEditLeft = 130;
constexpr int kFirstRow = 8;
constexpr int kRowPitch = 28;

} // namespace

TVexDBEdit* EditConEtiqueta(QWidget* page, TDataSource* source, const QString& field,
                            const QString& caption, int row, int width) {
    auto* edit = new TVexDBEdit(page);
    edit->setObjectName(QStringLiteral("Ed") + field);
    edit->SetDataSource(source);
    edit->SetDataField(field);
    // Rows count from 0: row 2 starts at 8 + 2 * 28 = 64.
    const int top = kFirstRow + row * kRowPitch;
    edit->setGeometry(kEditLeft, top, width, edit->sizeHint().height());
    auto* label = new TVexLabel(page);
    label->setObjectName(QStringLiteral("Lbl") + field);
    label->SetCaption(caption);
    // The width, 130 - 8 - 4 = 118, leaves four pixels before the edit.
    label->setGeometry(kLabelLeft, top + 3, kEditLeft - kLabelLeft - 4, 17);
    return edit;
}
