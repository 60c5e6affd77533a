/*
 * Extends the base grid with saving cell by cell, choosing a row for another window, a quick
 * filter and scrolling in step with a second grid. Leaving a cell, by key or by a move of the
 * selection, leads to PostSiProcede, which posts the record unless the field delays it. When the
 * model reports an active link or a new layout, ConfigurarColumnas sets up the columns from the
 * data dictionary and the answers to SendTieneOjear. With a CampoRel set, SeleccionarFila writes
 * the chosen value into that field and closes the window. Flags such as filterBusy_, syncing_ and
 * configuring_ keep these steps from re-entering themselves.
 */
#include "controls/vexdbgrid.h"

#include "base/exception.h"
#include "base/properties.h"
#include "base/variants.h"
#include "controls/VexorUtilsWin/navigation.h"
#include "controls/unitvexdlgsimpletextbox.h"
#include "controls/vexmessages.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/recordhelpers.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFields.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/controlfacts.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

const QColor TVexDBGrid::kBlueRow = QColor(204, 204, 255);
const QColor TVexDBGrid::kRedRow = QColor(255, 204, 204);

namespace {

const QString kS = QStringLiteral("S");
constexpr int kHintMs = 10000;

// The field types whose text goes to the clipboard; the rest (booleans, blobs ...) stay out.
bool Copiable(TFieldType type) {
    switch (type) {
    case ftString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftBytes:
    case ftVarBytes:
    case ftFixedChar:
    case ftWideString:
    case ftLargeint:
        return true;
    default:
        return false;
    }
}

// A TAB, CR or LF inside a value would shift the pasted sheet's columns or rows.
QString SheetCell(QString text) {
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

// Sets a flag for its lifetime.
class FlagScope {
public:
    // The destructor restores the earlier value rather than false, so an inner scope leaves the
    // flag of an outer one set.
    explicit FlagScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = was_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool was_;
};

bool Editing(const TDataSet* ds) {
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

} // namespace

TVexDBGrid::TVexDBGrid(QWidget* parent) : TRxDBGrid(parent) {
    OnEditButtonClick = [](TRxColumn*) {};
    SetOptions(Options() | dgTabs);
    KeyStrokes().DisableAll();
    ownSignals_ << connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
                           [this](int value) { PassScroll(Qt::Vertical, value); });
    ownSignals_ << connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
                           [this](int value) { PassScroll(Qt::Horizontal, value); });
    // Runs after the base rebuilt its columns for the newly active link.
    ownSignals_ << connect(Model(), &TDataSetTableModel::ActiveNotice, this, [this] {
        Guard(this, [this] {
            if (DataSet() && DataSet()->Active())
                ConfigurarColumnas();
        });
    });
    // A reopen under disabled controls whose fields changed makes new columns without the
    // link going active again.
    ownSignals_ << connect(Model(), &TDataSetTableModel::LayoutNotice, this, [this] {
        Guard(this, [this] {
            if (DataSet() && DataSet()->Active() && !ColumnsConfigured())
                ConfigurarColumnas();
        });
    });
    setToolTipDuration(kHintMs);
    // Tool tip events over the titles go to the header's viewport, not to the grid, so eventFilter
    // has to watch it.
    horizontalHeader()->viewport()->installEventFilter(this);
}

TVexDBGrid::~TVexDBGrid() {
    // The base class destructor still runs after this one. A signal raised there would run a
    // lambda on members that are already destroyed, so the connections are cut first.
    for (const QMetaObject::Connection& connection : std::as_const(ownSignals_))
        disconnect(connection);
}

bool TVexDBGrid::eventFilter(QObject* watched, QEvent* event) {
    // Title hints stay as long as the grid's own.
    if (watched == horizontalHeader()->viewport() && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int section = horizontalHeader()->logicalIndexAt(help->pos());
        const QString hint =
            Model()->headerData(section, Qt::Horizontal, Qt::ToolTipRole).toString();
        if (hint.isEmpty() || !ShowHint)
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), hint, horizontalHeader(), {}, kHintMs);
        // Handled even without a hint, so the header does not go on to show a tip of its own.
        return true;
    }
    if (EditorKeyPress(watched, event))
        return true;
    // Only the cell editors hold the focus among what the grid watches: the grid never
    // gets a focus-out when the focus leaves from one of them.
    if (event->type() == QEvent::FocusOut)
        Guard(this, [this] { DropEditorOptionOnLeaving(); });
    return TRxDBGrid::eventFilter(watched, event);
}

