/*
 * Binds a single-line edit to one field of a dataset: the link's callbacks bring the field's
 * value, mask, limit and alignment into the edit, and the typed text goes back through UpdateData.
 * Focus drives the record. Entering loads the field and asks about the look-up button, while
 * leaving runs EditingDone and then Leaving, in that order, because the first stores a refusal in
 * pendingError_ and the second raises it or posts. A key passes KeyDown, then TypedText, and only
 * then QLineEdit. Colours, captions and hints are worked out again when the link reports a change
 * of activity or layout.
 */
#include "controls/vexdbedit/TVexDBEdit.h"

#include "base/exception.h"
#include "controls/VexorUtilsWin/navigation.h"
#include "controls/VexorUtilsWin/queries.h"
#include "controls/unitvexdlgsimpletextbox.h"
#include "controls/vexdbedit/dbcontrolrules.h"
#include "controls/vexmessages.h"
#include "data/vexdbdic.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TFields.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/controlfacts.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QStyle>
#include <QToolButton>

#include <utility>

namespace {

constexpr int kNoLimit = 32767; // QLineEdit's own "no limit"

// DataChange takes the field's Size() as typing limit for these types only. The field must not be
// null.
bool IsTextField(const TField* field) {
    switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
        return true;
    default:
        return false;
    }
}

