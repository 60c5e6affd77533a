#pragma once

#include "shell/unitdlgbase.h"

#include <QString>

class QLabel;
class QShowEvent;
class TScrollBox;

// The system's message box: a picture and the text in large type, scrolled when it is
// too long. Tipo 0 asks Si or No (N and S answer too), 1 and 2 show Aceptar only.
class TDlgMsg : public TDlgBase {
    Q_OBJECT

public:
    explicit TDlgMsg(QWidget* owner = nullptr);

    QLabel* Imagen;
    TScrollBox* SBCenter;
    QLabel* LblMsg;

    int Tipo() const { return tipo_; }
    void SetTipo(int Tipo);

    void FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift, bool& UsarAtajos,
                     bool& UsarAtajosBD, bool& AnularTecla) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Fits the label to the scroll box: centred when the text fits, else top-aligned and
    // as tall as the text so that the box scrolls it.
    void AjustarMensaje();

    int tipo_ = 1;
};

// The message box of a kind with the text, owned by the active form, not shown yet.
TDlgMsg* CrearDlgMsg(const QString& Texto, int Tipo);

// The system's message boxes: modal, owned by the active form (centred on the screen when
// there is none). DlgAviso and DlgMensaje show Aceptar only; DlgConfirmar asks Si or No and
// is true for Si.
void DlgAviso(const QString& Texto);
void DlgMensaje(const QString& Texto);
bool DlgConfirmar(const QString& Texto);
