/*
 * Builds forms with a grid over five invoice lines held in memory, to picture row colours and the
 * cell editors. LineSource makes the data, LineGrid lays the grid over it and sets up the columns,
 * and ColourForm and EditorForm then choose the current row and column. The table, source and grid
 * are created with the form as owner or parent. Column numbers here follow the field order:
 * CODIGO, NOMBRE, FECHA, ROJO, AZUL.
 */
#include "controls/vexdbgrid.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/forms/TForm.h"
#include "scenes.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {

// Invoice lines in memory: red rows are overdue, blue ones paid.
TDataSource* LineSource(TForm* form) {
    auto* table = new TRxMemoryData(form);
    table->FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 10);
    table->FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 24);
    table->FieldDefs().Add(QStringLiteral("FECHA"), ftDate);
    table->FieldDefs().Add(QStringLiteral("ROJO"), ftString, 1);
    table->FieldDefs().Add(QStringLiteral("AZUL"), ftString, 1);
    table->Open();
    const QStringList names = {QStringLiteral("Café de Nariño"), QStringLiteral("Panela orgánica"),
                               QStringLiteral("Arepa de choclo"), QStringLiteral("Bocadillo"),
                               QStringLiteral("Queso costeño")};
    // The two flag arrays run parallel to names and need an entry for each name, since the loop
    // below is bounded by names alone. Together they cover the combinations: row 1 has both flags,
    // row 2 only blue, row 4 only red, and rows 3 and 5 neither.
    const char* red[] = {"S", "N", "N", "S", "N"};
    const char* blue[] = {"S", "S", "N", "N", "N"};
    // The code is padded to three digits and the date moves on with the row: i = 0 gives A-001 on
    // 5 March 2026 and i = 4 gives A-005 on 9 March.
    for (int i = 0; i < names.size(); ++i)
        table->AppendRecord({QStringLiteral("A-%1").arg(i + 1, 3, 10, QLatin1Char('0')), names[i],
                             QDate(2026, 3, 5 + i), QString::fromLatin1(red[i]),
                             QString::fromLatin1(blue[i])});
    table->FieldByName(QStringLiteral("CODIGO"))->SetDisplayLabel(QStringLiteral("Código"));
    table->FieldByName(QStringLiteral("NOMBRE"))->SetDisplayLabel(QStringLiteral("Nombre"));
    table->FieldByName(QStringLiteral("FECHA"))->SetDisplayLabel(QStringLiteral("Fecha"));
    table->FieldByName(QStringLiteral("ROJO"))->SetDisplayLabel(QStringLiteral("Vencida"));
    table->FieldByName(QStringLiteral("AZUL"))->SetDisplayLabel(QStringLiteral("Pagada"));
    // Appending leaves the table on its last record. Going back to the first makes the relative
    // move in EditorForm count from the top.
    table->First();
    auto* source = new TDataSource(form);
    source->SetDataSet(table);
    return source;
}

// A form with the grid over the lines: CODIGO offers a look-up, the flags are check boxes.
TVexDBGrid* LineGrid(TForm* form) {
    form->resize(520, 190);
    auto* grid = new TVexDBGrid(form);
    (new QVBoxLayout(form))->addWidget(grid);
    grid->NombreCampoRojo = QStringLiteral("ROJO");
    grid->NombreCampoAzul = QStringLiteral("AZUL");
    // The source is set before the columns are read, because the code below indexes columns 0 to 4
    // and so relies on one existing for each field.
    grid->SetDataSource(LineSource(form));
    const QList<TRxColumn*>& columns = grid->Columns();
    columns[0]->ButtonStyle = cbsEllipsis;
    columns[1]->PickList =
        QStringList{QStringLiteral("Café de Nariño"), QStringLiteral("Panela orgánica")};
    // The checked and unchecked values must match the S and N strings stored by LineSource.
    for (int i : {3, 4}) {
        columns[i]->ButtonStyle = cbsCheckBox;
        columns[i]->ValueChecked = QStringLiteral("S");
        columns[i]->ValueUnchecked = QStringLiteral("N");
    }
    // Called once, after the column members have been written directly, so that the grid takes all
    // the changes together.
    grid->ColumnsChanged();
    return grid;
}

TForm* ColourForm() {
    auto* form = new TForm;
    form->setWindowTitle(QStringLiteral("Líneas"));
    TVexDBGrid* grid = LineGrid(form);
    // The last line has both flags at N, so the row that goes without colour for having the focus
    // is one that had none to show. The four rows above keep theirs visible.
    grid->SetSelectedIndex(1);
    grid->DataSet()->Last(); // the focused row is not coloured
    return form;
}

// The grid with the editor of a column open on the third row.
TForm* EditorForm(int column, TColumnButtonStyle style) {
    auto* form = new TForm;
    form->setWindowTitle(QStringLiteral("Líneas"));
    TVexDBGrid* grid = LineGrid(form);
    // Replaces the style that LineGrid gave the column, so one column can serve several scenes:
    // column 0 is drawn with cbsButton and with cbsEllipsis, and column 1 with cbsAuto and with
    // cbsPickList.
    grid->Columns()[column]->ButtonStyle = style;
    // From the first record, a move of 2 lands on the third, A-003.
    grid->DataSet()->MoveBy(2);
    form->show();
    // The form is made the active window by hand, since a widget only receives keyboard focus
    // inside an active window.
    QApplication::setActiveWindow(form);
    grid->setFocus();
    grid->SetSelectedIndex(column);
    // Selecting the column may already have opened an editor, and then it is left alone. Otherwise
    // it is opened on the current cell, which is why the row and column are chosen first.
    if (!grid->CellEditor())
        grid->edit(grid->currentIndex());
    return form;
}

} // namespace

QList<Scene> DBGridScenes() {
    return {
        {QStringLiteral("dbgrid_colours"), [] { return ColourForm(); }},
        {QStringLiteral("dbgrid_editor_button"), [] { return EditorForm(0, cbsButton); }},
        {QStringLiteral("dbgrid_editor_string"), [] { return EditorForm(1, cbsAuto); }},
        {QStringLiteral("dbgrid_editor_picklist"), [] { return EditorForm(1, cbsPickList); }},
        {QStringLiteral("dbgrid_editor_buttontext"), [] { return EditorForm(0, cbsEllipsis); }},
        {QStringLiteral("dbgrid_editor_date"), [] { return EditorForm(2, cbsAuto); }},
    };
}