Qt::Alignment QtAlignment(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

TVexDBEdit::TVexDBEdit(QWidget* parent)
    : QLineEdit(parent), button_(new QToolButton(this)), labelCaptions_(new TStringList(this)),
      vexLabels_(new TVexLabelItems(this)) {
    // The callbacks that capture this are cleared again in the destructor.
    link_.SetControl(this);
    link_.OnDataChange = [this](QObject*) { DataChange(); };
    link_.OnEditingChange = [](QObject*) {};
    link_.OnUpdateData = [this](QObject*) { UpdateData(); };
    link_.OnActiveChange = [this](QObject*) { ActiveChange(); };
    link_.OnLayoutChange = [this](QObject*) { LayoutChange(); };
    link_.OnFocusRequest = [this] {
        SetFocusVisible(this);
        return hasFocus();
    };
    labelCaptions_->OnChange = [this](QObject*) { RefrescarEtiquetas(); };
    resize(width(), 20);
    setToolTipDuration(10000);
    button_->setText(QStringLiteral("..."));
    // Without its own cursor the button would inherit the edit's text cursor.
    button_->setCursor(Qt::ArrowCursor);
    // A button that took the focus would make the edit lose it on a click, and focusOutEvent would
    // write and perhaps post the record before the look-up starts.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->hide();
    connect(button_, &QToolButton::clicked, this,
            [this] { Guard(this, [this] { ButtonClick(); }); });
    // textChanged also fires for setText, not just for typing, so text put in by ShowFieldText or
    // EditarTextoLargo reaches TextChanged as well.
    connect(this, &QLineEdit::textChanged, this,
            [this] { Guard(this, [this] { TextChanged(); }); });
}

// The callbacks go before the data source is detached, so nothing the detaching triggers can
// refresh an edit that is being destroyed.
TVexDBEdit::~TVexDBEdit() {
    link_.OnDataChange = {};
    link_.OnActiveChange = {};
    link_.OnLayoutChange = {};
    link_.OnUpdateData = {};
    link_.OnFocusRequest = {};
    labelCaptions_->OnChange = {};
    link_.SetDataSource(nullptr);
}

TDataSource* TVexDBEdit::DataSource() const {
    return link_.DataSource();
}

void TVexDBEdit::SetDataSource(TDataSource* source) {
    link_.SetDataSource(source);
}

void TVexDBEdit::SetDataField(const QString& name) {
    // Must come before the name changes, because the limit is compared with the size of the old
    // field. A limit of 30 taken from a 30-character field is dropped, and one of 10 set by hand
    // stays.
    ResetMaxLength();
    link_.SetFieldName(name);
    const TDataSet* dataSet = link_.DataSet();
    if (dataSet && !dataSet->ControlsDisabled()) {
        ClearDictionaryCaptions(*labelCaptions_);
        FillDictionaryCaptions(*labelCaptions_, link_);
        ActualizarAyuda();
    }
}

void TVexDBEdit::SetReadOnly(bool readOnly) {
    // The widget's own flag is set on every call. The link and the colour follow only when the
    // link's flag really changes.
    setReadOnly(readOnly);
    if (readOnly == link_.ReadOnly())
        return;
    link_.SetReadOnly(readOnly);
    ColourRule();
}

bool TVexDBEdit::TabStop() const {
    return ::TabStop(this);
}

void TVexDBEdit::SetTabStop(bool on) {
    ::SetTabStop(this, on);
}

// QLineEdit has no separate value for "no limit", so 32767 stands for it: SetMaxLength(0) stores
// 32767, which reads back as 0, while 40 stays 40.
int TVexDBEdit::MaxLength() const {
    return maxLength() >= kNoLimit ? 0 : maxLength();
}

void TVexDBEdit::SetMaxLength(int length) {
    setMaxLength(length > 0 ? length : kNoLimit);
}

// A colour set from outside is also kept in normalColor_, to which ColourRule returns. ColourRule
// switches rememberColor_ off while it paints, otherwise a read-only or highlight colour would
// become the normal one.
void TVexDBEdit::SetColor(TColor color) {
    color_ = color;
    SetBaseColor(this, color);
    if (rememberColor_)
        normalColor_ = color;
}

void TVexDBEdit::ApplyColor(TColor color) {
    if (color != color_)
        SetColor(color);
}

void TVexDBEdit::SetReadOnlyColor(TColor color) {
    if (color == readOnlyColor_)
        return;
    readOnlyColor_ = color;
    ColourRule();
}

void TVexDBEdit::SetHighlighted(bool on) {
    if (on == highlighted_)
        return;
    highlighted_ = on;
    ColourRule();
}

void TVexDBEdit::SetHighlightColor(TColor color) {
    if (color == highlightColor_)
        return;
    highlightColor_ = color;
    ColourRule();
}

// Highlight first, then read-only, else the colour the edit was given; nothing at all
// while no read-only colour is set.
void TVexDBEdit::ColourRule() {
    if (readOnlyColor_ == clDefault)
        return;
    // Either the edit or the field itself can make the value read-only.
    const bool readOnly = link_.ReadOnly() || (Field() && Field()->ReadOnly());
    rememberColor_ = false;
    // The flag comes back on every way out, also when setting a colour throws.
    const auto remember = qScopeGuard([this] { rememberColor_ = true; });
    if (highlighted_)
        ApplyColor(highlightColor_);
    else if (readOnly)
        ApplyColor(readOnlyColor_);
    else
        ApplyColor(normalColor_);
}

void TVexDBEdit::SetLabelCaptions(const TStringList& captions) {
    labelCaptions_->Assign(captions);
}

// The text is kept even while hints are off, so SetHint and SetShowHint can be called in either
// order.
void TVexDBEdit::SetHint(const QString& hint) {
    hint_ = hint;
    setToolTip(showHint_ ? hint_ : QString());
}

void TVexDBEdit::SetShowHint(bool on) {
    showHint_ = on;
    setToolTip(showHint_ ? hint_ : QString());
}

QString TVexDBEdit::TextoEnlazado() const {
    return link_.Active() ? text() : QString();
}

void TVexDBEdit::RefrescarEtiquetas() {
    vexLabels_->Refresh();
}

void TVexDBEdit::ActualizarAyuda() {
    const QString key = QStringLiteral("FieldName");
    TField* field = Field();
    if (!field) {
        // The caption is written only when it differs, since a change to the list runs OnChange
        // and refreshes the labels. Without a field the data field's name stands in for the
        // display label.
        if (labelCaptions_->Values(key) != DataField())
            labelCaptions_->SetValues(key, DataField());
        return;
    }
    if (IsPublishedProp(field, QStringLiteral("HelpContext")))
        helpContext_ = int(GetOrdProp(field, QStringLiteral("HelpContext")));
    if (IsPublishedProp(field, QStringLiteral("Ayuda"))) {
        const QString help = GetStrProp(field, QStringLiteral("Ayuda"));
        // An empty help text leaves the present hint and its visibility alone.
        if (!help.isEmpty()) {
            SetHint(help);
            SetShowHint(true);
        }
    }
    if (labelCaptions_->Values(key) != field->DisplayLabel())
        labelCaptions_->SetValues(key, field->DisplayLabel());
}

void TVexDBEdit::SolicitarOjear(bool filtrar) {
    SendOjear(this, filtrar);
}

// --- Data link handlers ---

void TVexDBEdit::DataChange() {
    TField* field = Field();
    // With no field the edit is emptied. The mask goes before the text, and a custom mask survives
    // in editMask_ for the next field.
    if (!field) {
        if (!customEditMask_)
            editMask_.clear();
        shownMask_ = TEditMaskInfo(QString());
        setInputMask(QString());
        setText(QString());
        SetMaxLength(0);
        return;
    }
    if (!customEditMask_)
        editMask_ = field->EditMask();
    setAlignment(QtAlignment(field->Alignment()));
    // The editing form is shown only with the focus in the edit and a link that can be modified;
    // otherwise the display text is shown.
    ShowFieldText(hasFocus() && link_.CanModify());
    // Only an edit without a limit takes the field's size, so a smaller limit set by hand is not
    // widened. ResetMaxLength later takes this limit back.
    if (IsTextField(field) && MaxLength() == 0)
        SetMaxLength(field->Size());
    RefrescarEtiquetas();
}

// The field's edit text under the mask while the user can change it (caret and selection
// kept), else its display text without the mask.
void TVexDBEdit::ShowFieldText(bool editing) {
    TField* field = Field();
    if (!editing) {
        // The mask is removed before setText, because QLineEdit would otherwise force the display
        // text into it.
        shownMask_ = TEditMaskInfo(QString());
        setInputMask(QString());
        setText(field->DisplayText());
        return;
    }
    // Read before the mask and the text are set, as both move the caret and drop the selection.
    const int caret = cursorPosition();
    const int selStart = selectionStart();
    const int selLength = selectedText().size();
    shownMask_ = TEditMaskInfo(editMask_);
    setInputMask(shownMask_.InputMask());
    setText(field->Text());
    // selectionStart() is -1 when nothing is selected, and then only the caret is put back.
    if (selStart >= 0 && selLength > 0)
        setSelection(selStart, selLength);
    else
        setCursorPosition(caret);
}

// A limit equal to the field's size counts as taken from the field, even if it was set by hand.
// Clearing it lets DataChange derive the limit of the next field.
void TVexDBEdit::ResetMaxLength() {
    if (LimitIsFieldSize(link_, MaxLength()))
        SetMaxLength(0);
}

void TVexDBEdit::ActiveChange() {
    ResetMaxLength();
    // Cleared before filling, since the new entry may have fewer description lines and old ones
    // would remain.
    ClearDictionaryCaptions(*labelCaptions_);
    FillDictionaryCaptions(*labelCaptions_, link_);
    ActualizarAyuda();
    ColourRule();
    ApplyDictionaryHint();
}

// A warning of the dictionary becomes the hint of an edit that has none, and the entry's
// highlight its own (without repainting: the next colour rule shows it).
void TVexDBEdit::ApplyDictionaryHint() {
    // A hint that is already there, such as the help text ActualizarAyuda has just taken from the
    // field, ends the method, and highlighted_ keeps its value.
    if (!hint_.isEmpty() || !link_.Active())
        return;
    const auto* dataSet = qobject_cast<const TIBCustomDataSet*>(link_.DataSet());
    const auto* dictionary = dataSet ? qobject_cast<TDicInterno*>(dataSet->DicInterno()) : nullptr;
    if (!dictionary || !dictionary->TieneAdvertencias())
        return;
    const TCampo* entry = dictionary->FindCampo(DataField());
    if (!entry)
        return;
    if (!entry->Advertencia.isEmpty()) {
        SetHint(entry->Advertencia);
        SetShowHint(true);
    }
    highlighted_ = entry->Resaltado;
}

void TVexDBEdit::LayoutChange() {
    ActualizarAyuda();
    RefrescarEtiquetas();
    ColourRule();
}

void TVexDBEdit::UpdateData() {
    QString value = text();
    if (!shownMask_.IsEmpty()) {
        // Under a mask text() leaves out the blanks, while displayText() keeps each character at
        // its mask position.
        const QString shown = displayText();
        // An untouched mask passes as no entry, but a half-filled one is refused before the field
        // is changed. On leaving, EditingDone catches this exception and keeps its message.
        if (!shownMask_.NothingEntered(shown) && !hasAcceptableInput())
            throw Exception(IncompleteMaskMessage());
        value = shownMask_.ValueText(shown);
    }
    Field()->SetText(value);
    RefrescarEtiquetas();
}

void TVexDBEdit::TextChanged() {
    // The link is told first, so an OnChange handler runs with the change already noted.
    link_.Modified();
    if (OnChange)
        OnChange(this);
}

// --- Entry and exit ---

namespace {

// A popup opening or closing, another window taking or giving back the activation.
bool IsActivationOnly(const QFocusEvent& event) {
    return event.reason() == Qt::PopupFocusReason || event.reason() == Qt::ActiveWindowFocusReason;
}

} // namespace

bool TVexDBEdit::event(QEvent* event) {
    protection_.NotePolish(this, event);
    // Posted by Leaving after a failure. It is handled here and goes no further.
    if (event->type() == VexEventType(vmDeferredFocus)) {
        Guard(this, [this] { SetFocusVisible(this); });
        return true;
    }
    return QLineEdit::event(event);
}

// Every focus-in uses up notLeft_. Entering is skipped only if both the last exit and this return
// were activation changes, so a click into the edit after a popup still counts as a new entry.
void TVexDBEdit::focusInEvent(QFocusEvent* event) {
    Guard(this, [&] {
        QLineEdit::focusInEvent(event);
        // Back from a popup or another window: the field was never left, and the text typed
        // (or put in by the long-text box) is still to be written.
        const bool back = std::exchange(notLeft_, false) && IsActivationOnly(*event);
        if (!back)
            Entering();
    });
}

void TVexDBEdit::Entering() {
    if (OnEnter)
        OnEnter(this);
    HacerVisibleEnScroll(this);
    // Cut, paste and clear come through this edit itself: the field's value shows again.
    link_.Reset();
    if (!Field())
        return;
    // -1 makes RecalcButton ask the main window again on each entry, so an answer from an earlier
    // visit is not reused.
    lookUpState_ = -1;
    RecalcButton();
    protection_.Enter(*this, link_.DataSet(), Field());
    update();
}

// Not when a popup opens or another window takes over: the user has not left the field.
void TVexDBEdit::focusOutEvent(QFocusEvent* event) {
    Guard(this, [&] {
        QLineEdit::focusOutEvent(event);
        notLeft_ = IsActivationOnly(*event);
        if (notLeft_)
            return;
        // EditingDone lets no standard exception from the write out, so Leaving still runs and can
        // deal with the refusal.
        EditingDone();
        Leaving();
    });
}

void TVexDBEdit::EditingDone() {
    if (OnEditingDone)
        OnEditingDone(this);
    try {
        // Cleared first, so that a value accepted now does not raise the message of an earlier
        // refusal.
        pendingError_.clear();
        link_.UpdateRecord();
        if (Field()) {
            ShowFieldText(false);
            link_.Reset();
        }
    } catch (const std::exception& error) {
        pendingError_ = MessageOf(error);
    }
}

// A refused value or a failed post cancels the record and brings the focus back once the
// focus change is over (from inside it Qt would bounce between two failing edits).
void TVexDBEdit::Leaving() {
    try {
        // Outside edit mode there is nothing to post, and a pending error is not raised either.
        if (link_.Active() && link_.Editing()) {
            if (!pendingError_.isEmpty())
                throw Exception(pendingError_);
            PostSiProcede();
        }
    } catch (...) {
        // Asked again here, because the failed step may already have taken the dataset out of edit
        // mode.
        if (TDataSet* dataSet = link_.DataSet(); InEditState(dataSet))
            dataSet->Cancel();
        PostVexMessage(this, new TVexMessageEvent(vmDeferredFocus));
        // Goes on to the Guard in focusOutEvent. The protection, OnExit and the button are left as
        // they are, since the edit does not count as left.
        throw;
    }
    protection_.Leave(*this);
    if (OnExit)
        OnExit(this);
    // 0 hides the button without asking the main window.
    lookUpState_ = 0;
    RecalcButton();
}

void TVexDBEdit::PostSiProcede() {
    PostFieldIfNeeded(link_, this, true);
}

// --- Keys ---

void TVexDBEdit::keyPressEvent(QKeyEvent* event) {
    Guard(this, [&] {
        if (!hasFocus() || KeyDown(event))
            return;
        const bool deleting =
            event->key() == Qt::Key_Delete ||
            (event->key() == Qt::Key_Insert && event->modifiers().testFlag(Qt::ShiftModifier));
        // Delete and Shift+Insert change the text without giving TypedText a printable character,
        // so edit mode is requested here.
        if (deleting)
            link_.Edit();
        QString text = event->text();
        if (!TypedText(event, text))
            return;
        if (text == event->text()) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        // The text of a key event is fixed, so a new event carries the replacement. A comma is the
        // only replacement AcceptedChar makes, hence the key code.
        QKeyEvent replaced(event->type(), Qt::Key_Comma, event->modifiers(), text);
        QLineEdit::keyPressEvent(&replaced);
    });
}

void TVexDBEdit::CutToClipboard() {
    link_.Edit();
    cut();
}

void TVexDBEdit::PasteFromClipboard() {
    link_.Edit();
    paste();
}

bool TVexDBEdit::KeyDown(QKeyEvent* event) {
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    TDataSet* dataSet = DataSource() ? DataSource()->DataSet() : nullptr;
    const int length = text().size();
    // Also true for an empty edit (0 equals 0), so Left and Right leave it at once. In "abc" with
    // the caret at 1 and no selection, both keys just move the caret.
    const bool allSelected = selectedText().size() == length;
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        RecordNavigationKey(this, dataSet, event->key() == Qt::Key_PageDown, ctrl,
                            [this] { selectAll(); });
        return true;
    case Qt::Key_Down:
        NavegarAbajo(this);
        return true;
    case Qt::Key_Up:
        NavegarArriba(this);
        return true;
    case Qt::Key_Escape: {
        bool closed = false;
        if (InEditState(dataSet)) {
            dataSet->Cancel();
        } else if (TForm* form = GetOwnerForm(this)) {
            // Closing may delete the form together with this edit. The guard shows that, and then
            // no member may be touched, so ResetSelectingAll is skipped.
            const QPointer<TForm> guard(form);
            form->Close();
            closed = !guard || guard->isHidden() || guard->ModalResult() != mrNone;
        }
        if (!closed)
            ResetSelectingAll();
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The record is posted here only when NavegarIntro did not take the key. A failed post
        // cancels the record, as on leaving, but the focus has not moved and need not be brought
        // back.
        if (!NavegarIntro(this)) {
            try {
                PostSiProcede();
            } catch (...) {
                if (InEditState(dataSet))
                    dataSet->Cancel();
                throw;
            }
        }
        return true;
    case Qt::Key_Right:
        // When this gives false the key goes on to QLineEdit, which moves the caret.
        return (allSelected || cursorPosition() >= length) && NavegarDerecha(this);
    case Qt::Key_Left:
        return (allSelected || cursorPosition() == 0) && NavegarIzquierda(this);
    case Qt::Key_F3:
        return true;
    case Qt::Key_F2:
        // The first press puts the caret at the end, and a press with the caret there selects
        // everything.
        if (cursorPosition() < length) {
            setCursorPosition(length);
        } else {
            setCursorPosition(0);
            selectAll();
        }
        return true;
    default:
        return false;
    }
}

// A character the field does not take is dropped ("." becomes "," where "," is taken);
// one it takes puts the link into edit mode first, so the field's text is the base.
bool TVexDBEdit::TypedText(QKeyEvent* event, QString& text) {
    // Keys without text, such as Home or Shift, go straight on to QLineEdit.
    if (text.isEmpty())
        return true;
    const QChar c = text.at(0);
    // Code 8 is Backspace. Like cut and paste it changes the text without being a character the
    // field could judge, so it only needs edit mode.
    if (c.unicode() == 8 || event->matches(QKeySequence::Paste) ||
        event->matches(QKeySequence::Cut)) {
        link_.Edit();
        return true;
    }
    // With Ctrl a letter is a command (select all ...), not a character.
    if (c.unicode() < 32 || c.unicode() == 127 ||
        event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return true;
    TField* field = Field();
    if (!field)
        return true;
    const QChar accepted = FieldEditable(field) ? AcceptedChar(field, c) : QChar();
    // The character is also dropped when the link refuses edit mode, so the edit never shows
    // typing the record cannot take.
    if (accepted.isNull() || !link_.Edit())
        return false;
    if (accepted != c)
        text = QString(accepted);
    return true;
}

void TVexDBEdit::ResetSelectingAll() {
    link_.Reset();
    selectAll();
}

// --- Look-up button ---

void TVexDBEdit::RecalcButton() {
    // Only -1 leads to a question. With no answer the state stays -1 and the button remains
    // hidden, as it needs a value above 0.
    if (lookUpState_ < 0)
        if (const std::optional<int> answer = SendTieneOjear(this))
            lookUpState_ = *answer;
    TField* field = Field();
    if (lookUpState_ > 0 && field && IsPublishedProp(field, QStringLiteral("OjearMultiSelDelim")))
        button_->setText(GetStrProp(field, QStringLiteral("OjearMultiSelDelim")).isEmpty()
                             ? QStringLiteral("...")
                             : QStringLiteral(":::"));
    const bool shown = ControlVisible(this) && lookUpState_ > 0;
    button_->setVisible(shown);
    // Comes after setVisible, because the text margin depends on whether the button is hidden.
    PlaceButton();
}

void TVexDBEdit::PlaceButton() {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // With a height of 20 and a frame of 2 the side is 16 and the button 20 wide; in an edit 100
    // wide it starts at 78. From a side of 19 on, the width stays at 23.
    const int side = qMax(height() - 2 * frame, 1);
    const int buttonWidth = qMin(side + 4, 23);
    button_->setGeometry(width() - frame - buttonWidth, frame, buttonWidth, side);
    // isHidden() looks at the button's own flag, so the margin is right even before the parent
    // window is shown.
    setTextMargins(0, 0, button_->isHidden() ? 0 : buttonWidth, 0);
}

void TVexDBEdit::ButtonClick() {
    if (OnButtonClick)
        OnButtonClick(this);
    else
        SolicitarOjear(false);
}

void TVexDBEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    Guard(this, [this] { RefrescarEtiquetas(); });
}

void TVexDBEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    Guard(this, [this] { PlaceButton(); });
}

