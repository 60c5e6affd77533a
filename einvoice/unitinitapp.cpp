/*
 * Puts windows on three start-up hooks: choosing the installation, opening the database and
 * reporting an error. Each hook consults PuedeMostrarDialogos and takes a path without windows
 * when it says no.
 */
#include "einvoice/unitinitapp.h"

#include "shell/unitdlgabrirbd.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdlgselempresa.h"
#include "shell/vexoption.h"

#include <QApplication>

#include <cstdio>

QString TInitApp::GetClaveInstalacion() {
    TVexInstalaciones* lista = PrgOpt()->Instalacion->Lista();
    if (lista->Count() < 2 || !PuedeMostrarDialogos())
        return TInitAppBase::GetClaveInstalacion();
    // Stays empty unless the chooser fills it in.
    QString clave;
    SeleccionarEmpresa(lista, NombreApp(), clave);
    return clave;
}

bool TInitApp::AbrirBaseDeDatos(QString& Conexion, QString& Usuario, QString& Grupo,
                                QString& Contrasena, bool Forzar) {
    if (!PuedeMostrarDialogos())
        return TInitAppBase::AbrirBaseDeDatos(Conexion, Usuario, Grupo, Contrasena, Forzar);
    QString fallo;
    // The leading :: reaches the free function, which the member of the same name hides.
    if (::AbrirBaseDeDatos(Conexion, Usuario, Grupo, Contrasena, Forzar, 0, &fallo))
        return true;
    SetConexionCancelada(fallo);
    return false;
}

void TInitApp::MostrarError(const QString& Texto) {
    if (PuedeMostrarDialogos()) {
        DlgMensaje(Texto);
        return;
    }
    Trace(tlError, Texto);
    std::fputs((Texto + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

bool TInitApp::PuedeMostrarDialogos() const {
    // The cast is null when there is no application object or only a console one, so the platform
    // name is not asked then.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QGuiApplication::platformName() != QLatin1String("offscreen");
}
