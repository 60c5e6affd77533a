#include "platform/xml/savefile.h"

#include "base/exception.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

[[noreturn]] void RaiseWriteError(const QString& fileName, const QString& reason) {
    throw EInOutError(
        QStringLiteral("No se puede escribir el fichero %1: %2").arg(fileName, reason));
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