// --- Long values ---

void TVexDBEdit::EditarTextoLargo() {
    TField* field = Field();
    const bool isString = qobject_cast<TStringField*>(field) != nullptr;
    if (!field || (!isString && !field->IsBlob()))
        return;
    const QPoint origin = ClientOrigin(this);
    // A string starts from the edit's text, which may hold typing not yet written. A blob starts
    // from the field, as the edit shows only its display text.
    QString value = isString ? text() : field->AsString();
    int caret = isString ? cursorPosition() : 0;
    const QString given = value;
    const TModalResult result = EditarTextoSimple(origin.x(), origin.y(), value, ReadOnly(), caret,
                                                  isString ? field->Size() : 0);
    // Cancelling or changing nothing must not put the record into edit mode.
    if (result != mrOk || value == given)
        return;
    TDataSet* dataSet = field->DataSet();
    if (!InEditState(dataSet))
        dataSet->Edit();
    // A string only goes into the edit. The usual exit writes it to the field, with the same
    // checks as typed text.
    if (isString) {
        setText(value);
        setCursorPosition(caret);
        return;
    }
    // An emptied blob is cleared instead of being given an empty string.
    if (value.isEmpty())
        field->Clear();
    else
        field->SetAsString(value);
    if (auto* blob = qobject_cast<TBlobField*>(field))
        blob->SetModified(true);
    if (auto* ibDataSet = qobject_cast<TIBCustomDataSet*>(dataSet))
        ibDataSet->RecordModified(true);
}
