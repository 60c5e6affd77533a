/*
 * Collects the start-up's view of the process in one call, with fallbacks where the environment's
 * configuration folders are missing or relative.
 */
#include "shell/unitinitappbase/startenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

bool IsAbsolute(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isAbsolute();
}

QString UserConfigFolder() {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    return IsAbsolute(configHome) ? configHome : QDir::homePath() + QStringLiteral("/.config");
}

QString SystemConfigFolder() {
    // For "etc:/opt/xdg:/etc/xdg" the relative first entry is passed over and "/opt/xdg" is
    // returned.
    const QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'));
    for (const QString& dir : dirs) {
        if (IsAbsolute(dir))
            return dir;
    }
    return QStringLiteral("/etc/xdg");
}

} // namespace

StartEnvironment StartEnvironment::FromProcess() {
    StartEnvironment env;
    // Needs a QCoreApplication already created, since the path and the arguments come from it.
    env.ProgramFile = QCoreApplication::applicationFilePath();
    const QStringList arguments = QCoreApplication::arguments();
    env.Arguments = arguments.mid(1);
    env.CommandLine = arguments.join(QLatin1Char(' '));
    env.UserConfigRoot = UserConfigFolder();
    env.SystemConfigRoot = SystemConfigFolder();
    env.ProfileFolder = QDir::homePath();
    env.CurrentFolder = QDir::currentPath();
    return env;
}
