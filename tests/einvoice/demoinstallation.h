#pragma once

#include "shell/unitinitappbase.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// The program's folders under a temporary folder, with a base options file whose one
// installation DEMO is the database (SYSDBA, access data DEMO): the start-up environment of
// "vexorkuz <base file> -c DEMO". Shared by the in-process demo test and the screenshot.
inline StartEnvironment DemoInstallation(const QTemporaryDir& dir, const QString& database) {
    QDir().mkpath(dir.filePath(QStringLiteral("prog")));
    QFile base(dir.filePath(QStringLiteral("prog/vexorkuz.xml")));
    if (base.open(QIODevice::WriteOnly))
        base.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n"
                   "  <INSTALACION Instalaciones=\"DEMO|" +
                   database.toUtf8() +
                   "|Cañas y Tapas de Málaga, S.L.\"/>\n  <BASE_DE_DATOS Usuario=\"SYSDBA\" "
                   "Contrasena=\"masterkey\" CodDatosAcceso=\"DEMO\"/>\n</CONFIG>\n");
    base.close();
    StartEnvironment env;
    env.ProgramFile = dir.filePath(QStringLiteral("prog/vexorkuz"));
    env.Arguments = QStringList{base.fileName(), QStringLiteral("-c"), QStringLiteral("DEMO")};
    env.CommandLine = env.Arguments.join(QLatin1Char(' '));
    env.UserConfigRoot = dir.filePath(QStringLiteral("home/.config"));
    env.SystemConfigRoot = dir.filePath(QStringLiteral("etc/xdg"));
    env.ProfileFolder = dir.filePath(QStringLiteral("home"));
    env.CurrentFolder = dir.filePath(QStringLiteral("cwd"));
    return env;
}
