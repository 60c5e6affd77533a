/*
 * Builds the widgets that edit a grid cell in place and gives the grid its side of the work:
 * creating, placing and closing them and sharing out their keys. A column's ButtonStyle picks the
 * editor in CreateCellEditor, and editor_ remembers it for the other methods. Once the base has
 * opened it, edit() adds the grid as event filter, so a key press meets the quick search first,
 * then the grid's keys, and last the editor. Double clicks and button clicks go back to the grid's
 * handlers.
 */
#include "controls/vexdbgrideditors.h"

#include "controls/vexdbgrid.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>

namespace {

// Hands the editor's double clicks (and those of its parts) to the grid's OnDblClick.
class DoubleClickToGrid : public QObject {
public:
    // Watches the parts that exist at this moment; a child added later would go unheard. The
    // editor owns this object, so both go together.
    DoubleClickToGrid(QWidget* editor, TVexDBGrid* grid)
        : QObject(editor), editor_(editor), grid_(grid) {
        editor->installEventFilter(this);
        for (QWidget* part : editor->findChildren<QWidget*>())
            part->installEventFilter(this);
    }

protected:
    // Inside a composite, the text and button have their own forwarders as well as the
    // composite's. Theirs stay silent here, so one double click calls OnDblClick once, with the
    // composite as the editor.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The parts of the composite editor speak for it.
        if (event->type() == QEvent::MouseButtonDblClick && grid_ && grid_->OnDblClick &&
            !qobject_cast<TVexCompositeCellEditor*>(editor_->parentWidget()))
            Guard(grid_, [this] { grid_->OnDblClick(editor_); });
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* editor_;
    QPointer<TVexDBGrid> grid_;
};

// Hidden until the grid places it, in the grid's colours, double clicks to the grid.
void TakeGridLook(QWidget* editor, TVexDBGrid* grid, const char* name) {
    editor->setObjectName(QString::fromLatin1(name));
    editor->hide();
    editor->setPalette(grid->palette());
    // A plain QWidget such as the composite paints no background of its own, so the cell
    // underneath would show through.
    editor->setAutoFillBackground(true);
}

// Call it last in an editor's constructor, when its child widgets are already there to be found.
void ForwardDoubleClicks(QWidget* editor, TVexDBGrid* grid) {
    new DoubleClickToGrid(editor, grid);
}

} // namespace

TVexButtonCellEditor::TVexButtonCellEditor(TVexDBGrid* grid, QWidget* parent)
    : QPushButton(QStringLiteral("..."), parent) {
    TakeGridLook(this, grid, "VexButtonEditor");
    setFixedWidth(kWidth);
    setFocusPolicy(Qt::NoFocus); // the cell keeps the keys
    connect(this, &QPushButton::clicked, grid,
            [grid, this] { Guard(grid, [&] { grid->EditButtonClick(this); }); });
    ForwardDoubleClicks(this, grid);
}

TVexStringCellEditor::TVexStringCellEditor(TVexDBGrid* grid, QWidget* parent)
    : QLineEdit(parent), grid_(grid) {
    TakeGridLook(this, grid, "VexStringEditor");
    setFrame(false);
    ForwardDoubleClicks(this, grid);
}

void TVexStringCellEditor::keyPressEvent(QKeyEvent* event) {
    // Home and End on the numeric keypad carry KeypadModifier, so it is masked out before
    // comparing. Shift+Home and Shift+End still reach QLineEdit and select text.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool homeOrEnd = event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
    if (grid_ && homeOrEnd && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
        Guard(grid_, [&] { grid_->EditorKeyDown(event); });
        return;
    }
    QLineEdit::keyPressEvent(event);
}

TVexPickListCellEditor::TVexPickListCellEditor(TVexDBGrid* grid, QWidget* parent)
    : QComboBox(parent) {
    // Being editable gives the combo box its inner line edit, which must exist before
    // ForwardDoubleClicks looks for parts.
    setEditable(true);
    TakeGridLook(this, grid, "VexPickListEditor");
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon); // no auto-size
    ForwardDoubleClicks(this, grid);
}

TVexCompositeCellEditor::TVexCompositeCellEditor(TVexDBGrid* grid, QWidget* parent)
    : QWidget(parent), string_(new TVexStringCellEditor(grid, this)),
      button_(new TVexButtonCellEditor(grid, this)) {
    TakeGridLook(this, grid, "VexButtonTextEditor");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(string_, 1);
    layout->addWidget(button_);
    // TakeGridLook hid both parts explicitly, and showing the parent does not undo that, so they
    // are shown here. They still stay off screen until the composite itself is shown.
    string_->show();
    button_->show();
    setFocusProxy(string_); // the text is the active part
    ForwardDoubleClicks(this, grid);
}

QString TVexCompositeCellEditor::Text() const {
    return string_->text();
}

void TVexCompositeCellEditor::SetText(const QString& text) {
    string_->setText(text);
}

TVexRxDBGridDateEditor::TVexRxDBGridDateEditor(TVexDBGrid* grid, QWidget* parent)
    : TCustomRxDateEdit(parent) {
    TakeGridLook(this, grid, "VexRxDbGridDateEditor");
    setFocusProxy(Edit());
    ForwardDoubleClicks(this, grid);
}

// --- the grid's side ---

