/*
 * Builds forms that show the button, check box and generated field controls in fixed states for
 * screenshots. Each scene function creates a form without a parent and makes it the owner of what
 * it holds, data objects included. Where data is shown, it runs from a memory table with a single
 * record through a TDataSource to the controls, so no database is needed. ButtonScenes pairs the
 * functions with their scene names.
 */
#include "controls/VexorUtilsWin.h"
#include "controls/vexbuttons.h"
#include "controls/vexdbcheckbox.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPageControl.h"
#include "scenes.h"

#include <QPainter>

namespace {

// A 48 x 32 picture: a blue disc on a yellow card with a red border.
QImage CardPicture() {
    QImage image(48, 32, QImage::Format_ARGB32);
    image.fill(QColor(250, 220, 90));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 40, 40), 2));
    // The two-pixel pen is centred on the outline, so a 46 by 30 rectangle at (1, 1) puts the
    // border exactly on the picture's edge. No brush is set yet, so the yellow stays.
    p.drawRect(1, 1, 46, 30);
    p.setBrush(QColor(40, 80, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(24, 16), 10, 10);
    return image;
}

TForm* SpeedButtons() {
    auto* form = new TForm;
    form->SetCaption(QStringLiteral("Botones rápidos"));
    // Four columns of 110 and two rows of 80, plus 10: buttons of 100 by 70 with 10 pixels between
    // and around them, 450 by 170 in all.
    form->resize(4 * 110 + 10, 2 * 80 + 10);
    const TBtnGlyphStyle styles[] = {gsNone, gsCrop, gsShrink, gsFit};
    const QString names[] = {QStringLiteral("Ninguno"), QStringLiteral("Recortar"),
                             QStringLiteral("Reducir"), QStringLiteral("Ajustar")};
    // The columns go through the glyph styles, with names[i] describing styles[i]. The first row
    // shows the picture alone, the second adds a caption below it.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 4; ++i) {
            auto* b = new TVexSpeedButton(form);
            b->setGeometry(10 + 110 * i, 10 + 80 * row, 100, 70);
            b->Picture().SetImage(CardPicture());
            b->SetGlyphStyle(styles[i]);
            if (row == 1) {
                b->SetCaption(QStringLiteral("&") + names[i]);
                b->SetLayout(blGlyphTop);
            }
        }
    return form;
}

// One record with the cases the check boxes need: A is "S", B is "N", C is null and D is "S".
TDataSource* FlagSource(TForm* form) {
    auto* table = new TRxMemoryData(form);
    for (const char* name : {"A", "B", "C", "D"})
        table->FieldDefs().Add(QString::fromLatin1(name), ftString, 1);
    table->Open();
    table->AppendRecord(
        {QStringLiteral("S"), QStringLiteral("N"), QVariant(), QStringLiteral("S")});
    auto* source = new TDataSource(form);
    source->SetDataSet(table);
    return source;
}

TForm* CheckBoxes() {
    auto* form = new TForm;
    form->SetCaption(QStringLiteral("Casillas"));
    form->resize(260, 150);
    TDataSource* source = FlagSource(form);
    const char* captions[] = {"Activo", "Bloqueado", "Sin dato", "Solo lectura"};
    const char* fields[] = {"A", "B", "C", "D"};
    // With "S" as checked and "N" as unchecked, the boxes show a checked, an unchecked, a null and
    // a read-only checked field, as their captions say.
    for (int i = 0; i < 4; ++i) {
        auto* box = new TVexDBCheckBox(form);
        box->setGeometry(16, 12 + 32 * i, 220, 24);
        box->setText(QString::fromUtf8(captions[i]));
        box->SetValueChecked(QStringLiteral("S"));
        box->SetValueUnchecked(QStringLiteral("N"));
        box->SetDataSource(source);
        box->SetDataField(QString::fromLatin1(fields[i]));
        if (i == 3) {
            // The colour and the read-only flag are both in place before ActualizarAspecto is
            // called to refresh the look.
            box->SetReadOnlyColor(clBtnFace);
            box->SetReadOnly(true);
            box->ActualizarAspecto();
        }
    }
    return form;
}

TForm* BitButton() {
    auto* form = new TForm;
    form->SetCaption(QStringLiteral("Confirmar"));
    form->resize(250, 60);
    auto* ok = new TVexBitBtn(form);
    ok->setGeometry(16, 14, 100, 30);
    ok->setText(QStringLiteral("&Aceptar"));
    QImage tick(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before the tick is drawn.
    tick.fill(Qt::transparent);
    QPainter p(&tick);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 140, 40), 3));
    p.drawPolyline(QPolygon({QPoint(2, 8), QPoint(6, 13), QPoint(14, 3)}));
    // Painting must be finished before the image is handed to the button.
    p.end();
    ok->SetGlyph(tick);
    ok->SetDefault(true);
    auto* cancel = new TVexBitBtn(form);
    cancel->setGeometry(130, 14, 100, 30);
    cancel->setText(QStringLiteral("Cancelar"));
    cancel->SetCancel(true);
    return form;
}

TForm* LaidOutFields() {
    auto* form = new TForm;
    form->SetCaption(QStringLiteral("Ficha generada"));
    auto* table = new TRxMemoryData(form);
    // Numbers are padded to two digits, CAMPO01 to CAMPO25; with NOTAS the table has 26 fields.
    for (int i = 1; i <= 25; ++i)
        table->FieldDefs().Add(QStringLiteral("CAMPO%1").arg(i, 2, 10, QLatin1Char('0')), ftString,
                               20);
    table->FieldDefs().Add(QStringLiteral("NOTAS"), ftMemo);
    table->Open();
    table->FieldByName(QStringLiteral("NOTAS"))->SetDisplayLabel(QStringLiteral("Notas"));
    // Values are given in field order, so the memo's text comes last.
    QVariantList row;
    for (int i = 1; i <= 25; ++i)
        row.append(QStringLiteral("Valor %1").arg(i));
    row.append(QStringLiteral("Texto largo del registro."));
    table->AppendRecord(row);
    auto* source = new TDataSource(form);
    source->SetDataSet(table);
    auto* pages = new TPageControl(form);
    // The font is set before the fields are created, so widgets placed in the page control inherit
    // it.
    QFont f = pages->font();
    f.setPointSize(8);
    pages->setFont(f);
    SetAlign(pages, alClient);
    int extraW = 0, extraH = 0;
    // A column height of 320 holds thirteen fields: two columns; the window then grows to
    // hold them.
    CrearCamposFromDataset(source, pages, false, 320, extraW, extraH);
    // No page is added in this function: Pages(0) relies on the call above having made one.
    pages->Pages(0)->SetTabVisible(true);
    pages->Pages(0)->SetCaption(QStringLiteral("Datos"));
    pages->SetActivePageIndex(0);
    // Measured once the page is visible and active. The form's size comes from this, with 8 pixels
    // added each way, and not from extraW and extraH.
    const QSize need = CalcularTamanoContenido(pages, true);
    form->resize(need.width() + 8, need.height() + 8);
    return form;
}

} // namespace

// The lambdas put off the work: a form is created when its scene is called for, not when the list
// is made.
QList<Scene> ButtonScenes() {
    return {
        {QStringLiteral("controls_speedbuttons"), [] { return SpeedButtons(); }},
        {QStringLiteral("controls_checkboxes"), [] { return CheckBoxes(); }},
        {QStringLiteral("controls_bitbtn"), [] { return BitButton(); }},
        {QStringLiteral("controls_layout_fields"), [] { return LaidOutFields(); }},
    };
}
