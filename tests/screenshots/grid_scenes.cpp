/*
 * Pictures of the data grid in its plain, filtered and inserting states, of its find, columns and
 * sort dialogs, and of a date edit with its calendar open. CustomerGrid makes a new grid with its
 * own table for each scene that needs one, so a filter or a pending insert stays within its
 * picture. The dialogs are opened over such a grid, which the renderer finds by climbing the
 * parents and frees with them.
 */
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/grids/TFilterHeader.h"
#include "platform/grids/TGridDialogs.h"
#include "platform/grids/TRxDBGrid.h"
#include "platform/grids/TRxDateEdit.h"
#include "scenes.h"

#include <QCalendarWidget>
#include <QFrame>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// CustomerGrid reads one name per row by index, so this list needs at least as many names as its
// loop makes rows, ten.
const char* const kNames[] = {"Ñandú Café S.A.S.", "Distribuidora Andina", "Papelería El Sol",
                              "Ferretería Núñez",  "Comercial Bolívar",    "Textiles del Valle",
                              "Panadería La 70",   "Droguería Central",    "Muebles Araújo",
                              "Servicios 17 Ltda."};

QPixmap Dot(const QColor& colour) {
    QPixmap pixmap(12, 12);
    // A new pixmap has undefined content, so it is cleared first; the 10-pixel circle then keeps a
    // transparent margin of one pixel.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 10, 10);
    return pixmap;
}

// A grid over a small customer table, both owned by the grid.
TRxDBGrid* CustomerGrid() {
    auto* grid = new TRxDBGrid;
    grid->resize(560, 260);
    auto* table = new TRxMemoryData(grid);
    table->FieldDefs().Add(QStringLiteral("CODIGO"), ftInteger);
    table->FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 30);
    table->FieldDefs().Add(QStringLiteral("ACTIVO"), ftString, 1);
    table->FieldDefs().Add(QStringLiteral("SALDO"), ftFloat);
    table->Open();
    // Codes run from 1001 to 1010. Rows with i = 0, 3, 6 and 9 are N and the rest S, so both check
    // states and both dots appear; the balance grows from 125430.5 to 1254305.
    for (int i = 0; i < 10; ++i)
        table->AppendRecord({1001 + i, QString::fromUtf8(kNames[i]),
                             i % 3 ? QStringLiteral("S") : QStringLiteral("N"),
                             (i + 1) * 125430.5});
    table->First();
    // From the first row this goes to the third, code 1003, so the current row isn't simply the
    // top one.
    table->MoveBy(2);
    auto* source = new TDataSource(grid);
    source->SetDataSet(table);
    grid->SetDataSource(source);
    auto* images = new TImageList(grid);
    // The order matters: the image at 0 is green and goes with S, the first key of the state
    // column, and the one at 1 is red and goes with N.
    images->Add(Dot(QColor(0, 150, 70)));
    images->Add(Dot(QColor(200, 40, 40)));
    grid->AddColumn(QStringLiteral("CODIGO"))->Title.Caption = QStringLiteral("Código");
    grid->AddColumn(QStringLiteral("NOMBRE"))->Title.Caption = QStringLiteral("Nombre");
    TRxColumn* check = grid->AddColumn(QStringLiteral("ACTIVO"));
    check->Title.Caption = QStringLiteral("Activo");
    check->ButtonStyle = cbsCheckBox;
    check->ValueChecked = QStringLiteral("S");
    check->ValueUnchecked = QStringLiteral("N");
    check->SetWidth(50);
    // A second column on the same field as the check box: one shows the value as a check, the
    // other as an image picked by its position in KeyList.
    TRxColumn* state = grid->AddColumn(QStringLiteral("ACTIVO"));
    state->Title.Caption = QStringLiteral("Estado");
    state->ImageList = images;
    state->KeyList = {QStringLiteral("S"), QStringLiteral("N")};
    state->SetWidth(50);
    grid->AddColumn(QStringLiteral("SALDO"))->Title.Caption = QStringLiteral("Saldo");
    // Called once the five columns have their captions, styles, keys and widths, and before a
    // column is selected.
    grid->ColumnsChanged();
    grid->SetSelectedIndex(1);
    return grid;
}

QWidget* FilteredGrid() {
    TRxDBGrid* grid = CustomerGrid();
    grid->ShowFilterRow();
    // Box 1 belongs to the name column. The text occurs in four of the ten names: Papelería,
    // Ferretería, Panadería and Droguería.
    grid->FilterHeader()->FilterBox(1)->setText(QStringLiteral("ría"));
    return grid;
}

QWidget* InsertingGrid() {
    TRxDBGrid* grid = CustomerGrid();
    // The new record is left unposted so that the picture shows the grid while inserting; 1011 is
    // the code after the last row's.
    grid->DataSet()->Insert();
    grid->DataSet()->FieldByName(QStringLiteral("CODIGO"))->SetAsInteger(1011);
    return grid;
}

// The date edit with its calendar: the calendar's popup frame is shown inside the picture.
QWidget* DateEditOpen() {
    auto* window = new QWidget;
    window->resize(300, 250);
    auto* edit = new TRxDateEdit(window);
    edit->setGeometry(10, 10, 140, 24);
    edit->SetDate(EncodeDate(2026, 3, 5));
    edit->PopupCalendar();
    auto* popup = qobject_cast<QFrame*>(edit->Calendar()->parentWidget());
    // A grab of the window takes in only its children, so the popup is made a plain child of it.
    // Changing the parent hides a widget, hence the show below.
    popup->setParent(window, Qt::Widget);
    // Directly under the edit, whose top of 10 and height of 24 end at 34.
    popup->move(10, 34);
    popup->show();
    return window;
}

} // namespace

QList<Scene> GridScenes() {
    return {
        {QStringLiteral("grids_grid"), [] { return static_cast<QWidget*>(CustomerGrid()); }},
        {QStringLiteral("grids_filter_row"), FilteredGrid},
        {QStringLiteral("grids_inserting"), InsertingGrid},
        {QStringLiteral("grids_find_dialog"),
         [] { return static_cast<QWidget*>(new TGridFindDialog(CustomerGrid())); }},
        {QStringLiteral("grids_columns_dialog"),
         [] { return static_cast<QWidget*>(new TGridColumnsDialog(CustomerGrid())); }},
        {QStringLiteral("grids_sort_dialog"),
         [] { return static_cast<QWidget*>(new TGridSortDialog(CustomerGrid())); }},
        {QStringLiteral("grids_date_edit"), DateEditOpen},
    };
}
