#include "shell/unitdlgmensajes.h"

#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"
#include "shell/screenarea.h"

#include <QPlainTextEdit>

namespace {

constexpr int kAlto = 130;
constexpr int kSobreElBorde = 100;

} // namespace

TDlgMensajes::TDlgMensajes(QWidget* owner) : TDlgInput(owner) {
    SetCaption(QStringLiteral("Mensajes"));
    SetBorderStyle(bsSizeable);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetPosition(poDesigned);
    PanelBottom->hide();
    MemoMsg->setMinimumHeight(0);
    MemoMsg->setMaximumHeight(QWIDGETSIZE_MAX);
    SetAlign(MemoMsg, alClient);
    // The document drops its first lines itself after each edit, however many lines the
    // edit added.
    MemoMsg->setMaximumBlockCount(kMaxLineas);
}

TDlgMensajes::~TDlgMensajes() {
    ReleaseData();
}

void TDlgMensajes::FormCreate() {
    TDlgInput::FormCreate();
    SetLeft(0);
    SetHeight(kAlto);
    SetTop(Desktop(this).height() - Height() - kSobreElBorde);
    SetWidth(WorkArea(this).width());
}

void TDlgMensajes::AnadirMensaje(const QString& Texto) {
    QString texto = Texto;
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    MemoMsg->appendPlainText(texto);
}

void TDlgMensajes::DoClose(TCloseAction& action) {
    TDlgInput::DoClose(action);
    if (action == caNone)
        return;
    // The main window keeps this object and shows it again for the next message.
    MemoMsg->clear();
    action = caHide;
}
