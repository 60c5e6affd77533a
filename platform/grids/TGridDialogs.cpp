/*
 * Builds three dialogs over a grid: one searches a column, one orders and hides columns, one picks
 * sort fields. The find dialog calls the grid on each search and stays open. The other two copy
 * the grid's columns into a list, let the user tick and move rows there, and touch the grid only
 * when OK runs Apply. Those two share ListLayout, which wires the buttons to their MoveSelected
 * and Apply.
 */
#include "platform/grids/TGridDialogs.h"

#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/grids/TRxDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QPushButton* Button(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

// Up and down buttons beside a list, with OK and Cancel below.
QVBoxLayout* ListLayout(QDialog* dialog, QWidget* list, const std::function<void(int)>& move,
                        const std::function<void()>& apply) {
    // Installs the whole layout on the dialog. move gets -1 for up and 1 for down; both callbacks
    // are copied into the connections, so they may outlive this call but must not outlive what
    // they capture.
    auto* buttons = new QVBoxLayout;
    QPushButton* up = Button(QStringLiteral("Subir"), QStringLiteral("UpButton"), dialog);
    QPushButton* down = Button(QStringLiteral("Bajar"), QStringLiteral("DownButton"), dialog);
    QObject::connect(up, &QPushButton::clicked, dialog,
                     [dialog, move] { Guard(dialog, [&] { move(-1); }); });
    QObject::connect(down, &QPushButton::clicked, dialog,
                     [dialog, move] { Guard(dialog, [&] { move(1); }); });
    buttons->addWidget(up);
    buttons->addWidget(down);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(list);
    row->addLayout(buttons);
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkButton"));
    box->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, [dialog, apply] {
        // done is set only once apply() has run to its end, so an exception thrown in it does not
        // close the dialog as accepted.
        bool done = false;
        Guard(dialog, [&] {
            apply();
            done = true;
        });
        if (done)
            dialog->accept();
    });
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(row);
    layout->addWidget(box);
    return layout;
}

} // namespace

TGridFindDialog::TGridFindDialog(TRxDBGrid* grid)
    : QDialog(grid), grid_(grid), text_(new QLineEdit(this)), column_(new QComboBox(this)),
      anywhere_(new QRadioButton(QStringLiteral("En cualquier parte del texto"), this)),
      atStart_(new QRadioButton(QStringLiteral("Al inicio del texto"), this)) {
    setWindowTitle(QStringLiteral("Buscar"));
    text_->setObjectName(QStringLiteral("TextEdit"));
    column_->setObjectName(QStringLiteral("ColumnBox"));
    anywhere_->setChecked(true);
    const QList<TRxColumn*>& columns = grid->Columns();
    // Hidden columns are skipped, so a combo row is not a column index; the index travels as item
    // data. With columns 0, 1 and 2 and column 1 hidden, combo row 1 carries 2.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i]->Visible)
            column_->addItem(columns[i]->Caption(), i);
    // findData gives -1 when the grid's selected column is hidden, and the first listed column is
    // taken instead. With no visible column the box stays empty and its current index stays -1.
    column_->setCurrentIndex(std::max(column_->findData(grid->SelectedIndex()), 0));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Texto:"), text_);
    form->addRow(QStringLiteral("Columna:"), column_);
    form->addRow(QString(), anywhere_);
    form->addRow(QString(), atStart_);
    auto* box = new QDialogButtonBox(this);
    // ActionRole makes the button box neither accept nor reject, so a search leaves the dialog
    // open.
    QPushButton* find =
        box->addButton(QStringLiteral("Buscar siguiente"), QDialogButtonBox::ActionRole);
    find->setObjectName(QStringLiteral("FindButton"));
    find->setDefault(true);
    box->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CloseButton"));
    connect(find, &QPushButton::clicked, this, [this] { Guard(this, [this] { FindNext(); }); });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);
}

