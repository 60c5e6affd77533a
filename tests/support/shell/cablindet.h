#pragma once

#include "tests/support/widgets/modal.h"

#include <QString>

class TFormCabLinDet;

// Waits until no level of the window is waiting to reopen its next one.
void SettleLevels(TFormCabLinDet* form);

// The next message box answered with Si (yes) or No; its text lands in asked.
[[nodiscard]] ModalWatch AnswerBox(bool yes, QString& asked);
