/*
 * Gives each dialog its panels, its button bar, its answer to Esc and Enter, and its place on the
 * screen. The constructor builds the panels first and BuildButtonBar last, because the bar's
 * layout lives in PanelBottom and AddBarButton later expects to find it there. A click on either
 * bar button goes through its click handler to Aceptar or Cancelar; FiltroTecla turns the keys
 * into the same clicks, or calls those two directly when the button isn't visible. On show,
 * PlaceOnShow moves the window before the base class handles the event.
 */
#include "shell/unitdlgbase.h"

#include "controls/vexbuttons.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TColor.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/controlfacts.h"
#include "platform/forms/keycodes.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>

namespace {

// The bar's height leaves 8 pixels under the buttons: 47 less the top margin of 8 and the button
// height of 31.
constexpr int kBarHeight = 47;
constexpr int kSideWidth = 56;
constexpr int kButtonWidth = 89;
constexpr int kButtonHeight = 31;
constexpr int kButtonMargin = 8;

// Enter has to stay a line break in these controls. A null control counts as no memo, since
// qobject_cast answers null for it.
bool IsMemoControl(const QWidget* control) {
    return qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control);
}

TVexBitBtn* NewBarButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new TVexBitBtn(parent);
    button->setObjectName(name);
    button->setText(caption);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    // Tab skips the bar's buttons, but a mouse click can still focus one.
    button->setFocusPolicy(Qt::ClickFocus);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}

// An area 1920 wide starting at 0 puts a window 480 wide at (1920 - 480) / 2 = 720. A window
// larger than the area gets a negative offset and overhangs it on both sides.
QPoint CentredIn(const QRect& area, const QSize& size) {
    return QPoint(area.left() + (area.width() - size.width()) / 2,
                  area.top() + (area.height() - size.height()) / 2);
}

} // namespace

// Works from the outside in: a child needs its final size from the parent's layout before its own
// layout can divide it. Child windows are skipped, as the parent's layout doesn't place them.
void PlaceChildrenNow(QWidget* root) {
    if (QLayout* layout = root->layout())
        layout->setGeometry(root->contentsRect());
    for (QWidget* child : root->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            PlaceChildrenNow(child);
}

// The keypad modifier isn't tested, so Enter on the numeric keypad counts as a plain Enter.
bool NoShiftKey(Qt::KeyboardModifiers Shift) {
    return (Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::NoModifier;
}

// True tells that the button was visible, not that it acted: click() does nothing on a disabled
// button, and FiltroTecla then doesn't fall back to Aceptar or Cancelar.
bool ClickIfVisible(QAbstractButton* button) {
    if (!button || !ControlVisible(button))
        return false;
    button->click();
    return true;
}

TDlgBase::TDlgBase(QWidget* owner) : TFormBase(owner) {
    SetCaption(QStringLiteral("DlgBase"));
    SetBorderStyle(bsDialog);
    // CustomizeWindowHint drops the default title bar hints, so a title is requested but no system
    // menu or close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetWindowColor(this, clWindow);
    resize(480, 320);

    PanelBase = NewPanel(this, QStringLiteral("PanelBase"));
    SetAlign(PanelBase, alClient);
    PanelTop = NewPanel(PanelBase, QStringLiteral("PanelTop"));
    PanelTop->setFixedHeight(kSideWidth);
    SetAlign(PanelTop, alTop);
    PanelBottom = NewPanel(PanelBase, QStringLiteral("PanelBottom"));
    PanelBottom->setFixedHeight(kBarHeight);
    SetWindowColor(PanelBottom, clBtnFace);
    SetAlign(PanelBottom, alBottom);
    PanelLeft = NewPanel(PanelBase, QStringLiteral("PanelLeft"));
    PanelLeft->setFixedWidth(kSideWidth);
    SetAlign(PanelLeft, alLeft);
    PanelRight = NewPanel(PanelBase, QStringLiteral("PanelRight"));
    PanelRight->setFixedWidth(kSideWidth);
    SetAlign(PanelRight, alRight);
    PanelCenter = NewPanel(PanelBase, QStringLiteral("PanelCenter"));
    PanelCenter->setFrameStyle(QFrame::Box | QFrame::Plain);
    PanelCenter->setLineWidth(1);
    SetAlign(PanelCenter, alClient);
    BuildButtonBar();
}

TPanel* TDlgBase::NewPanel(QWidget* parent, const QString& name) {
    auto* panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::NoFrame);
    return panel;
}

void TDlgBase::BuildButtonBar() {
    auto* bar = new QHBoxLayout(PanelBottom);
    bar->setContentsMargins(kButtonMargin, kButtonMargin, kButtonMargin, 0);
    bar->setSpacing(kButtonMargin);
    // The stretch keeps Aceptar and Cancelar at the right edge.
    bar->addStretch(1);
    BtnAceptar =
        NewBarButton(PanelBottom, QStringLiteral("BtnAceptar"), QStringLiteral("Acep&tar"));
    BtnAceptar->SetDefault(true);
    BtnCancelar =
        NewBarButton(PanelBottom, QStringLiteral("BtnCancelar"), QStringLiteral("Cance&lar"));
    bar->addWidget(BtnAceptar, 0, Qt::AlignTop);
    bar->addWidget(BtnCancelar, 0, Qt::AlignTop);
    connect(BtnAceptar, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { BtnAceptarClick(BtnAceptar); }); });
    connect(BtnCancelar, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { BtnCancelarClick(BtnCancelar); }); });
}

