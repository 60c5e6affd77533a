/*
 * Starts programs and opens documents as detached processes. ExecProgram settles the working
 * folder and the file name, then takes one of three ways: the file runs as an executable, goes to
 * xdg-open as a document, or is refused with false. Arguments supplies both the real argument list
 * and the traced text.
 */
#include "base/vexutils/execprogram.h"

#include "base/trace.h"
#include "base/variants.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

QStringList Arguments(const QVariant& parameters) {
    QStringList arguments;
    if (VarIsArray(parameters))
        for (const QVariant& element : parameters.toList())
            arguments << VarToStr(element);
    return arguments;
}

// The program file itself when it is executable; a bare name is looked for on the PATH.
QString ExecutableOf(const QString& file) {
    const QFileInfo info(file);
    if (info.isFile() && info.isExecutable())
        return info.absoluteFilePath();
    // A name with a slash already says where the program is, so the PATH is not searched; the
    // empty result sends ExecProgram on to its document case.
    if (file.contains(QLatin1Char('/')))
        return QString();
    return QStandardPaths::findExecutable(file);
}

} // namespace

QString ExecParametersText(const QVariant& Parameters) {
    QStringList parts;
    for (const QString& argument : Arguments(Parameters))
        parts << (argument.contains(QLatin1Char(' '))
                      ? QLatin1Char('"') + argument + QLatin1Char('"')
                      : argument);
    return parts.join(QLatin1Char(' '));
}

bool ExecProgram(const QString& FileName, const QString& Folder, const QVariant& Parameters,
                 bool PrefixFolder, [[maybe_unused]] bool Hidden) {
    // Hidden: programs started here open no console window of their own.
    QString folder = Folder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString file = FileName;
    // Folder "/opt/app" and FileName "run" give "/opt/app/run". With an empty Folder the name
    // stays bare and can still be found on the PATH.
    if (PrefixFolder && !file.contains(QLatin1Char('/')))
        file = folder + file;
    Trace(tlTrace, QStringLiteral("ExecProgram(") + file + QStringLiteral(", ") + folder +
                       QStringLiteral(", ") + ExecParametersText(Parameters) + QLatin1Char(')'));
    QProcess process;
    process.setWorkingDirectory(folder.isEmpty() ? QDir::currentPath() : folder);
    const QString program = ExecutableOf(file);
    if (!program.isEmpty()) {
        process.setProgram(program);
        process.setArguments(Arguments(Parameters));
    } else if (QFileInfo::exists(file)) {
        // A document: the desktop opens it with the program it is associated with.
        process.setProgram(QStringLiteral("xdg-open"));
        // The document is the opener's only argument; Parameters plays no part in this case.
        process.setArguments({file});
    } else {
        return false;
    }
    return process.startDetached();
}