QWidget* TVexDBGrid::CreateCellEditor(TRxColumn* column, TField* field, QWidget* parent) {
    // The form must know the grid as its active control before an editor takes the focus.
    auto* form = qobject_cast<TForm*>(window());
    const QWidget* focus = QApplication::focusWidget();
    if (form && focusPolicy() != Qt::NoFocus && isEnabled() && focus != this &&
        !isAncestorOf(focus))
        form->SetActiveControl(this);
    QWidget* editor = nullptr;
    // A column without a field gets the plain text editor under cbsAuto. A style not listed here
    // leaves the editor null, and editor_ is then cleared too.
    switch (column->ButtonStyle) {
    case cbsAuto:
        if (field && (field->DataType() == ftDate || field->DataType() == ftDateTime))
            editor = new TVexRxDBGridDateEditor(this, parent);
        else
            editor = new TVexStringCellEditor(this, parent);
        break;
    case cbsEllipsis:
        editor = new TVexCompositeCellEditor(this, parent);
        break;
    case cbsPickList: {
        auto* pickList = new TVexPickListCellEditor(this, parent);
        pickList->addItems(column->PickList);
        editor = pickList;
        break;
    }
    case cbsButton:
        editor = new TVexButtonCellEditor(this, parent);
        break;
    default:
        break;
    }
    editor_ = editor;
    return editor;
}

// The state is checked because Qt deletes a closed editor later, so editor_ can still point to one
// that is no longer in use.
QWidget* TVexDBGrid::CellEditor() const {
    return state() == EditingState ? editor_.data() : nullptr;
}

// For the composite this is its text part; a pick list or a lone button gives null.
QLineEdit* TVexDBGrid::EditorLine() const {
    QWidget* editor = CellEditor();
    if (!editor || !editor->isVisible())
        return nullptr;
    if (auto* composite = qobject_cast<TVexCompositeCellEditor*>(editor))
        return composite->StringEditor();
    return qobject_cast<QLineEdit*>(editor);
}

void TVexDBGrid::EditButtonClick(QWidget* button) {
    // A button inside a composite has coordinates relative to that composite, so the composite's
    // geometry is the one that can be matched to a cell. No cell there means column -1, a null
    // column and no action.
    QWidget* editor = qobject_cast<TVexCompositeCellEditor*>(button->parentWidget())
                          ? button->parentWidget()
                          : button;
    const QModelIndex index = indexAt(editor->geometry().center());
    TRxColumn* column = Columns().value(index.column());
    if (!column)
        return;
    if (column->ButtonStyle == cbsEllipsis) {
        // The clicked cell becomes the current one before the look-up is asked for.
        GoToCell(index.row(), index.column());
        SolicitarOjear(false);
    } else if (OnEditButtonClick) {
        OnEditButtonClick(column);
    }
}

void TVexDBGrid::EditorKeyDown(QKeyEvent* event) {
    // Goes straight to KeyDown, without the commit and close that EditorGridKey does first.
    KeyDown(event);
}

namespace {

// Plain arrows stay with the editor to move its cursor, while Ctrl+arrow belongs to the grid. Tab,
// Enter and Esc count with whatever modifiers they carry.
bool IsGridKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return mods == Qt::ControlModifier;
    default:
        return false;
    }
}

} // namespace

bool TVexDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    QWidget* before = editor_;
    // Qt runs the filter installed last first, so the grid's must go in after this call. Comparing
    // with the earlier editor skips the set-up when no new one was created.
    const bool opened = TRxDBGrid::edit(index, trigger, event);
    // Watched after the delegate's own filter is in place, so the grid sees these keys first.
    if (opened && editor_ && editor_ != before) {
        editor_->installEventFilter(this);
        for (QWidget* part : editor_->findChildren<QWidget*>())
            part->installEventFilter(this);
        PlaceButtonEditor();
    }
    return opened;
}

void TVexDBGrid::updateEditorGeometries() {
    TRxDBGrid::updateEditorGeometries();
    // The base lays the editor out over its cell, so a lone button must be put back at the right
    // end each time.
    PlaceButtonEditor();
}

void TVexDBGrid::PlaceButtonEditor() {
    auto* button = qobject_cast<TVexButtonCellEditor*>(CellEditor());
    if (!button || button->parentWidget() != viewport())
        return;
    const QRect cell = visualRect(currentIndex());
    // QRect::right() is left + width - 1, hence the + 1: a cell at 100 with width 80 has right()
    // 179, and the button's last pixel column is 179 too.
    button->setGeometry(cell.right() + 1 - TVexButtonCellEditor::kWidth, cell.top(),
                        TVexButtonCellEditor::kWidth, cell.height());
}

bool TVexDBGrid::EditorKeyPress(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !editor_ || state() != EditingState)
        return false;
    auto* part = qobject_cast<QWidget*>(watched);
    if (part != editor_ && !editor_->isAncestorOf(part))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    bool searched = false;
    // Typed text goes to the quick search rather than into the open cell.
    Guard(this, [&] { searched = QuickSearchKey(key); });
    if (searched)
        return true;
    if (!IsGridKey(key))
        return false;
    // The key counts as handled even when EditorGridKey returns false, so a refused value does not
    // let Tab or Enter through to the editor.
    Guard(this, [&] { EditorGridKey(key); });
    return true;
}

bool TVexDBGrid::EditorGridKey(QKeyEvent* event) {
    QWidget* editor = editor_;
    commitData(editor);
    // NoHint keeps Qt from moving to another cell by itself; KeyDown decides that. If the grid is
    // still editing afterwards, the key is dropped and the selection stays put.
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (state() == EditingState)
        return false;
    KeyDown(event);
    // KeyDown may have opened an editor already or moved the focus elsewhere, and in both cases
    // none is opened here.
    if (HasOption(dgAlwaysShowEditor) && state() != EditingState && hasFocus())
        edit(currentIndex());
    return true;
}
