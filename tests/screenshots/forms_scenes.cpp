/*
 * Builds one sample form that exercises aligned bars, a page control and a scroll box, and offers
 * it as two scenes that differ only in the active page. The bars take the edges and the page
 * control is given what remains. Each widget is a child of the form or of something inside it, so
 * freeing the form frees the whole picture.
 */
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TScrollBox.h"
#include "scenes.h"

#include <QLabel>
#include <QLineEdit>

namespace {

TPanel* Bar(QWidget* parent, const QString& caption, TAlign align, int size) {
    auto* panel = new TPanel(parent);
    panel->SetCaption(caption);
    // One size serves for every bar because alignment keeps only the thickness: the height for
    // alTop and alBottom, the width for alLeft. The other side is stretched along the form.
    panel->resize(size, size);
    SetAlign(panel, align);
    return panel;
}

// The edit starts 5 pixels after the 90-pixel label, so a pair takes 245 pixels from x and 22 from
// y.
void LabelledEdit(QWidget* parent, const QString& label, const QString& text, int x, int y) {
    auto* caption = new QLabel(label, parent);
    caption->setGeometry(x, y, 90, 22);
    auto* edit = new QLineEdit(text, parent);
    edit->setGeometry(x + 95, y, 150, 22);
}

// A form with top, bottom and left bars and a page control filling the rest; its second
// page holds a scroll box whose content is larger than the view.
TForm* LayoutForm(int activePage) {
    auto* form = new TForm;
    form->SetCaption(QStringLiteral("Formulario de prueba"));
    form->resize(560, 360);
    Bar(form, QStringLiteral("Barra superior"), alTop, 32);
    Bar(form, QStringLiteral("Estado: listo"), alBottom, 24);
    Bar(form, QStringLiteral("Lateral"), alLeft, 110);
    auto* pages = new TPageControl(form);
    SetAlign(pages, alClient);
    auto* general = new TTabSheet(pages);
    general->SetCaption(QStringLiteral("General"));
    LabelledEdit(general, QStringLiteral("Código"), QStringLiteral("F-0001"), 12, 12);
    LabelledEdit(general, QStringLiteral("Cliente"), QStringLiteral("Ñandú Café S.A.S."), 12, 42);
    LabelledEdit(general, QStringLiteral("Fecha"), QStringLiteral("12/12/2026"), 12, 72);
    auto* detail = new TTabSheet(pages);
    detail->SetCaption(QStringLiteral("Detalle"));
    auto* box = new TScrollBox(detail);
    SetAlign(box, alClient);
    for (int i = 0; i < 12; ++i)
        LabelledEdit(box->Content(), QStringLiteral("Línea %1").arg(i + 1),
                     QStringLiteral("Artículo %1").arg(i + 1), 12 + (i % 2) * 300, 12 + i * 30);
    // Set once both sheets exist, since index 1 needs the second page.
    pages->setCurrentIndex(activePage);
    return form;
}

} // namespace

QList<Scene> FormScenes() {
    return {
        {QStringLiteral("forms_layout"), [] { return LayoutForm(0); }},
        {QStringLiteral("forms_scrollbox"), [] { return LayoutForm(1); }},
    };
}