void TVexDBGrid::SetCampoRel(TField* field) {
    campoRel_ = field;
}

TFields* TVexDBGrid::GetCampos() const {
    TDataSet* ds = DataSet();
    return ds ? &ds->Fields() : nullptr;
}

int TVexDBGrid::GetNumCampos() const {
    const TDataSet* ds = DataSet();
    return ds ? ds->FieldCount() : 0;
}

// Gives indexes into the dataset's fields, not column positions. A negative n takes all fields,
// hidden ones too; 0 or an n beyond the column count looks at all columns; otherwise the first n
// columns are looked at. Hidden columns, hidden fields and columns without width are skipped
// within that range, so n = 3 with a second column of width 0 gives two indexes.
QList<int> TVexDBGrid::GetIndicesColumnas(int n) const {
    QList<int> result;
    const TDataSet* ds = DataSet();
    if (!ds)
        return result;
    if (n < 0) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            result.append(i);
        return result;
    }
    const QList<TRxColumn*>& columns = Columns();
    const int count = (n == 0 || n > columns.size()) ? static_cast<int>(columns.size()) : n;
    for (int i = 0; i < count; ++i) {
        const TRxColumn* column = columns[i];
        TField* field = column->Field();
        if (column->Visible && field && field->Visible() && columnWidth(i) > 0)
            result.append(ds->Fields().IndexOf(field));
    }
    return result;
}

