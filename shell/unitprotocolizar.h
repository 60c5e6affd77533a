#pragma once

#include <QObject>

#include <functional>

class TDM;

// Brings the company database's catalogue of windows up to date for one window and its
// menus and buttons. Never raises.
void ProtocolizarFormulario(TDM* Module, QObject* Window);

// Whether windows are registered: the options' DEBUG ProtocolarComponentes (off without a
// start-up object). The registration rewrites the customer's catalogue from whatever build
// runs, so only the developer switch turns it on.
bool ProtocolarComponentes();

// The registration the framework runs, ProtocolizarFormulario unless a test replaced it.
// Returns the previous one.
using TProtocolizarProc = std::function<void(TDM* Module, QObject* Window)>;
TProtocolizarProc SetProtocolizarProc(TProtocolizarProc proc);
// Runs the registration when ProtocolarComponentes is on.
void ProtocolizarSiActivo(TDM* Module, QObject* Window);