// Returns true on a match. An empty text or an empty column box returns false without a message;
// only a search that was really made and failed tells the user.
bool TGridFindDialog::FindNext() {
    if (text_->text().isEmpty() || column_->currentIndex() < 0)
        return false;
    if (grid_->FindText(text_->text(), column_->currentData().toInt(), atStart_->isChecked()))
        return true;
    Application()->ShowMessage(QStringLiteral("No se encontró \"%1\".").arg(text_->text()));
    return false;
}

TGridColumnsDialog::TGridColumnsDialog(TRxDBGrid* grid)
    : QDialog(grid), grid_(grid), list_(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Columnas"));
    list_->setObjectName(QStringLiteral("ColumnList"));
    for (TRxColumn* column : grid->Columns()) {
        auto* item = new QListWidgetItem(column->Caption(), list_);
        // The item keeps the column's bare pointer, stored as QObject* and cast back in Apply, so
        // the columns must live as long as the dialog can be accepted.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<QObject*>(column)));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(column->Visible ? Qt::Checked : Qt::Unchecked);
    }
    list_->setCurrentRow(0);
    ListLayout(
        this, list_, [this](int step) { MoveSelected(step); }, [this] { Apply(); });
}

// Moves the current item one place and keeps it current, so repeated clicks carry the same item
// on. At either end, or with no current item, nothing happens.
void TGridColumnsDialog::MoveSelected(int step) {
    const int from = list_->currentRow();
    const int to = from + step;
    if (from < 0 || to < 0 || to >= list_->count())
        return;
    // takeItem runs before the insertion, so the target counts in the shortened list. Moving row 1
    // of four down: three rows remain, and inserting at 2 puts the item just after its former
    // neighbour. The check state goes with the item.
    list_->insertItem(to, list_->takeItem(from));
    list_->setCurrentRow(to);
}

// Writes the visibility flags first and then passes the full order, hidden columns included, to
// the grid.
void TGridColumnsDialog::Apply() {
    QList<TRxColumn*> order;
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        auto* column = static_cast<TRxColumn*>(item->data(Qt::UserRole).value<QObject*>());
        column->Visible = item->checkState() == Qt::Checked;
        order.append(column);
    }
    grid_->SetColumnOrder(order);
}

// Lists the columns that have a field at this moment, hidden ones too. The check box in the first
// column includes the field in the sort; the one in the second makes it descending. Items hold the
// field's name, not a pointer to the field.
TGridSortDialog::TGridSortDialog(TRxDBGrid* grid)
    : QDialog(grid), grid_(grid), list_(new QTreeWidget(this)) {
    setWindowTitle(QStringLiteral("Ordenar"));
    list_->setObjectName(QStringLiteral("SortList"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("Campo"), QStringLiteral("Descendente")});
    for (TRxColumn* column : grid->Columns()) {
        if (!column->Field())
            continue;
        auto* item = new QTreeWidgetItem(list_, {column->Caption(), QString()});
        item->setData(0, Qt::UserRole, column->Field()->FieldName());
        item->setCheckState(0, Qt::Unchecked);
        item->setCheckState(1, Qt::Unchecked);
    }
    list_->setCurrentItem(list_->topLevelItem(0));
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    ListLayout(
        this, list_, [this](int step) { MoveSelected(step); }, [this] { Apply(); });
}

// Works like the columns dialog's move: the item is taken out before it is inserted, and a step
// past either end is ignored.
void TGridSortDialog::MoveSelected(int step) {
    const int from = list_->indexOfTopLevelItem(list_->currentItem());
    const int to = from + step;
    if (from < 0 || to < 0 || to >= list_->topLevelItemCount())
        return;
    list_->insertTopLevelItem(to, list_->takeTopLevelItem(from));
    list_->setCurrentItem(list_->topLevelItem(to));
}

// Row order gives the sort priority. With A ticked and descending, B unticked and C ticked, the
// grid gets A descending, then C ascending.
void TGridSortDialog::Apply() {
    QList<TSortField> fields;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            fields.append(
                {item->data(0, Qt::UserRole).toString(), item->checkState(1) == Qt::Checked});
    }
    // With no field ticked the grid is not called, so OK then leaves its present sort as it was.
    if (!fields.isEmpty())
        grid_->SortBy(fields);
}
