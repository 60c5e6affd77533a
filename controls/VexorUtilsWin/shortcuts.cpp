/*
 * Builds the text of a desktop entry and writes it to the user's desktop folder as an executable
 * file. Each part of the command line is quoted on its own, the parts are joined by spaces, and
 * the joined line is then escaped as a whole like the other values. The file's path comes from the
 * same function that callers can use to find the entry later.
 */
#include "controls/VexorUtilsWin/shortcuts.h"

#include "base/exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

QString SafeFileName(const QString& name) {
    QString out = name;
    for (QChar& c : out)
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    return out;
}

// A desktop-entry string value: backslashes doubled, line breaks and tabs escaped.
QString EscapeValue(const QString& value) {
    QString out;
    for (QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

} // namespace

QString DesktopExecArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    static const QString escapedInQuotes = QStringLiteral("\"`$\\");
    // An empty argument needs quotes or it would vanish from the joined line. The characters that
    // get a backslash are all in the reserved list too, so none is added without quotes around it.
    bool quote = argument.isEmpty();
    QString out;
    for (QChar c : argument) {
        quote = quote || reserved.contains(c);
        if (escapedInQuotes.contains(c))
            out += QLatin1Char('\\');
        out += c;
        if (c == QLatin1Char('%'))
            out += c;
    }
    return quote ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

QString AccesoDirectoPath(const QString& name) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QDir(folder).filePath(SafeFileName(name) + QStringLiteral(".desktop"));
}

void CrearAccesoDirecto(const QString& name, const QString& target, const QStringList& arguments) {
    QStringList exec{DesktopExecArgument(target)};
    for (const QString& argument : arguments)
        exec.append(DesktopExecArgument(argument));
    QString folder = QFileInfo(target).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Quoting and value escaping are two layers: the argument a$b is first quoted as "a\$b" and
    // then stored as "a\\$b".
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") +
                         EscapeValue(name) + QStringLiteral("\nExec=") +
                         EscapeValue(exec.join(QLatin1Char(' '))) + QStringLiteral("\nPath=") +
                         EscapeValue(folder) + QLatin1Char('\n');
    const QString path = AccesoDirectoPath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile puts the new content in place on commit, so a failed write leaves an existing
    // entry as it was. The execute bits are added afterwards, to the file then at that path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw EInOutError(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup |
                                    QFile::ExeOther);
}
