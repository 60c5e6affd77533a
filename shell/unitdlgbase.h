#pragma once

#include "shell/unitformbase.h"

#include <QPointer>

class QAbstractButton;
class QShowEvent;
class TPanel;
class TVexBitBtn;

// The framework's dialogs: a fixed frame of panels around PanelCenter, which holds the
// content, and the Aceptar / Cancelar bar at the bottom. Esc cancels and Enter accepts
// from anywhere but a memo.
class TDlgBase : public TFormBase {
    Q_OBJECT

public:
    // Where the dialog opens each time it is shown; as designed keeps the geometry it was
    // given.
    enum TPosition { poDesigned, poOwnerFormCenter, poScreenCenter };

    explicit TDlgBase(QWidget* owner = nullptr);

    TPanel* PanelBase;
    TPanel* PanelTop;
    TPanel* PanelBottom;
    TVexBitBtn* BtnCancelar;
    TVexBitBtn* BtnAceptar;
    TPanel* PanelLeft;
    TPanel* PanelRight;
    TPanel* PanelCenter;

    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }

    void FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift, bool& UsarAtajos,
                     bool& UsarAtajosBD, bool& AnularTecla) override;

    // A dialog keeps its own caption while it has no Titulo.
    void PonerTitulo() override;

    void BtnAceptarClick(QObject* Sender);
    void BtnCancelarClick(QObject* Sender);

protected:
    // Adds a button to the bar, left of the ones already there.
    void AddBarButton(QWidget* button);
    // A button of the bar's own look, added the same way.
    TVexBitBtn* AddBarButton(const QString& name, const QString& caption);
    void DoClose(TCloseAction& action) override;
    void showEvent(QShowEvent* event) override;

private:
    TPanel* NewPanel(QWidget* parent, const QString& name);
    void BuildButtonBar();
    void PlaceOnShow();

    TPosition position_ = poOwnerFormCenter;
};

// Places the aligned children of the widget and of everything inside it now, as showing
// it would, so that a dialog can be measured before it is shown.
void PlaceChildrenNow(QWidget* root);
// No shift, control or alternate key held.
bool NoShiftKey(Qt::KeyboardModifiers Shift);
// Clicks a button that exists and is visible; false otherwise.
bool ClickIfVisible(QAbstractButton* button);

// Frees the dialog an entry function made when the function returns, unless it is gone.
template <class T> class TDialogGuard {
public:
    explicit TDialogGuard(T* dialog) : dialog_(dialog) {}
    ~TDialogGuard() { delete dialog_.data(); }
    TDialogGuard(const TDialogGuard&) = delete;
    TDialogGuard& operator=(const TDialogGuard&) = delete;

    T* operator->() const { return dialog_.data(); }
    T* get() const { return dialog_.data(); }

private:
    QPointer<T> dialog_;
};
