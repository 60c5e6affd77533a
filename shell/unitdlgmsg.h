#pragma once

#include "shell/unitdlgbase.h"

#include <QLabel>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <exception>

class QPaintEvent;
class QPainter;
class QShowEvent;
class TScrollBox;

// The message text: wrapped between words, and a word too long for the line (a path) breaks
// anywhere instead of running past the border.
class TLabelMensaje : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    // The height of the text wrapped at the width, margins included.
    int AlturaPara(int width) const;
    // Where the lines of the text are drawn.
    QRect AreaTexto() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out in lines of the width and gives the rectangle they take from the
    // origin; with a painter, draws them.
    QRectF Componer(qreal width, QPainter* painter = nullptr, QPointF origin = {}) const;
    QPointF Origen() const;
};

// The system's message box: the picture and title of its kind and the text, scrolled when
// it is too long. Tipo 0 asks Si or No (N and S answer too), 1 (notice), 2 (message) and
// 3 (error) show Aceptar only.
class TDlgMsg : public TDlgBase {
    Q_OBJECT

public:
    explicit TDlgMsg(QWidget* owner = nullptr);

    QLabel* Imagen;
    TScrollBox* SBCenter;
    TLabelMensaje* LblMsg;

    int Tipo() const { return tipo_; }
    void SetTipo(int Tipo);

    void FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift, bool& UsarAtajos,
                     bool& UsarAtajosBD, bool& AnularTecla) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Grows the box to show the whole text: long lines wrap within half the screen's width,
    // and a text taller than 80% of its height scrolls.
    void AjustarTamano();
    // Fits the label to the scroll box: centred when the text fits, else top-aligned and
    // as tall as the text so that the box scrolls it.
    void AjustarMensaje();

    int tipo_ = 1;
};

enum : int { kMsgConfirmar = 0, kMsgAviso = 1, kMsgMensaje = 2, kMsgError = 3 };

// The message box of a kind with the text, owned by the active form, not shown yet.
TDlgMsg* CrearDlgMsg(const QString& Texto, int Tipo);

// The system's message boxes: modal, owned by the active form (centred on the screen when
// there is none). DlgAviso (a warning), DlgMensaje (information) and DlgError show Aceptar
// only; DlgConfirmar asks Si or No and is true for Si.
void DlgAviso(const QString& Texto);
void DlgMensaje(const QString& Texto);
void DlgError(const QString& Texto);
bool DlgConfirmar(const QString& Texto);

// A file the program could not write as it ends (options, window state): in the trace, on
// standard error and, the first time and where a display exists, in an error box; the
// program goes on ending.
void AvisarFalloAlGuardar(const std::exception& Error);
