#pragma once

#include "base/properties.h"
#include "base/stringlist.h"
#include "controls/dbfieldcontrol.h"
#include "controls/vexdbedit/dbcontrolrules.h"
#include "controls/vexdbedit/editmask.h"
#include "controls/vexdbedit/vexfielddatalink.h"
#include "controls/vexdbedit/vexlabel.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TColor.h"

#include <QLineEdit>
#include <QString>

class QToolButton;

// The framework's single-line data-aware input: one field of a dataset, with entry and
// exit rules tied to the dataset (a refused value waits as the pending error and is raised
// when the edit is left; leaving posts; a failure cancels and brings the focus back), arrow
// and Enter navigation between fields, PageUp/PageDown between records, a look-up button
// that the main window decides on, read-only and highlight colours, the not-null
// protection, hints and captions from the field and the dictionary, and labels that follow
// it. The edit and its inner edit are one widget; the button sits inside its frame.
class TVexDBEdit : public QLineEdit, public TDBFieldControl, public TVexLabelledControl {
    Q_OBJECT
    Q_PROPERTY(TDataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(TField* Field READ Field)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int ReadOnlyColor READ ReadOnlyColor WRITE SetReadOnlyColor)
    Q_PROPERTY(bool Highlighted READ Highlighted WRITE SetHighlighted)
    Q_PROPERTY(int HighlightColor READ HighlightColor WRITE SetHighlightColor)
    Q_PROPERTY(TStringList* LabelCaptions READ LabelCaptions)
    Q_PROPERTY(TVexLabelItems* VexLabels READ VexLabels)
    Q_PROPERTY(bool CustomEditMask READ CustomEditMask WRITE SetCustomEditMask)
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(int Columna READ Columna WRITE SetColumna)
    Q_PROPERTY(int AnchoEstandar READ AnchoEstandar WRITE SetAnchoEstandar)
    Q_PROPERTY(int ShortCut READ ShortCut WRITE SetShortCut)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)
    Q_PROPERTY(bool ButtonOnlyWhenFocused READ ButtonOnlyWhenFocused WRITE SetButtonOnlyWhenFocused)
    Q_PROPERTY(TNotifyEvent OnButtonClick READ GetOnButtonClick WRITE SetOnButtonClick)
    Q_PROPERTY(TNotifyEvent OnEditingDone READ GetOnEditingDone WRITE SetOnEditingDone)

public:
    static constexpr TColor kDefaultHighlightColor = RGBColor(240, 128, 128);

    explicit TVexDBEdit(QWidget* parent = nullptr);
    ~TVexDBEdit() override;

    TDataSource* DataSource() const;
    virtual void SetDataSource(TDataSource* source);
    QString DataField() const { return link_.FieldName(); }
    virtual void SetDataField(const QString& name);
    TField* Field() const { return link_.Field(); }
    TField* ControlField() const override { return Field(); }
    TVexFieldDataLink& DataLink() { return link_; }
    bool ReadOnly() const { return link_.ReadOnly(); }
    virtual void SetReadOnly(bool readOnly);
    bool TabStop() const;
    void SetTabStop(bool on);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor ReadOnlyColor() const { return readOnlyColor_; }
    virtual void SetReadOnlyColor(TColor color);
    bool Highlighted() const { return highlighted_; }
    virtual void SetHighlighted(bool on);
    TColor HighlightColor() const { return highlightColor_; }
    virtual void SetHighlightColor(TColor color);

    TStringList* LabelCaptions() const override { return labelCaptions_; }
    virtual void SetLabelCaptions(const TStringList& captions);
    TVexLabelItems* VexLabels() const override { return vexLabels_; }

    bool CustomEditMask() const { return customEditMask_; }
    void SetCustomEditMask(bool on) { customEditMask_ = on; }
    const QString& EditMask() const { return editMask_; }
    void SetEditMask(const QString& mask) { editMask_ = mask; }
    // 0 for no limit.
    int MaxLength() const;
    void SetMaxLength(int length);

    // Stored only: they placed and sized the edit in the designer.
    int Columna() const { return columna_; }
    virtual void SetColumna(int column) { columna_ = column; }
    int AnchoEstandar() const { return 0; }
    virtual void SetAnchoEstandar(int widthClass) { Q_UNUSED(widthClass); }
    int ShortCut() const { return shortCut_; }
    void SetShortCut(int shortCut) { shortCut_ = shortCut; }
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int context) { helpContext_ = context; }
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool on);
    bool ButtonOnlyWhenFocused() const { return buttonOnlyWhenFocused_; }
    void SetButtonOnlyWhenFocused(bool on) { buttonOnlyWhenFocused_ = on; }

    QToolButton* Button() const { return button_; }
    // The look-up state: -1 to be asked, 0 none, above 0 available.
    int LookUpState() const { return lookUpState_; }
    // The message of the last value the field refused; raised when the edit is left.
    const QString& PendingError() const { return pendingError_; }

    // Posts the record unless it is to wait; a duplicate key names the field and value.
    virtual void PostSiProcede();
    // The text while the link is active, else empty.
    virtual QString TextoEnlazado() const;
    virtual void RefrescarEtiquetas();
    virtual void ActualizarAyuda();
    // Asks the main window to run the look-up of this edit.
    void SolicitarOjear(bool filtrar);
    // The clipboard operations; cut and paste put the record into edit mode first, as
    // their keys do.
    void CopyToClipboard() { copy(); }
    void CutToClipboard();
    void PasteFromClipboard();
    // Edits a long value in the long-text box.
    void EditarTextoLargo();

    TNotifyEvent OnButtonClick;
    TNotifyEvent OnEditingDone;
    TNotifyEvent OnChange;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnButtonClick)
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnEditingDone)

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DataChange();
    void ActiveChange();
    void LayoutChange();
    void UpdateData();
    void TextChanged();
    void ShowFieldText(bool editing);
    void ResetMaxLength();
    void ApplyDictionaryHint();
    void ColourRule();
    void ApplyColor(TColor color);
    void Entering();
    void Leaving();
    void EditingDone();
    void RecalcButton();
    void PlaceButton();
    void ButtonClick();
    // Key-down rules; true when the key was taken.
    bool KeyDown(QKeyEvent* event);
    // Character rules; false when the character is dropped, else the text to type.
    bool TypedText(QKeyEvent* event, QString& text);
    void ResetSelectingAll();

    TVexFieldDataLink link_;
    QToolButton* button_;
    TStringList* labelCaptions_;
    TVexLabelItems* vexLabels_;
    QString editMask_;
    TEditMaskInfo shownMask_{QString()};
    QString pendingError_;
    QString hint_;
    bool customEditMask_ = false;
    TEntryProtection protection_;
    bool highlighted_ = false;
    bool notLeft_ = false; // the last focus-out was a popup's or another window's
    bool rememberColor_ = true;
    bool showHint_ = false;
    bool buttonOnlyWhenFocused_ = true;
    int columna_ = 0;
    int lookUpState_ = 0;
    int shortCut_ = 0;
    int helpContext_ = 0;
    TColor color_ = clWindow;
    TColor readOnlyColor_ = clDefault;
    TColor highlightColor_ = kDefaultHighlightColor;
    TColor normalColor_ = clDefault;
};
