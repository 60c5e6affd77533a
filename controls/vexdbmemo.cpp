/*
 * Binds a plain-text edit to one dataset field through a data link, whose callbacks load the field
 * into the document, switch the edit between read-only and writable, and hand the text back. Three
 * flags carry the state: loaded_ says that the document holds the value and not a blob's caption,
 * loadOnShow_ that a blob's load waits for the memo to be visible, and settingText_ that a text
 * change comes from the code. Typing first asks the link for edit mode, and losing the focus
 * stores the text. The look-up button is a sibling widget, so moves, resizes, shows and hides are
 * carried over to it.
 */
#include "controls/vexdbmemo.h"

#include "controls/VexorUtilsWin/navigation.h"
#include "controls/VexorUtilsWin/queries.h"
#include "controls/vexdbedit/dbcontrolrules.h"
#include "controls/vexmessages.h"
#include "platform/dataset/TDataSet.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/controlfacts.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>

namespace {

constexpr int kButtonWidth = 23;

// Only these types take their length limit from the field's Size in DataChange; other types leave
// MaxLength alone.
bool IsTextField(const TField* field) {
    const TFieldType type = field->DataType();
    return type == ftString || type == ftFixedChar || type == ftWideString ||
           type == ftFixedWideChar;
}

} // namespace

// The button is made on the parent so that it can stand outside the memo's own rectangle. Without
// a parent it starts as the memo's child, and ColocarBoton moves it once there is one.
TVexDBMemo::TVexDBMemo(QWidget* parent)
    : TLimitedPlainTextEdit(parent), button_(new QToolButton(parent ? parent : this)),
      labelCaptions_(new TStringList(this)), vexLabels_(new TVexLabelItems(this)) {
    link_.SetControl(this);
    link_.OnDataChange = [this](QObject*) { DataChange(); };
    link_.OnEditingChange = [this](QObject*) { EditingChange(); };
    link_.OnUpdateData = [this](QObject*) { UpdateData(); };
    link_.OnActiveChange = [this](QObject*) { ActiveChange(); };
    link_.OnFocusRequest = [this] {
        SetFocusVisible(this);
        return hasFocus();
    };
    labelCaptions_->OnChange = [this](QObject*) { RefrescarEtiquetas(); };
    setTabChangesFocus(true);
    setToolTipDuration(10000);
    button_->setText(QStringLiteral("..."));
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->resize(kButtonWidth, height());
    button_->hide();
    connect(button_, &QToolButton::clicked, this,
            [this] { Guard(this, [this] { PulsarBoton(); }); });
    connect(this, &QPlainTextEdit::textChanged, this,
            [this] { Guard(this, [this] { TextChanged(); }); });
    // Brings the link, the button and the edit's own flag into line with the initial values.
    // During construction this runs this class's version, not an override.
    SetReadOnly(false);
    ColocarBoton();
}

TVexDBMemo::~TVexDBMemo() {
    // The handlers go before the data source does: a notice sent while detaching would otherwise
    // run on a memo that is being destroyed.
    link_.OnDataChange = {};
    link_.OnEditingChange = {};
    link_.OnActiveChange = {};
    link_.OnUpdateData = {};
    link_.OnFocusRequest = {};
    labelCaptions_->OnChange = {};
    link_.SetDataSource(nullptr);
    // The button usually belongs to the memo's parent and would outlive the memo. If the parent
    // has deleted it already, the QPointer is null and the delete does nothing.
    delete button_.data();
}

void TVexDBMemo::SetDataSource(TDataSource* source) {
    link_.SetDataSource(source);
}

void TVexDBMemo::SetDataField(const QString& name) {
    // Must come before the new name is set, because ResetMaxLength compares the limit with the
    // field the link names at that moment.
    ResetMaxLength();
    link_.SetFieldName(name);
    ClearDictionaryCaptions(*labelCaptions_);
    FillDictionaryCaptions(*labelCaptions_, link_);
    ActualizarAyuda();
}

void TVexDBMemo::SetReadOnly(bool readOnly) {
    readOnlyAsSet_ = readOnly;
    ApplyReadOnly();
}

