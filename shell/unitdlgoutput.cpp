/*
 * Builds a dialog that hides its top, left and right panels and fills the centre with one wrapped,
 * centred plain-text label for the message.
 */
#include "shell/unitdlgoutput.h"

#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"

#include <QLabel>

TDlgOutput::TDlgOutput(QWidget* owner) : TDlgBase(owner) {
    PanelTop->hide();
    PanelLeft->hide();
    PanelRight->hide();
    LblMsg = new QLabel(PanelCenter);
    LblMsg->setObjectName(QStringLiteral("LblMsg"));
    LblMsg->setAlignment(Qt::AlignCenter);
    LblMsg->setWordWrap(true);
    LblMsg->setTextFormat(Qt::PlainText);
    SetAlign(LblMsg, alClient);
}