// Builds tab-separated text with a header line and one line per record, walking the dataset from
// First to Eof. An empty list stands for the visible fields. Given indexes go straight to the
// field list, so they must lie in 0 to FieldCount - 1. A tab follows each cell, the last one too:
// fields A and B give the header A, tab, B, tab, CR LF.
QString TVexDBGrid::TextoFilas(QList<int> indexes) {
    TDataSet* ds = DataSet();
    if (!ds || ds->State() != dsBrowse)
        return {};
    if (indexes.isEmpty())
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields()[i]->Visible())
                indexes.append(i);
    QList<TField*> fields;
    for (int i : indexes) {
        TField* field = ds->Fields()[i];
        if (Copiable(field->DataType()))
            fields.append(field);
    }
    const TBookmark position = ds->GetBookmark();
    const TBusyCursor busy;
    QString text;
    // The position comes back before the controls are enabled, so they show the record the user
    // was on and not the end of the walk.
    auto restore = [&] {
        ds->GotoBookmark(position);
        ds->EnableControls();
    };
    ds->DisableControls();
    try {
        for (TField* field : fields)
            text += field->DisplayLabel() + u'\t';
        text += QStringLiteral("\r\n");
        for (ds->First(); !ds->Eof(); ds->Next()) {
            for (TField* field : fields)
                text += SheetCell(field->Text()) + u'\t';
            text += QStringLiteral("\r\n");
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return text;
}

void TVexDBGrid::CopiarFilas(QList<int> indexes) {
    const TDataSet* ds = DataSet();
    // TextoFilas would return an empty text in these cases; stopping here keeps it from replacing
    // what the clipboard holds.
    if (!ds || ds->State() != dsBrowse)
        return;
    QGuiApplication::clipboard()->setText(TextoFilas(std::move(indexes)));
}

bool TVexDBGrid::PuedeEditarCelda() {
    return CanEditThrough(SelectedField());
}

// Does more than ask: a true result means the dataset is now in edit or insert state. The column
// tested for read-only is the selected one, while field may be another, as when ClearCurrentField
// passes the key field of a look-up. A blob is accepted just when it has an OnSetText handler.
bool TVexDBGrid::CanEditThrough(TField* field) {
    TDataSet* ds = DataSet();
    const TRxColumn* column = SelectedColumn();
    if (ReadOnly() || !ds || !ds->Active() || !ds->CanModify() || !column || column->ReadOnly ||
        !field || !field->CanModify())
        return false;
    if (field->IsBlob() && !field->OnSetText)
        return false;
    if (!Editing(ds))
        ds->Edit();
    return Editing(ds);
}

bool TVexDBGrid::EsCaracterValido(QChar c) const {
    const TDataSet* ds = DataSet();
    const TField* field = SelectedField();
    return ds && ds->Active() && field && field->IsValidChar(c);
}

// Posts the whole record being edited, not just the field. The field decides through its own
// DelayPost and also gives the dataset; without one the grid's dataset is used. On a Firebird
// dataset the post is followed by a commit, and with InsercionManual by a refresh that keeps the
// position.
void TVexDBGrid::PostSiProcede(TField* field) {
    if (field && GetBoolProp(field, QStringLiteral("DelayPost")))
        return;
    // CampoRel belongs to another window's dataset.
    TDataSet* ds = field && field->DataSet() ? field->DataSet() : DataSet();
    if (!Editing(ds))
        return;
    auto* ib = qobject_cast<TIBCustomDataSet*>(ds);
    if (!ib) {
        ds->Post();
        return;
    }
    const bool manual = GetBoolProp(ib, QStringLiteral("InsercionManual"));
    ib->Post();
    TIBTransaction* transaction = ib->Transaction();
    // CommitRetaining makes the post permanent but keeps the transaction context, so open queries
    // stay open.
    if (transaction && transaction->InTransaction())
        transaction->CommitRetaining();
    if (manual)
        RefreshKeepingPosition(ib, true);
}

bool TVexDBGrid::PaintsCellProps() const {
    return !NombreCampoRojo.isEmpty() || !NombreCampoAzul.isEmpty() || TRxDBGrid::PaintsCellProps();
}

// Reads the field from the record the dataset stands on at the moment of the call, which is why
// CellBackground has no use for its row. A field the dataset does not have counts as not flagged.
bool TVexDBGrid::RowFlag(const QString& fieldName) const {
    if (fieldName.isEmpty())
        return false;
    const TDataSet* ds = DataSet();
    const TField* field = ds ? ds->FindField(fieldName) : nullptr;
    return field && field->Text() == kS;
}

void TVexDBGrid::CellBackground(int row, int column, TCellProps& props) {
    Q_UNUSED(row);
    Q_UNUSED(column);
    // A value that cannot be read keeps the colour reached so far.
    try {
        // Blue is set first and red second, so a record flagged in both fields turns red.
        if (RowFlag(NombreCampoAzul))
            props.Background = kBlueRow;
        if (RowFlag(NombreCampoRojo))
            props.Background = kRedRow;
    } catch (const std::exception&) {
    }
}

// A return inside the switch consumes the key; a break lets it go on to the decimal point check
// and the base grid. Tab takes the second way: the record is posted first and the key still
// reaches the base.
void TVexDBGrid::KeyDown(QKeyEvent* event) {
    // Before the decimal point becomes a comma below.
    if (QuickSearchKey(event))
        return;
    TDataSet* ds = DataSet();
    // Keys of the numeric pad carry KeypadModifier, which would make the comparisons with
    // NoModifier and ControlModifier fail.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        // During an edit, Escape drops the changes and the form stays open; it takes another
        // Escape to close it.
        if (Editing(ds))
            ds->Cancel();
        else
            CloseOwnerForm();
        return;
    case Qt::Key_Delete:
        if (mods == Qt::NoModifier) {
            ClearCurrentField();
            return;
        }
        break;
    case Qt::Key_Tab:
        if (Editing(ds))
            PostSiProcede(SelectedField());
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In a grid with a CampoRel, Enter on the first column picks the row. A row being inserted
        // is left out, so Enter there posts it and moves on as in an ordinary grid.
        if (campoRel_ && SelectedIndex() == 0 && ds && ds->State() != dsInsert) {
            SeleccionarFila();
            return;
        }
        if (Editing(ds))
            PostSiProcede(SelectedField());
        SaltoKey(event);
        return;
    case Qt::Key_End:
        if (mods == Qt::ControlModifier && ds && GetBoolProp(ds, QStringLiteral("GranTabla"))) {
            Application()->ShowMessage(QStringLiteral(
                "La tabla es demasiado grande.\rUtilice filtros y AvPág en lugar de Ctrl+Fin"));
            return;
        }
        break;
    case Qt::Key_Home:
        if (mods == Qt::NoModifier) {
            // Goes to the first column that has a width: with widths 0, 80 and 60 that is column
            // 1.
            for (int i = 0; i < Columns().size(); ++i)
                if (columnWidth(i) > 0) {
                    SetSelectedIndex(i);
                    return;
                }
            return;
        }
        break;
    default:
        if (mods == Qt::ControlModifier && CtrlArrow(event))
            return;
        break;
    }
    // A decimal point the field refuses is taken as the decimal comma.
    if (event->text() == QStringLiteral(".") && !EsCaracterValido(u'.')) {
        // The replacement goes straight to the base, so it does not run through the switch a
        // second time. EsCaracterValido is also false without a field or an active dataset, and
        // the point is replaced then too.
        QKeyEvent comma(event->type(), Qt::Key_Comma, event->modifiers(), QStringLiteral(","));
        TRxDBGrid::KeyDown(&comma);
        return;
    }
    TRxDBGrid::KeyDown(event);
}