void TVexDBMemo::SetDirectInput(bool on) {
    directInput_ = on;
    ApplyReadOnly();
}

void TVexDBMemo::ApplyReadOnly() {
    // Both wishes are kept apart, so that either can change later. SetReadOnly(false) with
    // DirectInput off still leaves ReadOnly() true.
    readOnly_ = readOnlyAsSet_ || !directInput_;
    if (button_)
        button_->setEnabled(BotonHabilitado());
    link_.SetReadOnly(readOnly_);
    // With an active link the edit stays read-only until the record is being edited, even where
    // the memo may be written to.
    ShowReadOnly(readOnly_ || (link_.Active() && !link_.Editing()));
}

void TVexDBMemo::SetAutoDisplay(bool on) {
    if (on == autoDisplay_)
        return;
    autoDisplay_ = on;
    // Switching on loads at once, visible or not; switching off keeps the text already shown.
    if (on)
        CargarMemo();
}

void TVexDBMemo::SetButtonOnlyWhenFocused(bool on) {
    if (on == buttonOnlyWhenFocused_)
        return;
    buttonOnlyWhenFocused_ = on;
    UpdateButton();
}

void TVexDBMemo::SetColor(TColor color) {
    color_ = color;
    SetBaseColor(this, color);
}

void TVexDBMemo::SetLabelCaptions(const TStringList& captions) {
    labelCaptions_->Assign(captions);
}

