#pragma once

#include "shell/unitdlgbase.h"

class QLabel;

// A dialog that reports a result: its message fills the centre.
class TDlgOutput : public TDlgBase {
    Q_OBJECT

public:
    explicit TDlgOutput(QWidget* owner = nullptr);

    QLabel* LblMsg;
};
