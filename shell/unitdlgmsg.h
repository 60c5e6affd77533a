#pragma once

#include <QString>

// The system's message boxes: modal, owned by the active form (centred on the screen when
// there is none). DlgAviso and DlgMensaje show Aceptar only; DlgConfirmar asks Si or No and
// is true for Si.
void DlgAviso(const QString& Texto);
void DlgMensaje(const QString& Texto);
bool DlgConfirmar(const QString& Texto);
