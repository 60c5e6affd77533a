#pragma once

#include "base/properties.h"
#include "base/stringlist.h"
#include "controls/dbfieldcontrol.h"
#include "controls/limitedtextedit.h"
#include "controls/vexdbedit/dbcontrolrules.h"
#include "controls/vexdbedit/vexlabel.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDataLink.h"
#include "platform/forms/TColor.h"

#include <QPointer>
#include <QToolButton>

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The framework's multi-line data-aware input. A blob is loaded on demand (AutoDisplay, or
// Enter, or CargarMemo) and shows its caption until then (AutoDisplay loads it once the memo
// is shown, not while it is out of sight); the memo takes typing only once
// the record is being edited. Its look-up button sits on the memo's parent, beside it.
class TVexDBMemo : public TLimitedPlainTextEdit,
                   public TDBFieldControl,
                   public TVexLabelledControl {
    Q_OBJECT
    Q_PROPERTY(TDataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(TField* Field READ Field)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool AutoDisplay READ AutoDisplay WRITE SetAutoDisplay)
    Q_PROPERTY(QToolButton* Button READ Button)
    Q_PROPERTY(bool ButtonOnlyWhenFocused READ ButtonOnlyWhenFocused WRITE SetButtonOnlyWhenFocused)
    Q_PROPERTY(bool DirectInput READ DirectInput WRITE SetDirectInput)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Columna READ Columna WRITE SetColumna)
    Q_PROPERTY(int AnchoEstandar READ AnchoEstandar WRITE SetAnchoEstandar)
    Q_PROPERTY(TStringList* LabelCaptions READ LabelCaptions)
    Q_PROPERTY(TVexLabelItems* VexLabels READ VexLabels)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool WantReturns READ WantReturns WRITE SetWantReturns)
    Q_PROPERTY(bool WantTabs READ WantTabs WRITE SetWantTabs)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(int ScrollBars READ ScrollBars WRITE SetScrollBars)
    Q_PROPERTY(int HelpContext READ HelpContext WRITE SetHelpContext)
    Q_PROPERTY(TNotifyEvent OnButtonClick READ GetOnButtonClick WRITE SetOnButtonClick)
    Q_PROPERTY(TNotifyEvent OnEditingDone READ GetOnEditingDone WRITE SetOnEditingDone)

public:
    explicit TVexDBMemo(QWidget* parent = nullptr);
    ~TVexDBMemo() override;

    TDataSource* DataSource() const { return link_.DataSource(); }
    virtual void SetDataSource(TDataSource* source);
    QString DataField() const { return link_.FieldName(); }
    virtual void SetDataField(const QString& name);
    TField* Field() const { return link_.Field(); }
    TField* ControlField() const override { return Field(); }
    TFieldDataLink& DataLink() { return link_; }
    // Effectively read-only: as set, or without direct input.
    bool ReadOnly() const { return readOnly_; }
    virtual void SetReadOnly(bool readOnly);
    bool DirectInput() const { return directInput_; }
    void SetDirectInput(bool on);
    bool AutoDisplay() const { return autoDisplay_; }
    void SetAutoDisplay(bool on);
    bool ButtonOnlyWhenFocused() const { return buttonOnlyWhenFocused_; }
    void SetButtonOnlyWhenFocused(bool on);
    QToolButton* Button() const { return button_; }
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    int Columna() const { return columna_; }
    virtual void SetColumna(int column) { columna_ = column; }
    int AnchoEstandar() const { return 0; }
    virtual void SetAnchoEstandar(int widthClass) { Q_UNUSED(widthClass); }
    TStringList* LabelCaptions() const override { return labelCaptions_; }
    virtual void SetLabelCaptions(const TStringList& captions);
    TVexLabelItems* VexLabels() const override { return vexLabels_; }
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool on) { wantReturns_ = on; }
    bool WantTabs() const { return !tabChangesFocus(); }
    void SetWantTabs(bool on) { setTabChangesFocus(!on); }
    bool WordWrap() const { return lineWrapMode() != NoWrap; }
    void SetWordWrap(bool on) { setLineWrapMode(on ? WidgetWidth : NoWrap); }
    int ScrollBars() const { return scrollBars_; }
    void SetScrollBars(int style);
    int HelpContext() const { return helpContext_; }
    void SetHelpContext(int context) { helpContext_ = context; }
    // The memo holds the field's value (not only a blob's caption).
    bool Loaded() const { return loaded_; }
    int LookUpState() const { return lookUpState_; }

    // Posts the record unless it is to wait; the memo never calls it itself.
    virtual void PostSiProcede();
    virtual void RefrescarEtiquetas();
    virtual void ActualizarAyuda();
    virtual bool CalcularBotonVisible();
    virtual bool BotonHabilitado() const;
    virtual void ColocarBoton();
    virtual void PulsarBoton();
    // Loads a blob's text when the memo shows only its caption.
    virtual void CargarMemo();

    TNotifyEvent OnButtonClick;
    TNotifyEvent OnEditingDone;
    TNotifyEvent OnChange;
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnButtonClick)
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnEditingDone)

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void DataChange();
    void EditingChange();
    void UpdateData();
    void ActiveChange();
    void TextChanged();
    void SetMemoText(const QString& text);
    void ShowReadOnly(bool on);
    void ResetMaxLength();
    void Entering();
    void Leaving();
    void EditingDone();
    void UpdateButton();
    void ApplyReadOnly();
    // Cut, paste and clear act on a loaded memo only; the link goes into edit mode first
    // without showing the field again. False when nothing is to happen.
    bool PrepareClipboard();
    // Key-down rules; true when the key was taken.
    bool KeyDown(QKeyEvent* event);
    // Character rules; false when the character is dropped.
    bool TypedChar(QKeyEvent* event);

    TFieldDataLink link_;
    QPointer<QToolButton> button_;
    TStringList* labelCaptions_;
    TVexLabelItems* vexLabels_;
    bool autoDisplay_ = true;
    bool loaded_ = false;
    bool loadOnShow_ = false; // AutoDisplay's text waits for the memo to be shown
    bool buttonOnlyWhenFocused_ = false;
    bool directInput_ = true;
    bool readOnlyAsSet_ = false;
    bool readOnly_ = false;
    TEntryProtection protection_;
    bool settingText_ = false;
    bool wantReturns_ = true;
    int lookUpState_ = 0;
    int columna_ = 0;
    int helpContext_ = 0;
    int scrollBars_ = ssNone;
    TColor color_ = clDefault;
};
