#pragma once

#include "shell/unitformprincipal.h"

// The e-invoicing program's main window.
class TFormPrincipalKuz : public TFormPrincipal {
    Q_OBJECT

public:
    explicit TFormPrincipalKuz(QWidget* owner = nullptr);

    void FormCreate() override;
};