// KeyDown has already checked that Ctrl is the sole modifier. The four arrows count as handled
// whatever the navigation function does. The record is posted before the move, while the grid's
// selected field is still the one that was edited.
bool TVexDBGrid::CtrlArrow(QKeyEvent* event) {
    bool (*move)(QWidget*) = nullptr;
    switch (event->key()) {
    case Qt::Key_Down:
        move = NavegarAbajo;
        break;
    case Qt::Key_Up:
        move = NavegarArriba;
        break;
    case Qt::Key_Right:
        move = NavegarDerecha;
        break;
    case Qt::Key_Left:
        move = NavegarIzquierda;
        break;
    default:
        return false;
    }
    if (Editing(DataSet()))
        PostSiProcede(SelectedField());
    move(this);
    return true;
}

// Moves the selection after Enter as the field's published Salto says; without a field or that
// property the selection stays where it is. The value -1 goes to the next row and one column to
// the left, while 0 and values below -1 act as Tab.
void TVexDBGrid::SaltoKey(QKeyEvent* event) {
    TField* field = SelectedField();
    const QString salto = QStringLiteral("Salto");
    if (!field || !IsPublishedProp(field, salto))
        return;
    const qint64 s = GetOrdProp(field, salto);
    if (s > 0) {
        // With 10 fields and a Salto of 4, column 2 leads to column 5 (2 + 4 - 1), and column 8 is
        // held at 9. A Salto of 1 stays on the column.
        SetSelectedIndex(
            std::min<int>(SelectedIndex() + static_cast<int>(s) - 1, GetNumCampos() - 1));
    } else if (s == -1) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        TRxDBGrid::KeyDown(&down);
        SetSelectedIndex(SelectedIndex() - 1);
    } else {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, event->modifiers());
        TRxDBGrid::KeyDown(&tab);
    }
}

void TVexDBGrid::ClearCurrentField() {
    TField* field = SelectedField();
    // A look-up shows a key field's choice: clearing that key clears the look-up.
    if (field && field->Lookup())
        field = field->DataSet()->FindField(field->KeyFields());
    // CanEditThrough puts the dataset into edit state, so Clear changes an open record; posting is
    // left to a later step such as leaving the cell.
    if (CanEditThrough(field))
        field->Clear();
}

void TVexDBGrid::CloseOwnerForm() {
    if (auto* form = qobject_cast<TForm*>(window()))
        form->Close();
}

