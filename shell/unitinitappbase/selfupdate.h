#pragma once

#include <QString>

// The pure pieces of the program's self-update (TInitAppBase::ActualizarPrograma).

// The name the replaced program is kept under: ".old" before the extension, so "vexorkuz"
// gives "vexorkuz.old" and "prog.exe" gives "prog.old.exe".
QString OldProgramName(const QString& fileName);

// Whether every dotted part of the version is an integer: CompareVersions stops at the
// first part that differs, so "1.2.a" would count as newer than "1.1.0.0".
bool IsNumericVersion(const QString& version);

// Whether a name of the list of files to copy stays inside the folders it is joined to:
// not empty, not absolute and without a ".." part.
bool IsNameInsideFolder(const QString& name);
