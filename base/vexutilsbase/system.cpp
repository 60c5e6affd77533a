/*
 * Small services over Qt and the C library: the file of a loaded module, free names for and lookup
 * of child objects, the user and host names, and texts for errno values. UniqueComponentName
 * gathers the names in use and leaves the choice to FirstFreeName. The functions keep no state of
 * their own between calls, and a lookup that finds nothing returns an empty string or a null
 * pointer.
 */
#include "base/vexutilsbase/system.h"

#include "base/asciicase.h"

#include <QFileInfo>
#include <QSet>
#include <QSysInfo>

#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

QString GetModuleFileNameStr(const void* addressInModule) {
    if (!addressInModule)
        return QString();
    Dl_info info{};
    link_map* module = nullptr;
    // RTLD_DL_LINKMAP makes dladdr1 also hand back the module's link map entry, where the path is
    // read. A result of 0 means that no loaded object holds the address.
    if (dladdr1(addressInModule, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0)
        return QString();
    // Shared objects carry their path; the program itself has an empty name.
    if (module && module->l_name && *module->l_name)
        return QFileInfo(QString::fromLocal8Bit(module->l_name)).absoluteFilePath();
    // This link points at the running executable, so its target is right whatever the working
    // directory.
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

QString UniqueComponentName(const QObject* owner, const QString& base, bool alwaysNumber) {
    if (!owner || base.isEmpty())
        return QString();
    QSet<QString> taken;
    // Only direct children count, and their names are compared exactly, case included.
    for (const QObject* child : owner->children())
        taken.insert(child->objectName());
    return FirstFreeName(taken, base, alwaysNumber);
}

QString FirstFreeName(const QSet<QString>& taken, const QString& base, bool alwaysNumber) {
    if (base.isEmpty())
        return QString();
    // With Edit and Edit1 taken, the base Edit gives Edit2; with alwaysNumber the first try is
    // Edit0. The set is finite, so a free number turns up.
    for (int i = 0;; ++i) {
        const QString name = i == 0 && !alwaysNumber ? base : base + QString::number(i);
        if (!taken.contains(name))
            return name;
    }
}

QObject* FindComponentByName(const QObject* owner, const QString& name,
                             const QMetaObject* classFilter) {
    if (!owner)
        return nullptr;
    // A child with the right name but the wrong class is passed over and the search goes on.
    for (QObject* child : owner->children())
        if (SameTextAscii(child->objectName(), name) &&
            (!classFilter || child->metaObject()->inherits(classFilter)))
            return child;
    return nullptr;
}

QString GetUserNameEnv() {
    for (const char* variable : {"USERNAME", "USER"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with found still null means that the user has no entry. pw_name points into
    // buffer, so it is converted to a QString before the buffer goes.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString();
}

QString GetComputerNameStr() {
    return QSysInfo::machineHostName();
}

QString RazonDelSistema(int error) {
    switch (error) {
    case EACCES:
        return QStringLiteral("permiso denegado");
    case EPERM:
        return QStringLiteral("operación no permitida");
    case EROFS:
        return QStringLiteral("sistema de ficheros de solo lectura");
    case ENOSPC:
        return QStringLiteral("no queda espacio en el dispositivo");
    case ENOENT:
        return QStringLiteral("no existe el fichero o la carpeta");
    case ENOTDIR:
        return QStringLiteral("no es una carpeta");
    case EEXIST:
        return QStringLiteral("ya existe");
    default:
        // strerror may reuse its storage on a later call, so the text is copied into a QString at
        // once.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
