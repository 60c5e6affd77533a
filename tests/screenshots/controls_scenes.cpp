/*
 * Builds the forms that picture the database edits, memo, labels and text box. Each entry of
 * ControlScenes pairs a scene name with a lambda, so a widget is only built when its scene is
 * asked for, and the builder hands it over by pointer. The edit scenes start from EditForm, whose
 * three edits share one in-memory record through a single data source. The look-up and memo scenes
 * also install a main form that answers look-up queries, and must do so before the control takes
 * the focus.
 */
#include "controls/unitvexdlgsimpletextbox.h"
#include "controls/vexdbedit.h"
#include "controls/vexdbmemo.h"
#include "controls/vexmessages.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "scenes.h"

#include <QApplication>
#include <QElapsedTimer>

namespace {

// A main window that offers a look-up for every control; it lives inside the scene.
class LookUpEverywhere : public TForm, public TVexMainFormServices {
public:
    // A child hidden explicitly stays hidden when its parent is shown, so this window never
    // appears in the picture. Creating one replaces the application's main form, which is why the
    // callers discard the pointer: the registration and the parent are all they need.
    explicit LookUpEverywhere(QWidget* scene) : TForm(scene) {
        hide();
        Application()->SetMainForm(this);
    }
    // The arguments are ignored, so every control gets the same answer whatever its field or
    // state.
    int Ojear(QObject*, bool) override { return 1; }
    int TieneOjear(QObject*) override { return 1; }
    int ControlCreado(QObject*) override { return 0; }
};

// A product record in memory, owned by the form.
TDataSource* ProductSource(TForm* form) {
    auto* table = new TRxMemoryData(form);
    table->FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 10);
    table->FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 40);
    table->FieldDefs().Add(QStringLiteral("IMPORTE"), ftFloat);
    table->FieldDefs().Add(QStringLiteral("NOTAS"), ftMemo);
    table->Open();
    table->FieldByName(QStringLiteral("CODIGO"))->SetDisplayLabel(QStringLiteral("Código"));
    table->FieldByName(QStringLiteral("NOMBRE"))->SetDisplayLabel(QStringLiteral("Nombre"));
    table->FieldByName(QStringLiteral("IMPORTE"))->SetDisplayLabel(QStringLiteral("Importe"));
    table->FieldByName(QStringLiteral("NOTAS"))->SetDisplayLabel(QStringLiteral("Notas"));
    // The values follow the order in which the fields were added above. The line break inside the
    // note gives the memo scene two paragraphs to show.
    table->AppendRecord({QStringLiteral("A-001"), QStringLiteral("Café de Nariño"), 1250.5,
                         QStringLiteral("Tostión media.\nEmpaque de 500 g, molido fino.")});
    auto* source = new TDataSource(form);
    source->SetDataSet(table);
    return source;
}

// Rows are 34 pixels apart from a top margin of 16: rows 0, 1 and 2 start at y 16, 50 and 84. The
// last edit therefore ends at 108, within the 130 pixels of EditForm; a fourth row would not fit.
TVexDBEdit* LabelledEdit(TForm* form, TDataSource* source, const QString& field, int row) {
    auto* edit = new TVexDBEdit(form);
    edit->setGeometry(140, 16 + 34 * row, 200, 24);
    edit->SetDataSource(source);
    edit->SetDataField(field);
    // The edit already has its source and field when the label is tied to it, and the caption is
    // set last, once the label has its edit.
    auto* label = new TVexLabel(form);
    label->SetVexDBEdit(edit);
    label->SetDBEditCaption(QStringLiteral("FieldName"));
    return edit;
}

TForm* EditForm() {
    auto* form = new TForm;
    form->SetCaption(QStringLiteral("Ficha del producto"));
    form->resize(380, 130);
    TDataSource* source = ProductSource(form);
    LabelledEdit(form, source, QStringLiteral("CODIGO"), 0);
    LabelledEdit(form, source, QStringLiteral("NOMBRE"), 1);
    LabelledEdit(form, source, QStringLiteral("IMPORTE"), 2);
    return form;
}

// Shows the form and gives the control the focus, as a user entering it.
void FocusOnShow(TForm* form, QWidget* control) {
    form->show();
    form->activateWindow();
    QElapsedTimer timer;
    timer.start();
    // Activation is granted by the window system some time after the request, so events are pumped
    // until it arrives. The wait ends after two seconds even if the form never becomes active, so
    // a platform that refuses activation cannot hang the run.
    while (!form->isActiveWindow() && timer.elapsed() < 2000)
        QApplication::processEvents();
    control->setFocus(Qt::TabFocusReason);
    // Handles the events that the focus change has queued before the scene is returned.
    QApplication::processEvents();
}

TForm* LookUpForm() {
    TForm* form = EditForm();
    // Comes before the focus, so that the look-up services are already registered when the edit is
    // entered.
    new LookUpEverywhere(form);
    // Children are found in creation order, so index 1 is the edit over NOMBRE.
    FocusOnShow(form, form->findChildren<TVexDBEdit*>().at(1));
    return form;
}

TForm* ColourForm() {
    TForm* form = EditForm();
    const QList<TVexDBEdit*> edits = form->findChildren<TVexDBEdit*>();
    // The first edit is plain read-only, the second is read-only and highlighted with the same
    // colour, and the third stays editable, so the three states can be compared in one picture.
    // The indexes follow the order of creation in EditForm.
    edits.at(0)->SetReadOnlyColor(clBtnFace);
    edits.at(0)->SetReadOnly(true);
    edits.at(1)->SetReadOnlyColor(clBtnFace);
    edits.at(1)->SetHighlighted(true);
    edits.at(1)->SetReadOnly(true);
    return form;
}

TForm* MemoForm() {
    auto* form = new TForm;
    form->SetCaption(QStringLiteral("Notas del producto"));
    form->resize(420, 150);
    TDataSource* source = ProductSource(form);
    auto* memo = new TVexDBMemo(form);
    memo->setGeometry(140, 16, 220, 110);
    memo->SetDataSource(source);
    memo->SetDataField(QStringLiteral("NOTAS"));
    auto* label = new TVexLabel(form);
    label->SetVexDBEdit(memo);
    // Only the height is fixed; the label keeps its own width.
    label->resize(label->width(), 20);
    label->SetDBEditCaption(QStringLiteral("FieldName"));
    new LookUpEverywhere(form);
    FocusOnShow(form, memo);
    return form;
}

QWidget* TextBox() {
    // The box has no parent and is itself the scene, so whoever receives it must free it.
    auto* box = new TVexDlgSimpleTextBox;
    box->resize(340, 70);
    box->TextBox->setPlainText(QStringLiteral(
        "Entrega en la bodega norte, horario de 8:00 a 12:00.\nLlamar antes de salir."));
    return box;
}

} // namespace

QList<Scene> ControlScenes() {
    return {
        {QStringLiteral("controls_edit_labels"), [] { return EditForm(); }},
        {QStringLiteral("controls_edit_lookup"), [] { return LookUpForm(); }},
        {QStringLiteral("controls_edit_colours"), [] { return ColourForm(); }},
        {QStringLiteral("controls_memo"), [] { return MemoForm(); }},
        {QStringLiteral("controls_textbox"), [] { return TextBox(); }},
    };
}
