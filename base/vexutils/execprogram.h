#pragma once

#include <QString>
#include <QVariant>

// Starts a program, or opens a document with the desktop's opener, without waiting for it.
// A non-empty Folder is the working folder, and is put in front of a FileName without a
// folder of its own when PrefixFolder is set. Parameters is a QVariantList of arguments (any
// other value gives none). Hidden is kept for the callers: programs started here open no
// console window of their own. Answers whether the start succeeded.
bool ExecProgram(const QString& FileName, const QString& Folder, const QVariant& Parameters,
                 bool PrefixFolder, bool Hidden);

// The parameters as one text: each element as text, in double quotes when it holds a blank,
// separated by one blank; empty for anything but a list.
QString ExecParametersText(const QVariant& Parameters);
