#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class TDM;

// Brings the company database's catalogue of windows up to date for one window and its
// menus and buttons, once per program version (the database registry keeps the version
// last registered). Never raises: a failure is traced and the next call tries again.
void ProtocolizarFormulario(TDM* Module, QObject* Window);

// The condition on Z_FORM_TIPO that gives a window's type, from the window's class names
// (its own and its ancestors') and whether it is the application's main window.
QString CondicionTipoFormulario(const QStringList& Clases, bool EsPrincipal);
// The codes in single quotes separated by ",", apostrophes doubled.
QString ListaCodigosSQL(const QStringList& Codigos);
// "CODIGO not in (...)" over the codes. Firebird takes at most 1 500 values in one list, so
// a longer one becomes several conditions joined by " and ".
QString CondicionCodigosFuera(const QStringList& Codigos);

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
