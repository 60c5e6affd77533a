/*
 * Shows modal message boxes sized to their text. The Dlg functions go through MostrarMensaje,
 * which builds the box with CrearDlgMsg and returns its modal result. When the box is shown,
 * AjustarTamano picks a size from the measured text, and AjustarMensaje then fits the label to the
 * resulting view, centred or scrolling. The label measures and paints through the same Componer,
 * so the wrapping that sets the height is the wrapping drawn.
 */
#include "shell/unitdlgmsg.h"

#include "base/trace.h"
#include "controls/vexbuttons.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TScreen.h"
#include "platform/forms/TScrollBox.h"
#include "platform/forms/keycodes.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

constexpr int kCenterBorder = 10;
constexpr int kPictureSize = 48;
constexpr Qt::Alignment kMessageAlignment = Qt::AlignHCenter | Qt::AlignVCenter;
// A box grows to this share of the screen's available area: long lines wrap within half its
// width (a line as wide as the screen is hard to read), a long text scrolls beyond 80% of its
// height.
constexpr double kWidthShare = 0.5;
// Both shares are upper limits; AjustarTamano also never goes below the designed size.
constexpr double kHeightShare = 0.8;
constexpr QSize kDesignedSize(560, 260);

struct TMsgKind {
    const char* titulo;
    QStyle::StandardPixmap imagen;
};

TMsgKind Kind(int tipo) {
    switch (tipo) {
    case kMsgConfirmar:
        return {"Confirmar", QStyle::SP_MessageBoxQuestion};
    case kMsgAviso:
        return {"Aviso", QStyle::SP_MessageBoxWarning};
    case kMsgError:
        return {"Error", QStyle::SP_MessageBoxCritical};
    // Plain messages and any unknown kind get the information title and picture.
    default:
        return {"Información", QStyle::SP_MessageBoxInformation};
    }
}

QPixmap Picture(const QWidget* widget, QStyle::StandardPixmap kind) {
    return widget->style()->standardIcon(kind).pixmap(kPictureSize, kPictureSize);
}

} // namespace

int TLabelMensaje::AlturaPara(int width) const {
    const QMargins margins = contentsMargins();
    // Rounded up so that a fraction of a pixel does not cut the last line. With margins of 10
    // above and below, text 57.2 high needs 58 + 20 = 78.
    return int(std::ceil(Componer(width - margins.left() - margins.right()).height())) +
           margins.top() + margins.bottom();
}

QRect TLabelMensaje::AreaTexto() const {
    return Componer(contentsRect().width(), nullptr, Origen()).toAlignedRect();
}

QPointF TLabelMensaje::Origen() const {
    const QRect area = contentsRect();
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += std::max(0.0, (area.height() - Componer(area.width()).height()) / 2);
    return {qreal(area.left()), top};
}

// The origin shifts only the drawing and the returned rectangle, never the line breaks, so callers
// can measure first and paint later.
QRectF TLabelMensaje::Componer(qreal width, QPainter* painter, QPointF origin) const {
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    // Words stay whole where they fit; only a word wider than the line breaks.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Runs on across paragraphs, so each one is stacked below the last although every paragraph
    // has its own layout starting at the same origin.
    qreal y = 0;
    // Starts inverted, left at the far edge and right at 0, so the first line sets both bounds.
    qreal left = width;
    qreal right = 0;
    for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            left = std::min(left, line.naturalTextRect().left());
            right = std::max(right, line.naturalTextRect().right());
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, origin);
    }
    return {origin.x() + std::min(left, right), origin.y(), std::max(0.0, right - left), y};
}

// Replaces QLabel's own painting, whose line breaks could differ from the ones AlturaPara
// measured.
void TLabelMensaje::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    Componer(contentsRect().width(), &painter, Origen());
}

TDlgMsg::TDlgMsg(QWidget* owner) : TDlgBase(owner) {
    SetPosition(poScreenCenter);
    resize(kDesignedSize);
    PanelTop->hide();
    PanelLeft->hide();
    PanelRight->hide();
    PanelCenter->setContentsMargins(kCenterBorder, kCenterBorder, kCenterBorder, kCenterBorder);

    Imagen = new QLabel(PanelCenter);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    // The aligned children fill the panel to its edge: the margins keep the picture and the
    // text off the frame.
    Imagen->setContentsMargins(kCenterBorder, kCenterBorder, 0, 0);
    Imagen->setFixedWidth(kPictureSize + 2 * kCenterBorder);
    Imagen->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetAlign(Imagen, alLeft);

    SBCenter = new TScrollBox(PanelCenter);
    SBCenter->setObjectName(QStringLiteral("SBCenter"));
    SBCenter->setFrameShape(QFrame::NoFrame);
    SetAlign(SBCenter, alClient);

    LblMsg = new TLabelMensaje(SBCenter->Content());
    LblMsg->setObjectName(QStringLiteral("LblMsg"));
    LblMsg->setWordWrap(true);
    LblMsg->setAlignment(kMessageAlignment);
    LblMsg->setTextFormat(Qt::PlainText);
    LblMsg->setContentsMargins(0, kCenterBorder, kCenterBorder, kCenterBorder);
    // Comes last because SetTipo writes to the picture label, which must exist by then.
    SetTipo(kMsgAviso);
}

