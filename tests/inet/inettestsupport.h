#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Sends every trace line of its lifetime to a file of its own, at the most detailed level.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    QString Text() const;

private:
    QTemporaryDir dir_;
};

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
