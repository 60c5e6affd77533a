/*
 * Sets up a TInitAppBase over a temporary folder tree and publishes it through InitApp. The
 * lock-service settings are pointed at a closed port first, then the folders and the program file
 * are made, and only then is the object created from the paths in env.
 */
#include "tests/support/shell/startup.h"

#include "base/trace.h"

#include <QDir>
#include <QFile>

TestStartUp::TestStartUp(const QByteArray& version) : closed_(ClosedPort(), 500) {
    QDir root(dir_.path());
    for (const char* sub : {"prog", "home", "etc/xdg", "cwd"})
        root.mkpath(QLatin1String(sub));
    StartEnvironment env;
    env.ProgramFile = dir_.filePath(QStringLiteral("prog/vexorkuz"));
    env.CommandLine = env.ProgramFile;
    env.UserConfigRoot = dir_.filePath(QStringLiteral("home/.config"));
    env.SystemConfigRoot = dir_.filePath(QStringLiteral("etc/xdg"));
    env.ProfileFolder = dir_.filePath(QStringLiteral("home"));
    env.CurrentFolder = dir_.filePath(QStringLiteral("cwd"));
    QFile program(env.ProgramFile);
    if (program.open(QIODevice::WriteOnly))
        program.write(version.isEmpty() ? QByteArray("program")
                                        : "program VEXVERSION:" + version + '\0');
    program.close();
    app_.reset(TInitAppBase::Crear<TInitAppBase>(QStringLiteral("VexorKuz"), QStringLiteral(".vkx"),
                                                 &TVexAppOpt::staticMetaObject,
                                                 &TVexAppOpt::staticMetaObject, false, false, env));
    InitApp = app_.get();
}

TestStartUp::~TestStartUp() {
    // Destroyed first, while its folders and the lock-service settings are still in place.
    app_.reset();
    ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
}

QByteArray TestStartUp::ReadIni() const {
    QFile file(IniFileName());
    // The marker tells a file that cannot be opened from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
