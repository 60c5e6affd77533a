#include "einvoice/unitformprincipalkuz.h"

TFormPrincipalKuz::TFormPrincipalKuz(QWidget* owner) : TFormPrincipal(owner) {
    setObjectName(QStringLiteral("FormPrincipalKuz"));
    SetCaption(QStringLiteral("VexorKuz"));
}

void TFormPrincipalKuz::FormCreate() {
    TFormPrincipal::FormCreate();
}