// Leaving a cell of the edited record posts the record, also when the target is in the same row,
// so typing is saved cell by cell unless the field has DelayPost. It has to run before the
// selection moves, because currentIndex must still be the cell being left.
void TVexDBGrid::BeforeMoveSelection(int row, int column) {
    TRxDBGrid::BeforeMoveSelection(row, column);
    const QModelIndex current = currentIndex();
    TDataSet* ds = DataSet();
    // A view catching up with the dataset's cursor (an insert, a scroll) is no leaving.
    if (!current.isValid() || !Editing(ds) || current.row() != Model()->CurrentModelRow())
        return;
    // Tab from the last column of a row being inserted wraps to its first: keep inserting.
    if (ds->State() == dsInsert && row == current.row() &&
        current.column() == Columns().size() - 1 && column == 0)
        return;
    PostSiProcede(SelectedField());
}

// Repeats the base step until it meets a column with a width or runs out of columns. With widths
// 50, 0 and 70, a forward step from column 0 lands on 2. When the search ends below 0, the first
// step is returned, even if that column has no width.
int TVexDBGrid::TabColumnStep(int column, bool forward) const {
    const int step = TRxDBGrid::TabColumnStep(column, forward);
    int target = step;
    while (target >= 0 && target < Columns().size() && columnWidth(target) <= 0)
        target = TRxDBGrid::TabColumnStep(target, forward);
    return target >= 0 ? target : step;
}

void TVexDBGrid::SetOnRBtnCellClick(const TDBGridClickEvent& handler) {
    onRBtnCellClick_ = handler;
    // Clearing the handler leaves the option on, since the middle button's handler may still
    // depend on it.
    if (handler)
        SetOptions(Options() | dgAnyButtonCanSelect);
}

void TVexDBGrid::SetOnMBtnCellClick(const TDBGridClickEvent& handler) {
    onMBtnCellClick_ = handler;
    if (handler)
        SetOptions(Options() | dgAnyButtonCanSelect);
}

void TVexDBGrid::mouseReleaseEvent(QMouseEvent* event) {
    // The base raises OnCellClick for every button: detach it so each event comes once.
    const TCellClickEvent left = std::exchange(OnCellClick, nullptr);
    TRxDBGrid::mouseReleaseEvent(event);
    // Put back before the dispatch below, which reaches the left button's handler through this
    // member.
    OnCellClick = left;
    Guard(this, [&] {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (!index.isValid())
            return;
        TRxColumn* column = Columns().value(index.column());
        const TCellClickEvent* handler = nullptr;
        switch (event->button()) {
        case Qt::LeftButton:
            handler = &OnCellClick;
            break;
        case Qt::RightButton:
            handler = &onRBtnCellClick_;
            break;
        case Qt::MiddleButton:
            handler = &onMBtnCellClick_;
            break;
        default:
            break;
        }
        if (handler && *handler)
            (*handler)(column);
    });
}

// Gives the field whose value a choice hands over: the one CampoRel names in OjearCampo if this
// dataset has it, else the first field. A name the dataset does not know therefore falls back to
// the first field without notice.
TField* TVexDBGrid::GetCampoOjear() const {
    const TDataSet* ds = DataSet();
    if (!ds)
        return nullptr;
    if (campoRel_) {
        const QString name = GetStrProp(campoRel_, QStringLiteral("OjearCampo"));
        if (TField* field = name.isEmpty() ? nullptr : ds->FindField(name))
            return field;
    }
    return ds->FieldCount() > 0 ? ds->Fields()[0] : nullptr;
}

void TVexDBGrid::SolicitarOjear(bool filtrar) {
    SendOjear(this, filtrar);
}

void TVexDBGrid::MostrarFiltroRapido() {
    if (!HasOptionRx(rdgAllowQuickFilter))
        return;
    {
        // The flag keeps a GridLayoutChanged raised by ShowFilterRow from synchronizing half-way.
        // The block ends before the call below, which would return at once with the flag still
        // set.
        const FlagScope busy(filterBusy_);
        ShowFilterRow();
    }
    SincronizarFiltroRapido();
}

void TVexDBGrid::QuitarFiltroRapido() {
    if (!HasOptionRx(rdgFilter))
        return;
    {
        const FlagScope busy(filterBusy_);
        HideFilterRow();
    }
    SincronizarFiltroRapido();
}

