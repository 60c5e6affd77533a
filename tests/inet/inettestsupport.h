#pragma once

#include "tests/base/utils_support.h" // TraceCapture

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs a program with the bytes on its standard input; its standard output, or a failed
// test and empty bytes when it does not end well.
QByteArray RunTool(const QString& program, const QStringList& arguments,
                   const QByteArray& input = QByteArray());
// Debian's python3 (with zlib and pyftpdlib).
QString Python();

// Points the certificate store at a folder of its own for its lifetime.
class CertStoreScope {
public:
    CertStoreScope();
    ~CertStoreScope();
    QString Folder(const QString& store) const { return dir_.path() + QLatin1Char('/') + store; }

private:
    QTemporaryDir dir_;
};
