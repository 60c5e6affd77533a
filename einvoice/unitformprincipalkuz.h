#pragma once

#include "shell/unitformprincipal.h"

// The e-invoicing program's main window.
class TFormPrincipalKuz : public TFormPrincipal {
    Q_OBJECT

public:
    explicit TFormPrincipalKuz(QWidget* owner = nullptr);

    void FormCreate() override;
    // A check of the issue answer's reading on a sample held here; nothing is shown or kept.
    void PruebaClick(QObject* Sender);
};
