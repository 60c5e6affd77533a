#pragma once

#include <QString>

class TIBTransaction;

// Keeps one program file of the local installation equal to the copy published in the
// table EJECUTABLES (a zlib stream of the file), or failing that to the copy in a source
// folder, comparing by version marker or, without one, by file date; then does the same,
// one level deep, for the files that depend on it. Only the file-name part of FileName is
// used; files are found in their folders whatever the case of their names. A file is
// replaced whole or not at all. Returns 0 after a completed run.
int UpdateProgramFile(const QString& FileName, const QString& SourceFolder,
                      const QString& LocalFolder, TIBTransaction* Transaction, bool FolderOnly,
                      bool WithoutDependants);
