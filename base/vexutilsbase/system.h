#pragma once

#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

// The file of the loaded module (program or shared library) that holds the address, such
// as that of a function of the module; empty for a null address or an unknown one.
QString GetModuleFileNameStr(const void* addressInModule);

// The first of base, base1, base2 ... (with alwaysNumber base0, base1 ...) that no child of
// the owner bears as its object name; empty without owner or base.
QString UniqueComponentName(const QObject* owner, const QString& base, bool alwaysNumber);
// The same choice among the names given; empty without a base.
QString FirstFreeName(const QSet<QString>& taken, const QString& base, bool alwaysNumber);
// The first child of the owner whose object name equals the name, ignoring ASCII case, and
// that is of the class (or a descendant) when one is given.
QObject* FindComponentByName(const QObject* owner, const QString& name,
                             const QMetaObject* classFilter = nullptr);

// The user's name: USERNAME, else USER, else the password database's entry of the user.
QString GetUserNameEnv();
// The computer's host name; empty on failure.
QString GetComputerNameStr();

// The operating system's reason for a failed call (an errno value), in Spanish for the
// reasons a user meets with files and folders ("permiso denegado"), else the system's own.
QString RazonDelSistema(int error);