void TDlgBase::AddBarButton(QWidget* button) {
    auto* bar = static_cast<QHBoxLayout*>(PanelBottom->layout());
    button->setParent(PanelBottom);
    // Index 0 lies before the stretch, so added buttons gather at the left edge, the latest one
    // leftmost.
    bar->insertWidget(0, button, 0, Qt::AlignTop);
}

TVexBitBtn* TDlgBase::AddBarButton(const QString& name, const QString& caption) {
    TVexBitBtn* button = NewBarButton(PanelBottom, name, caption);
    AddBarButton(button);
    return button;
}

void TDlgBase::PonerTitulo() {
    // An assigned OnPonerTitulo is enough to reach the base class even with an empty Titulo.
    if (Titulo().isEmpty() && !OnPonerTitulo)
        return;
    TFormBase::PonerTitulo();
}

void TDlgBase::BtnAceptarClick(QObject*) {
    Aceptar();
}

void TDlgBase::BtnCancelarClick(QObject*) {
    Cancelar();
}

void TDlgBase::FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift, bool& UsarAtajos,
                           bool& UsarAtajosBD, bool& AnularTecla) {
    // Handled below are Esc anywhere and Enter outside a memo, both without modifiers. Ctrl+Enter,
    // or Enter in a memo, goes to the base class.
    if (!NoShiftKey(Shift) || (Key != VK_ESCAPE && (Key != VK_RETURN || IsMemoControl(Control)))) {
        TFormBase::FiltroTecla(Control, Key, Shift, UsarAtajos, UsarAtajosBD, AnularTecla);
        return;
    }
    UsarAtajos = false;
    UsarAtajosBD = false;
    AnularTecla = true;
    // Enter on BtnCancelar cancels just as Esc does, instead of accepting.
    if (Key == VK_ESCAPE || (Control && Control == BtnCancelar)) {
        if (!ClickIfVisible(BtnCancelar))
            Cancelar();
    } else if (auto* button = qobject_cast<QPushButton*>(Control)) {
        // Enter on another push button presses that button, not BtnAceptar.
        button->click();
    } else if (!ClickIfVisible(BtnAceptar)) {
        Aceptar();
    }
}

void TDlgBase::DoClose(TCloseAction& action) {
    TFormBase::DoClose(action);
    // caNone from the base class means the close was refused and must survive; another action
    // becomes caFree, so that a closed dialog is freed rather than just hidden.
    if (action != caNone)
        action = caFree;
}

void TDlgBase::showEvent(QShowEvent* event) {
    PlaceOnShow();
    TFormBase::showEvent(event);
}

void TDlgBase::PlaceOnShow() {
    if (position_ == poDesigned)
        return;
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    // A hidden owner is no use for centring, so the dialog then goes to the centre of its screen,
    // as with poScreenCenter.
    if (position_ == poOwnerFormCenter && owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen* screen =
                 this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With neither owner nor screen the area stays invalid and the window isn't moved.
    if (area.isValid())
        move(CentredIn(area, frameGeometry().size()));
}
