#include "shell/unitdlgmsg.h"

#include "controls/vexbuttons.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TScreen.h"
#include "platform/forms/TScrollBox.h"
#include "platform/forms/keycodes.h"

#include <QLabel>
#include <QScrollBar>
#include <QStyle>

namespace {

constexpr int kCenterBorder = 10;
constexpr int kPictureSize = 48;
constexpr int kMessageFontSize = 16;
constexpr Qt::Alignment kMessageAlignment = Qt::AlignHCenter | Qt::AlignVCenter;

QPixmap Picture(const QWidget* widget, int tipo) {
    const QStyle::StandardPixmap kind =
        tipo == 0 ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxInformation;
    return widget->style()->standardIcon(kind).pixmap(kPictureSize, kPictureSize);
}

} // namespace

TDlgMsg::TDlgMsg(QWidget* owner) : TDlgBase(owner) {
    SetCaption(QStringLiteral("Mensaje"));
    SetPosition(poScreenCenter);
    resize(560, 260);
    PanelTop->hide();
    PanelLeft->hide();
    PanelRight->hide();
    PanelCenter->setContentsMargins(kCenterBorder, kCenterBorder, kCenterBorder, kCenterBorder);

    Imagen = new QLabel(PanelCenter);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setFixedWidth(kPictureSize + kCenterBorder);
    Imagen->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetAlign(Imagen, alLeft);

    SBCenter = new TScrollBox(PanelCenter);
    SBCenter->setObjectName(QStringLiteral("SBCenter"));
    SBCenter->setFrameShape(QFrame::NoFrame);
    SetAlign(SBCenter, alClient);

    LblMsg = new QLabel(SBCenter->Content());
    LblMsg->setObjectName(QStringLiteral("LblMsg"));
    LblMsg->setWordWrap(true);
    LblMsg->setAlignment(kMessageAlignment);
    LblMsg->setTextFormat(Qt::PlainText);
    QFont font = LblMsg->font();
    font.setPointSize(kMessageFontSize);
    LblMsg->setFont(font);
    SetTipo(1);
}

void TDlgMsg::SetTipo(int Tipo) {
    tipo_ = Tipo;
    BtnCancelar->setVisible(Tipo == 0);
    Imagen->setPixmap(Picture(this, Tipo));
}

void TDlgMsg::FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift, bool& UsarAtajos,
                          bool& UsarAtajosBD, bool& AnularTecla) {
    TDlgBase::FiltroTecla(Control, Key, Shift, UsarAtajos, UsarAtajosBD, AnularTecla);
    if (AnularTecla || !NoShiftKey(Shift))
        return;
    if (Key == 'N')
        BtnCancelar->click();
    else if (Key == 'S')
        BtnAceptar->click();
    else
        return;
    UsarAtajos = false;
    UsarAtajosBD = false;
    AnularTecla = true;
}

void TDlgMsg::showEvent(QShowEvent* event) {
    TDlgBase::showEvent(event);
    AjustarMensaje();
}

void TDlgMsg::AjustarMensaje() {
    const QSize view = SBCenter->viewport()->size();
    const int flags = int(kMessageAlignment) | Qt::TextWordWrap;
    const int needed = LblMsg->fontMetrics()
                           .boundingRect(QRect(0, 0, view.width(), INT_MAX), flags, LblMsg->text())
                           .height();
    if (needed <= view.height()) {
        LblMsg->setAlignment(kMessageAlignment);
        LblMsg->setGeometry(0, 0, view.width(), view.height());
    } else {
        // The vertical bar takes its width from the view.
        const int width = view.width() - SBCenter->verticalScrollBar()->sizeHint().width();
        const int height = LblMsg->fontMetrics()
                               .boundingRect(QRect(0, 0, width, INT_MAX), flags, LblMsg->text())
                               .height();
        LblMsg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        LblMsg->setGeometry(0, 0, width, height + 6);
    }
    SBCenter->UpdateContentSize();
}

TDlgMsg* CrearDlgMsg(const QString& Texto, int Tipo) {
    TDlgMsg* dlg = CreateForm<TDlgMsg>(Screen()->ActiveForm());
    dlg->LblMsg->setText(Texto);
    dlg->SetTipo(Tipo);
    if (Tipo == 0) {
        dlg->BtnCancelar->setText(QStringLiteral("No"));
        dlg->BtnAceptar->setText(QStringLiteral("Si"));
    }
    return dlg;
}

namespace {

TModalResult MostrarMensaje(const QString& texto, int tipo) {
    const TDialogGuard<TDlgMsg> dlg(CrearDlgMsg(texto, tipo));
    return dlg->ShowModal();
}

} // namespace

void DlgAviso(const QString& Texto) {
    MostrarMensaje(Texto, 1);
}

void DlgMensaje(const QString& Texto) {
    MostrarMensaje(Texto, 2);
}

bool DlgConfirmar(const QString& Texto) {
    return MostrarMensaje(Texto, 0) == mrOk;
}