void TDlgMsg::SetTipo(int Tipo) {
    tipo_ = Tipo;
    BtnCancelar->setVisible(Tipo == kMsgConfirmar);
    const TMsgKind kind = Kind(Tipo);
    // The titles are narrow literals with accented letters, so they are decoded as UTF-8.
    SetCaption(QString::fromUtf8(kind.titulo));
    Imagen->setPixmap(Picture(this, kind.imagen));
}

void TDlgMsg::FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift, bool& UsarAtajos,
                          bool& UsarAtajosBD, bool& AnularTecla) {
    TDlgBase::FiltroTecla(Control, Key, Shift, UsarAtajos, UsarAtajosBD, AnularTecla);
    // The base class has first call on the key; once it has consumed it, no answer is given here.
    if (AnularTecla || !NoShiftKey(Shift))
        return;
    if (Key == 'N')
        BtnCancelar->click();
    else if (Key == 'S')
        BtnAceptar->click();
    else
        return;
    // The key has served as an answer, so it is marked as used and both shortcut flags are turned
    // off.
    UsarAtajos = false;
    UsarAtajosBD = false;
    AnularTecla = true;
}

// The box takes its size before the base class handles the event; the label is fitted afterwards,
// to the view as it then stands.
void TDlgMsg::showEvent(QShowEvent* event) {
    AjustarTamano();
    TDlgBase::showEvent(event);
    AjustarMensaje();
}

void TDlgMsg::AjustarTamano() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Each box is sized for its own text: the size a stored window state brought back is a
    // size for another message.
    resize(kDesignedSize);
    // The viewport must have its real size here, since the frame below is worked out from it.
    PlaceChildrenNow(this);
    const QSize available = screen->availableGeometry().size();
    // The limit is kept at or above the current size, as std::clamp needs its lower bound not to
    // exceed the upper. An available area of 1920 x 1040 allows 960 x 832; one of 1000 x 300 would
    // allow 500 x 240, so 560 x 260 stands.
    const QSize most(std::max(width(), int(available.width() * kWidthShare)),
                     std::max(height(), int(available.height() * kHeightShare)));
    const QSize frame = size() - SBCenter->viewport()->size();
    const QFontMetrics metrics = LblMsg->fontMetrics();
    // Measured in an unbounded rectangle, so nothing wraps and the result is the width of the
    // longest line.
    const int lineWidth =
        metrics.boundingRect(QRect(0, 0, INT_MAX, INT_MAX), int(kMessageAlignment), LblMsg->text())
            .width();
    // With a frame of 90, a 700 line gives a box 790 wide; a 1500 line stops at the limit and
    // wraps, and the height is then measured for that final width.
    const int width = std::clamp(lineWidth + frame.width(), this->width(), most.width());
    const int height = LblMsg->AlturaPara(width - frame.width()) + frame.height();
    resize(width, std::clamp(height, this->height(), most.height()));
}

void TDlgMsg::AjustarMensaje() {
    const QSize view = SBCenter->viewport()->size();
    if (LblMsg->AlturaPara(view.width()) <= view.height()) {
        LblMsg->setAlignment(kMessageAlignment);
        // The label fills the whole view so that its centred alignment centres the text in the
        // box.
        LblMsg->setGeometry(0, 0, view.width(), view.height());
    } else {
        // The vertical bar takes its width from the view.
        const int width = view.width() - SBCenter->verticalScrollBar()->sizeHint().width();
        // Centring would push the start of a long text down, so it is aligned to the top and the
        // label grows past the view for the scroll box to scroll.
        LblMsg->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        LblMsg->setGeometry(0, 0, width, LblMsg->AlturaPara(width) + 6);
    }
    SBCenter->UpdateContentSize();
}

TDlgMsg* CrearDlgMsg(const QString& Texto, int Tipo) {
    TDlgMsg* dlg = CreateForm<TDlgMsg>(Screen()->ActiveForm());
    dlg->LblMsg->setText(Texto);
    dlg->SetTipo(Tipo);
    if (Tipo == kMsgConfirmar) {
        // Only the captions change; Si still ends the dialog as Aceptar, which is why DlgConfirmar
        // tests for mrOk.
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
    MostrarMensaje(Texto, kMsgAviso);
}

void DlgMensaje(const QString& Texto) {
    MostrarMensaje(Texto, kMsgMensaje);
}

void DlgError(const QString& Texto) {
    MostrarMensaje(Texto, kMsgError);
}

bool DlgConfirmar(const QString& Texto) {
    // Any result other than mrOk counts as No, including closing the box.
    return MostrarMensaje(Texto, kMsgConfirmar) == mrOk;
}

void AvisarFalloAlGuardar(const std::exception& Error) {
    static bool mostrado = false;
    const QString texto = QString::fromUtf8(Error.what());
    Trace(tlError, texto);
    std::fprintf(stderr, "%s\n", texto.toUtf8().constData());
    // The flag is set before the box opens, so a second failure while it is showing is only traced
    // and printed.
    if (std::exchange(mostrado, true) ||
        QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    try {
        DlgError(QStringLiteral("No se han podido guardar los cambios:\n") + texto);
    } catch (const std::exception& e) {
        // A failure of the box itself is traced and goes no further, so the caller can carry on
        // closing down.
        Trace(tlError, QString::fromUtf8(e.what()));
    }
}