// Carries the state of the filter row to a Firebird dataset, then checks the other direction: a
// row that is open over an unfiltered dataset is closed. In that case a second run, started after
// the flag is released, passes the changed state on to the dataset.
void TVexDBGrid::SincronizarFiltroRapido() {
    if (filterBusy_)
        return;
    bool rowClosed = false;
    {
        const FlagScope busy(filterBusy_);
        TDataSet* ds = DataSet();
        if (auto* ib = qobject_cast<TIBCustomDataSet*>(ds))
            ib->SetGridFiltered(HasOptionRx(rdgFilter));
        if (HasOptionRx(rdgFilter) && ds && !ds->Filtered()) {
            HideFilterRow();
            rowClosed = true;
        }
    }
    if (rowClosed)
        SincronizarFiltroRapido();
}

void TVexDBGrid::GridLayoutChanged() {
    // ConfigurarColumnas may change many columns in a row; layout notices are ignored meanwhile,
    // and ColumnsChanged follows once at its end.
    if (configuring_)
        return;
    TRxDBGrid::GridLayoutChanged();
    SincronizarFiltroRapido();
}

void TVexDBGrid::PassScroll(Qt::Orientation orientation, int value) {
    // When two grids name each other, the setValue below makes the partner call PassScroll in
    // turn. The partner finds this grid's syncing_ set and stops, so the value does not bounce
    // back.
    if (!syncGrid_ || syncing_ || syncGrid_->syncing_)
        return;
    const bool passes =
        SyncAction == ssaBoth ||
        (orientation == Qt::Vertical ? SyncAction == ssaVertical : SyncAction == ssaHorizontal);
    if (!passes)
        return;
    const FlagScope passing(syncing_);
    (orientation == Qt::Vertical ? syncGrid_->verticalScrollBar()
                                 : syncGrid_->horizontalScrollBar())
        ->setValue(value);
}

bool TVexDBGrid::event(QEvent* event) {
    if (event->type() == QEvent::Polish && !created_) {
        // Set before asking, so a further Polish event, even one that arrives during the call,
        // does not ask again.
        created_ = true;
        Guard(this, [this] {
            const std::optional<int> answer = SendControlCreado(this);
            if (answer && *answer < 0)
                readOnlyByMainWindow_ = true;
        });
    }
    return TRxDBGrid::event(event);
}

void TVexDBGrid::focusInEvent(QFocusEvent* event) {
    TRxDBGrid::focusInEvent(event);
    Guard(this, [this] {
        // Applied on each entry, so a read-only state that was lifted in between comes back.
        if (readOnlyByMainWindow_)
            SetReadOnly(true);
        if (HasOption(dgEditing) && !HasOption(dgAlwaysShowEditor) && AlwaysShowEditor) {
            SetOptions(Options() | dgAlwaysShowEditor);
            // Remembers that the option was added here; one that was already set stays on when the
            // focus leaves.
            editorShownByUs_ = true;
        }
    });
}

void TVexDBGrid::focusOutEvent(QFocusEvent* event) {
    Guard(this, [this] { DropEditorOptionOnLeaving(); });
    TRxDBGrid::focusOutEvent(event);
}

// The focus moving between the grid and its cell editor is no leaving of the grid.
void TVexDBGrid::DropEditorOptionOnLeaving() {
    // No focus widget at all counts as leaving, and so does a widget outside the grid; a cell
    // editor is a descendant of the grid and does not.
    const QWidget* focus = QApplication::focusWidget();
    if (!editorShownByUs_ || (focus && (focus == this || isAncestorOf(focus))))
        return;
    editorShownByUs_ = false;
    SetOptions(Options() & ~dgAlwaysShowEditor);
}

TRxColumn* TVexDBGrid::ColumnOf(const TField* field) const {
    for (TRxColumn* column : Columns())
        if (column->Field() == field)
            return column;
    return nullptr;
}