void TVexDBMemo::SetScrollBars(int style) {
    scrollBars_ = style;
    const bool horizontal = style == ssHorizontal || style == ssBoth;
    const bool vertical = style == ssVertical || style == ssBoth;
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TVexDBMemo::PostSiProcede() {
    PostFieldIfNeeded(link_, this, false);
}

void TVexDBMemo::RefrescarEtiquetas() {
    vexLabels_->Refresh();
}

void TVexDBMemo::ActualizarAyuda() {
    const QString key = QStringLiteral("FieldName");
    const QString caption = Field() ? Field()->DisplayLabel() : DataField();
    // Compared first, since a write to the list can refresh the labels through its OnChange.
    if (labelCaptions_->Values(key) != caption)
        labelCaptions_->SetValues(key, caption);
}

// --- Data link handlers ---

namespace {

// The text as the memo shows it: the document keeps line breaks of any kind as "\n".
QString AsShown(QString text) {
    // The pair is replaced first: handling the lone "\r" first would turn "a\r\nb" into "a\n\nb".
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

// Whether the editor holds the text already. The document's length settles most cases
// without writing its whole text out or rewriting the line breaks, which for a long text
// cost as much as loading it; line breaks shown only ever shorten the text.
bool Shows(const QPlainTextEdit& editor, const QString& text) {
    // characterCount includes the closing paragraph separator: an empty document gives 1, and "ab"
    // gives 3.
    const qsizetype length = editor.document()->characterCount() - 1;
    if (length == 0)
        return text.isEmpty();
    if (length > text.size())
        return false;
    const QString shown = AsShown(text);
    return shown.size() == length && shown == editor.toPlainText();
}

} // namespace

// Only a text that differs is loaded: a reload would lose the caret and the selection, as
// when the first typed character puts the record into edit mode.
void TVexDBMemo::SetMemoText(const QString& text) {
    if (Shows(*this, text))
        return;
    // setPlainText emits textChanged; the flag keeps TextChanged from reporting the load to the
    // link as the user's change.
    const QScopedValueRollback<bool> scope(settingText_, true);
    setPlainText(text);
}

// Read-only keeps the keyboard caret, so the arrows move between lines while browsing.
void TVexDBMemo::ShowReadOnly(bool on) {
    setReadOnly(on);
    // setReadOnly(true) sets flags of its own without keyboard selection, so these must be set
    // after it. setReadOnly(false) brings back the full editing flags by itself.
    if (on)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TVexDBMemo::DataChange() {
    TField* field = Field();
    loadOnShow_ = false;
    if (!field) {
        SetMemoText(QString());
        loaded_ = false;
        SetMaxLength(0);
        return;
    }
    if (field->IsBlob()) {
        // With AutoDisplay off, a blob loaded by hand is loaded again only while its record is
        // being edited; on any other notice the caption comes back.
        const bool reload = autoDisplay_ || (link_.Editing() && loaded_);
        // CargarMemo returns at once while loaded_ is set, so it has to be cleared for the reload
        // to happen.
        loaded_ = false;
        // Out of sight (a page not shown, a window not yet shown) the text waits for the
        // memo to be shown: a walk through the records would read and lay out every text.
        if (reload && (isVisible() || link_.Editing())) {
            CargarMemo();
        } else {
            SetMemoText(QStringLiteral("(%1)").arg(field->DisplayLabel()));
            loadOnShow_ = reload;
        }
    } else {
        SetMemoText(field->DisplayText());
        loaded_ = true;
    }
    // Only a limit of 0 is replaced, so one set by hand survives the change of record.
    if (IsTextField(field) && MaxLength() == 0)
        SetMaxLength(field->Size());
    RefrescarEtiquetas();
}

void TVexDBMemo::CargarMemo() {
    loadOnShow_ = false;
    // A blob is read once; further calls do nothing until DataChange clears loaded_.
    if (loaded_)
        return;
    TField* field = Field();
    if (field && field->IsBlob())
        SetMemoText(field->AsString());
    loaded_ = true;
}

// Typing only once the record is being edited, which the key handling asks for.
void TVexDBMemo::EditingChange() {
    ShowReadOnly(!link_.Editing());
}

void TVexDBMemo::UpdateData() {
    // An unloaded blob shows only its caption, such as "(Notes)", which must not end up in the
    // field.
    if (loaded_ && link_.CanModify())
        Field()->SetAsString(toPlainText());
    RefrescarEtiquetas();
}

void TVexDBMemo::ActiveChange() {
    ShowReadOnly(link_.Active() ? !link_.Editing() : readOnly_);
    ResetMaxLength();
    ClearDictionaryCaptions(*labelCaptions_);
    FillDictionaryCaptions(*labelCaptions_, link_);
    ActualizarAyuda();
}

void TVexDBMemo::ResetMaxLength() {
    // A limit that LimitIsFieldSize recognises goes back to 0, which lets the next DataChange take
    // the size of the new field. Other limits stay.
    if (LimitIsFieldSize(link_, MaxLength()))
        SetMaxLength(0);
}

void TVexDBMemo::TextChanged() {
    // The link hears only of the user's changes, while OnChange fires for loads as well.
    if (!settingText_)
        link_.Modified();
    if (OnChange)
        OnChange(this);
}

// --- Entry and exit ---

bool TVexDBMemo::event(QEvent* event) {
    protection_.NotePolish(this, event);
    return TLimitedPlainTextEdit::event(event);
}

void TVexDBMemo::changeEvent(QEvent* event) {
    TLimitedPlainTextEdit::changeEvent(event);
    Guard(this, [&] {
        switch (event->type()) {
        case QEvent::EnabledChange:
            if (button_)
                button_->setEnabled(BotonHabilitado());
            break;
        case QEvent::LayoutDirectionChange:
            ColocarBoton();
            break;
        case QEvent::ParentChange:
            // Moving the button to the new parent hides it, as setParent does with any widget, so
            // UpdateButton has to follow.
            ColocarBoton();
            UpdateButton();
            break;
        default:
            break;
        }
    });
}

void TVexDBMemo::focusInEvent(QFocusEvent* event) {
    Guard(this, [&] {
        // -1 means the look-up question is open, so UpdateButton asks it again at each entry.
        // Leaving sets 0, which hides the button.
        lookUpState_ = -1;
        UpdateButton();
        TLimitedPlainTextEdit::focusInEvent(event);
        Entering();
    });
}

void TVexDBMemo::Entering() {
    TField* field = Field();
    if (!field)
        return;
    if (IsPublishedProp(field, QStringLiteral("HelpContext")))
        helpContext_ = int(GetOrdProp(field, QStringLiteral("HelpContext")));
    protection_.Enter(*this, link_.DataSet(), field);
}

void TVexDBMemo::focusOutEvent(QFocusEvent* event) {
    Guard(this, [&] {
        // A popup menu or a switch to another window takes the focus for a while only, so neither
        // counts as leaving the memo.
        const bool leaves = event->reason() != Qt::PopupFocusReason &&
                            event->reason() != Qt::ActiveWindowFocusReason;
        if (leaves)
            Leaving();
        TLimitedPlainTextEdit::focusOutEvent(event);
        if (leaves)
            EditingDone();
    });
}

void TVexDBMemo::Leaving() {
    protection_.Leave(*this);
    lookUpState_ = 0;
    UpdateButton();
}

// Errors propagate: the memo keeps no pending error.
void TVexDBMemo::EditingDone() {
    if (link_.CanModify() && link_.Editing()) {
        // If this throws, OnEditingDone is not fired, so its handler sees only texts that were
        // handed over.
        link_.UpdateRecord();
        if (OnEditingDone)
            OnEditingDone(this);
    } else {
        link_.Reset();
    }
}

// --- Keys ---

bool TVexDBMemo::PrepareClipboard() {
    if (!loaded_)
        return false;
    if (link_.CanModify()) {
        // Entering edit mode makes the link show the field again, which could move the caret and
        // selection that the cut or paste needs. The handler is taken off meanwhile and put back
        // even if Edit throws.
        const TNotifyEvent dataChange = link_.OnDataChange;
        link_.OnDataChange = {};
        const auto restore = qScopeGuard([&] { link_.OnDataChange = dataChange; });
        link_.Edit();
        link_.Modified();
    }
    return true;
}

void TVexDBMemo::insertFromMimeData(const QMimeData* source) {
    Guard(this, [&] {
        // Qt sends pasted and dropped text through here, so a paste from the context menu is
        // prepared too.
        if (PrepareClipboard())
            TLimitedPlainTextEdit::insertFromMimeData(source);
    });
}

void TVexDBMemo::keyPressEvent(QKeyEvent* event) {
    Guard(this, [&] {
        // A key passes three filters before it reaches the editor: KeyDown takes navigation and
        // commands, PrepareClipboard readies cut and paste, and TypedChar drops characters the
        // field refuses.
        if (hasFocus() && Field()) {
            if (KeyDown(event))
                return;
            if ((event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) &&
                !PrepareClipboard())
                return;
            if (!TypedChar(event))
                return;
        }
        TLimitedPlainTextEdit::keyPressEvent(event);
    });
}

bool TVexDBMemo::KeyDown(QKeyEvent* event) {
    TDataSet* dataSet = Field()->DataSet();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QTextCursor cursor = textCursor();
    const int length = TextLength();
    // An empty memo counts as fully selected (0 - 0 == 0), so Left and Right may leave it at once.
    const bool allSelected = cursor.selectionEnd() - cursor.selectionStart() == length;
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        RecordNavigationKey(this, dataSet, event->key() == Qt::Key_PageDown,
                            mods.testFlag(Qt::ControlModifier), [this] { selectAll(); });
        return true;
    case Qt::Key_Escape: {
        // The first Escape only puts the field's text back; once the dataset is no longer being
        // edited, Escape asks the form to close.
        if (InEditState(dataSet)) {
            link_.Reset();
            selectAll();
            return true;
        }
        if (TForm* form = GetOwnerForm(this)) {
            // Closing can destroy the form and the memo with it, so the guard is checked before
            // any member is touched again.
            const QPointer<TForm> guard(form);
            form->Close();
            if (!guard || guard->isHidden() || guard->ModalResult() != mrNone)
                return true;
        }
        if (loaded_)
            link_.Reset();
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (wantReturns_ || (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
            return false;
        NavegarIntro(this);
        return true;
    case Qt::Key_Right:
        // Navigation is tried only at the edge of the text; when it declines, the arrow goes on to
        // the editor.
        return (allSelected || cursor.position() >= length) && NavegarDerecha(this);
    case Qt::Key_Left:
        return (allSelected || cursor.position() == 0) && NavegarIzquierda(this);
    case Qt::Key_F3:
        return true;
    case Qt::Key_F2: {
        QTextCursor moved = cursor;
        if (cursor.position() < length) {
            moved.setPosition(length);
            setTextCursor(moved);
        } else {
            selectAll();
        }
        return true;
    }
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Edit is asked last, so a key that is refused anyway does not put the record into edit
        // mode.
        return !loaded_ || !FieldEditable(Field()) || !link_.Edit();
    default:
        return false;
    }
}

bool TVexDBMemo::TypedChar(QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty())
        return true;
    const QChar c = text.at(0);
    // On an unloaded blob, Enter loads the text and is used up by that; the next one is typed as a
    // line break.
    if (c == QLatin1Char('\r')) {
        if (loaded_)
            return link_.Edit();
        CargarMemo();
        return false;
    }
    const ushort code = c.unicode();
    if (code >= 32 && event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return true; // a command (select all ...), not a character
    // The listed control codes change the text, so they need an editable field and edit mode, but
    // IsValidChar is asked only from 32 up. Code 3, sent by Ctrl+C, passes without edit mode.
    const bool typed = (code >= 32 && code != 127) || code == 8 || code == 9 || code == 10 ||
                       code == 22 || code == 24 || code == 26;
    if (!typed)
        return true;
    TField* field = Field();
    return loaded_ && FieldEditable(field) && (code < 32 || field->IsValidChar(c)) && link_.Edit();
}

// --- Look-up button ---

bool TVexDBMemo::CalcularBotonVisible() {
    // Without an answer the state stays negative: the button is hidden and the next call asks
    // again.
    if (lookUpState_ < 0)
        if (const std::optional<int> answer = SendTieneOjear(this))
            lookUpState_ = *answer;
    return ControlVisible(this) && (hasFocus() || !buttonOnlyWhenFocused_) && lookUpState_ > 0;
}

void TVexDBMemo::UpdateButton() {
    if (button_)
        button_->setVisible(CalcularBotonVisible());
}

bool TVexDBMemo::BotonHabilitado() const {
    return !readOnly_ && isEnabled();
}

// On the memo's parent, touching its right side (its left one right to left).
void TVexDBMemo::ColocarBoton() {
    if (!button_)
        return;
    QWidget* parent = parentWidget();
    if (parent && button_->parentWidget() != parent) {
        button_->setParent(parent);
        button_->setFocusPolicy(Qt::NoFocus);
    }
    // A memo at x = 100 with a width of 200 puts the button at 300, or at 100 - 23 = 77 when the
    // layout runs right to left.
    const int left = layoutDirection() == Qt::RightToLeft ? x() - kButtonWidth : x() + width();
    button_->setGeometry(left, y(), kButtonWidth, height());
    button_->raise();
}

void TVexDBMemo::PulsarBoton() {
    if (readOnly_)
        return;
    if (OnButtonClick)
        OnButtonClick(this);
    else
        SendOjear(this, false);
}

void TVexDBMemo::moveEvent(QMoveEvent* event) {
    TLimitedPlainTextEdit::moveEvent(event);
    Guard(this, [this] {
        ColocarBoton();
        RefrescarEtiquetas();
    });
}

void TVexDBMemo::resizeEvent(QResizeEvent* event) {
    TLimitedPlainTextEdit::resizeEvent(event);
    Guard(this, [this] { ColocarBoton(); });
}

void TVexDBMemo::showEvent(QShowEvent* event) {
    TLimitedPlainTextEdit::showEvent(event);
    Guard(this, [this] {
        // Makes up for the load that DataChange put off while the memo was out of sight.
        if (loadOnShow_)
            CargarMemo();
        UpdateButton();
    });
}

void TVexDBMemo::hideEvent(QHideEvent* event) {
    TLimitedPlainTextEdit::hideEvent(event);
    Guard(this, [this] { UpdateButton(); });
}
