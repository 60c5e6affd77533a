#pragma once

#include <QString>
#include <QStringList>

// Writes a desktop entry named name + ".desktop" in the user's desktop folder that starts
// target with the arguments in the target's folder; an existing one is replaced. Slashes
// and control characters in the name become "_".
void CrearAccesoDirecto(const QString& name, const QString& target, const QStringList& arguments);

// The path of the desktop entry CrearAccesoDirecto writes for a name.
QString AccesoDirectoPath(const QString& name);
// One argument of an Exec line: quoted by the desktop-entry rules when it holds a reserved
// character, "%" doubled.
QString DesktopExecArgument(const QString& argument);