// Runs through the fields and looks up the column of each, skipping fields that have none. The
// ellipsis button is set first, so a dictionary entry with Sino replaces it with a check box when
// UsarCheckBox is on. If the dictionary has warnings, hints are switched on for the grid as well
// as the column, since eventFilter shows no title hint without the grid's ShowHint.
void TVexDBGrid::ConfigurarColumnas() {
    TDataSet* ds = DataSet();
    if (!ds)
        return;
    {
        const FlagScope setup(configuring_);
        const auto* ib = qobject_cast<const TIBCustomDataSet*>(ds);
        const auto* dictionary = ib ? qobject_cast<const TDicInterno*>(ib->DicInterno()) : nullptr;
        const bool warnings = dictionary && dictionary->TieneAdvertencias();
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* field = ds->Fields()[i];
            const std::optional<int> lookUp = SendTieneOjear(field);
            // Columns exist for visible fields only: they are found by their field.
            TRxColumn* column = ColumnOf(field);
            if (!column)
                continue;
            if (lookUp && *lookUp > 0)
                column->ButtonStyle = cbsEllipsis;
            const TCampo* entry = dictionary && (UsarCheckBox || warnings)
                                      ? dictionary->FindCampo(field->FieldName())
                                      : nullptr;
            if (!entry)
                continue;
            if (UsarCheckBox && entry->Sino) {
                column->ButtonStyle = cbsCheckBox;
                column->ValueChecked = kS;
                column->ValueUnchecked = QStringLiteral("N");
            }
            if (warnings) {
                ShowHint = true;
                column->ShowHint = true;
                column->Title.Hint = entry->Advertencia;
            }
        }
    }
    // Remembers which columns were set up, for ColumnsConfigured to compare at a later layout
    // notice.
    configured_.clear();
    for (TRxColumn* column : Columns())
        configured_.append(column);
    // Comes after the scope has ended, because GridLayoutChanged does nothing while configuring_
    // is set.
    ColumnsChanged();
}

// Compares the columns in order with those last set up, so a new, missing or moved column gives
// false and leads to another ConfigurarColumnas.
bool TVexDBGrid::ColumnsConfigured() const {
    const QList<TRxColumn*>& columns = Columns();
    if (columns.size() != configured_.size())
        return false;
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (configured_[i] != columns[i])
            return false;
    return true;
}

// Hands the chosen value to CampoRel and then closes the window. Without a CampoRel, without a
// field to read or with a read-only CampoRel the first part is skipped, and the window closes all
// the same. The exception for a refused row comes before anything is written or closed, so the
// user can pick another one.
void TVexDBGrid::SeleccionarFila() {
    TField* rel = campoRel_;
    TField* chosen = GetCampoOjear();
    if (rel && chosen && !rel->ReadOnly()) {
        const TDataSet* ds = chosen->DataSet();
        const TField* refused = ds->FindField(QStringLiteral("NO_F6"));
        if (!refused)
            refused = ds->FindField(QStringLiteral("S_NO_F6"));
        if (refused && refused->Text() == kS)
            throw Exception(QStringLiteral(
                "Este elemento no puede seleccionarse, pruebe con otro o consulte con el "
                "administrador de su sistema o con el servicio técnico"));
        // Changes still open in the chosen row are posted before its value is read, unless the
        // field delays posting.
        if (Editing(chosen->DataSet()))
            PostSiProcede(chosen);
        // The receiving window may refuse the first edit (a refresh under way): try once more.
        TDataSet* target = rel->DataSet();
        for (int attempt = 0; attempt < 2 && !Editing(target); ++attempt) {
            try {
                target->Edit();
            } catch (const std::exception&) {
            }
        }
        const QString handler = QStringLiteral("OnSeleccionOk");
        // An assigned handler takes the place of the plain copy, so it has to write the value into
        // the field itself if that is wanted.
        if (IsEventAssigned(rel, handler))
            GetEventProp<TNotifyEvent>(rel, handler)(rel);
        else
            rel->SetValue(chosen->Value());
        // Goes to the dataset of CampoRel, not to the grid's, because PostSiProcede takes the
        // dataset from the field.
        PostSiProcede(rel);
    }
    QWidget* owner = window();
    if (auto* framework = dynamic_cast<TVexFrameworkWindow*>(owner)) {
        framework->Aceptar();
        return;
    }
    if (auto* form = qobject_cast<TForm*>(owner)) {
        // A modal form ends through its result, which tells its caller that a row was chosen;
        // another form is simply closed.
        if (form->ShownModally())
            form->SetModalResult(mrOk);
        else
            form->Close();
    }
}

