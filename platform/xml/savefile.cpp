#include "platform/xml/savefile.h"

#include "base/exception.h"
#include "base/vexutilsbase/system.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#include <unistd.h>

namespace {

// The system's reason when the folder or the file refuses the write: Qt's text for a
// temporary file that could not be made names a missing file instead.
QString Reason(const QString& fileName, const QString& qtReason) {
    const QFileInfo info(fileName);
    const QFileInfo folder(info.absolutePath());
    if (folder.exists() && !folder.isDir())
        return RazonDelSistema(ENOTDIR);
    if (::access(QFile::encodeName(folder.filePath()).constData(), W_OK) != 0 ||
        (info.exists() && ::access(QFile::encodeName(fileName).constData(), W_OK) != 0))
        return RazonDelSistema(errno);
    return qtReason;
}

[[noreturn]] void RaiseWriteError(const QString& fileName, const QString& reason) {
    throw EInOutError(QStringLiteral("No se puede escribir el fichero %1: %2")
                          .arg(fileName, Reason(fileName, reason)));
}

} // namespace

void SaveFileWhole(const QString& fileName, const std::function<void(QIODevice&)>& write) {
    const bool existed = QFileInfo::exists(fileName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        RaiseWriteError(fileName, file.errorString());
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    write(file); // an exception here discards the temporary file with the QSaveFile
    if (!file.commit())
        RaiseWriteError(fileName, file.errorString());
}
