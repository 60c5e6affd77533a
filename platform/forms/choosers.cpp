/*
 * Sends every request for a file, folder or colour through a replaceable routine, which starts out
 * as the matching Qt dialog. The Choose functions call the routine in use, and the setters swap
 * it. Around the dialogs, helpers work out the starting path, rewrite "description|patterns"
 * filters in Qt's form and complete a saved name with its extension. The routines are shared by
 * the whole program, so a replacement stays in force until the next setter call.
 */
#include "platform/forms/choosers.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QWidget>

namespace {

// An absolute file name wins over the folder, a relative one is joined to it, and an empty one
// leaves the folder: "/data" with "a.txt" gives "/data/a.txt".
QString StartPath(const TFileChoice& choice) {
    if (choice.FileName.isEmpty() || QFileInfo(choice.FileName).isAbsolute())
        return choice.FileName.isEmpty() ? choice.Folder : choice.FileName;
    return choice.Folder.isEmpty() ? choice.FileName
                                   : QDir(choice.Folder).filePath(choice.FileName);
}

QString DesktopOpenFile(QWidget* parent, const TFileChoice& choice) {
    return QFileDialog::getOpenFileName(parent, choice.Title, StartPath(choice),
                                        FileDialogFilter(choice.Filter));
}

QString DesktopSaveFile(QWidget* parent, const TFileChoice& choice) {
    return QFileDialog::getSaveFileName(parent, choice.Title, StartPath(choice),
                                        FileDialogFilter(choice.Filter));
}

QString DesktopFolder(QWidget* parent, const QString& title, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

bool DesktopColor(QWidget* parent, TColor& colour) {
    const QPalette palette = parent ? parent->palette() : QPalette();
    const QColor chosen = QColorDialog::getColor(ColorToQColor(colour, palette), parent);
    // Qt reports a cancelled dialog as an invalid colour; returning here leaves the caller's
    // colour as it was.
    if (!chosen.isValid())
        return false;
    colour = ColorFromQColor(chosen);
    return true;
}

// The routines in use; a test may put others in their place.
TChooseFileProc openFileProc = DesktopOpenFile;
TChooseFileProc saveFileProc = DesktopSaveFile;
TChooseFolderProc folderProc = DesktopFolder;
TChooseColorProc colorProc = DesktopColor;

// Hands back the routine that was in use, so a caller can restore it later by passing the result
// to the same setter. An empty proc selects the desktop one.
template <typename Proc> Proc Replace(Proc& current, Proc proc, Proc desktop) {
    Proc old = std::move(current);
    current = proc ? std::move(proc) : std::move(desktop);
    return old;
}

QString WithDefaultExtension(const QString& fileName, const QString& defaultExt) {
    // An empty name means cancelled and must stay empty, or the caller would take ".txt" for a
    // choice. "notes" becomes "notes.txt" whether the default is "txt" or ".txt"; "notes.md" is
    // kept.
    if (fileName.isEmpty() || defaultExt.isEmpty() || !QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    return defaultExt.startsWith('.') ? fileName + defaultExt : fileName + '.' + defaultExt;
}

QString PatternsInQtForm(const QString& patterns) {
    QStringList list;
    for (const QString& pattern : patterns.split(';', Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        // As a plain wildcard "*.*" would miss names without a dot, so it becomes "*". "*.txt;
        // *.log" gives "*.txt *.log".
        list << (trimmed == "*.*" ? QStringLiteral("*") : trimmed);
    }
    return list.isEmpty() ? QStringLiteral("*") : list.join(' ');
}

// A description that already ends with its patterns in brackets ("Ficheros xml (*.xml)")
// loses them: they are written once, in Qt's form.
QString DescriptionWithoutPatterns(const QString& description, const QString& patterns) {
    if (!description.endsWith(')'))
        return description;
    const qsizetype open = description.lastIndexOf('(');
    if (open < 0)
        return description;
    const QString inside = description.mid(open + 1, description.size() - open - 2);
    // Both sides are compared in Qt's form, so "(*.jpg;*.jpeg)" and "(*.jpg *.jpeg)" match the
    // same patterns. Brackets with other text, as in "Informe (nuevo)", differ and stay in the
    // description.
    if (PatternsInQtForm(inside.split(' ', Qt::SkipEmptyParts).join(';')) != patterns)
        return description;
    return description.left(open).trimmed();
}

} // namespace

QString FileDialogFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList entries;
    // Descriptions stand at even positions and their patterns right after them, hence the step of
    // two.
    for (int i = 0; i < parts.size(); i += 2) {
        const bool last = i + 1 >= parts.size();
        if (last && parts[i].trimmed().isEmpty())
            break; // empty text, or a trailing "|"
        const QString patterns = PatternsInQtForm(last ? QString() : parts[i + 1]);
        entries << DescriptionWithoutPatterns(parts[i].trimmed(), patterns) + " (" + patterns + ")";
    }
    return entries.join(";;");
}

QString ChooseOpenFile(QWidget* parent, const TFileChoice& choice) {
    return openFileProc(parent, choice);
}

QString ChooseSaveFile(QWidget* parent, const TFileChoice& choice) {
    // The extension is added outside the routine, so a replacement's answer is completed just like
    // the dialog's.
    return WithDefaultExtension(saveFileProc(parent, choice), choice.DefaultExt);
}

QString ChooseFolder(QWidget* parent, const QString& title, const QString& folder) {
    return folderProc(parent, title, folder);
}

bool ChooseColor(QWidget* parent, TColor& colour) {
    return colorProc(parent, colour);
}

TChooseFileProc SetChooseOpenFileProc(TChooseFileProc proc) {
    return Replace(openFileProc, std::move(proc), TChooseFileProc(DesktopOpenFile));
}

TChooseFileProc SetChooseSaveFileProc(TChooseFileProc proc) {
    return Replace(saveFileProc, std::move(proc), TChooseFileProc(DesktopSaveFile));
}

TChooseFolderProc SetChooseFolderProc(TChooseFolderProc proc) {
    return Replace(folderProc, std::move(proc), TChooseFolderProc(DesktopFolder));
}

TChooseColorProc SetChooseColorProc(TChooseColorProc proc) {
    return Replace(colorProc, std::move(proc), TChooseColorProc(DesktopColor));
}