// Repeats the value of the previous record in the selected field. A Firebird dataset is asked for
// it directly; if that gives nothing, the cursor steps back one record, reads the value and
// returns by bookmark. An empty variant means no earlier value was found and ends the method,
// while a null is a real value and clears the field.
void TVexDBGrid::CopiarAnterior() {
    TDataSet* ds = DataSet();
    TField* field = SelectedField();
    if (ReadOnly() || !ds || !ds->Active() || ds->IsEmpty() || !field || field->ReadOnly())
        return;
    ds->DisableControls();
    // The destructor enables the controls on every way out, early returns and exceptions included.
    struct Enable {
        TDataSet* ds;
        ~Enable() { ds->EnableControls(); }
    } enable{ds};
    QVariant value;
    if (auto* ib = qobject_cast<TIBCustomDataSet*>(ds))
        ib->GetPreviousRecordValue(field, value);
    if (VarIsEmpty(value)) {
        if (ds->State() == dsInsert) {
            Application()->ShowMessage(
                QStringLiteral("No se puede repetir un dato cuando se está insertando una fila"));
            return;
        }
        const TBookmark position = ds->GetBookmark();
        ds->Prior();
        // Bof after Prior means there was no earlier record, so value stays empty and nothing is
        // copied.
        if (!ds->Bof())
            value = field->Value();
        ds->GotoBookmark(position);
    }
    if (VarIsEmpty(value))
        return;
    // An edit that was already open is left for the user to finish; one begun here is posted at
    // once, without asking for DelayPost.
    const bool started = !Editing(ds);
    if (started)
        ds->Edit();
    if (VarIsNull(value))
        field->Clear();
    else
        field->SetValue(value);
    if (started)
        ds->Post();
}

// Opens the text of a string or blob field in a box placed at the cell and takes it back when the
// box ends with mrOk and the text differs. The change stays in the open edit; posting is left to
// the grid's usual steps.
void TVexDBGrid::EditarTextoLargo() {
    TField* field = SelectedField();
    const bool isString = qobject_cast<TStringField*>(field) != nullptr;
    if (!field || (!isString && !field->IsBlob()))
        return;
    const QRect cell = CellRect(SelectedIndex(), currentIndex().row());
    const QPoint origin = viewport()->mapToGlobal(cell.isValid() ? cell.topLeft() : QPoint());
    // An open cell editor may hold typing that the field does not have yet, so its text and caret
    // are preferred to the field's.
    QLineEdit* line = isString ? EditorLine() : nullptr;
    QString text = line ? line->text() : field->Text();
    int caret = line ? line->cursorPosition() : 0;
    const QString given = text;
    // A read-only grid opens the box read-only; the field stays as it is for other controls.
    const bool readOnly = ReadOnly() || field->ReadOnly();
    const TModalResult result = EditarTextoSimple(origin.x(), origin.y(), text, readOnly, caret,
                                                  isString ? field->Size() : 0);
    if (result != mrOk || text == given || readOnly)
        return;
    TDataSet* ds = field->DataSet();
    if (!Editing(ds))
        ds->Edit();
    if (isString) {
        // Editor and field both get the new text; an editor left on the old one could write it
        // back over the field.
        if (line) {
            line->setText(text);
            line->setCursorPosition(caret);
        }
        field->SetText(text);
        return;
    }
    // An emptied text is stored as null rather than as an empty blob.
    if (text.isEmpty())
        field->Clear();
    else
        field->SetAsString(text);
    if (auto* blob = qobject_cast<TBlobField*>(field))
        blob->SetModified(true);
    if (auto* ib = qobject_cast<TIBCustomDataSet*>(ds))
        ib->RecordModified(true);
}
