#pragma once

#include <QIODevice>
#include <QString>

#include <functional>

// Writes a file whole or not at all: the content goes to a temporary file in the same
// folder, which replaces the target only once complete. A failure (an exception from the
// writer, a full disk) leaves the previous file as it was and no temporary file behind.
// A file created here gets mode 0600, because option files can hold a password; an
// existing file keeps its mode. Raises EInOutError naming the file when it cannot be written.
void SaveFileWhole(const QString& fileName, const std::function<void(QIODevice&)>& write);
