#pragma once

#include "tests/support/widgets/modal.h"

#include <QString>
#include <QStringList>

class TFormCabLinDet;

// Waits until no level of the window is waiting to reopen its next one.
void SettleLevels(TFormCabLinDet* form);

// The data controls of the header's page on show that the window does not show whole, each
// with what shows of it ("EditID 0x0 of 80x21"); "no data control" when the page has none.
QStringList HeaderFieldsCut(TFormCabLinDet* form);

// The next message box answered with Si (yes) or No; its text lands in asked.
[[nodiscard]] ModalWatch AnswerBox(bool yes, QString& asked);
