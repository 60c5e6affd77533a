#pragma once

#include "base/streams.h"
#include "base/trace.h"

#include <QChar>
#include <QString>

#include <memory>

// Moves an old file aside under a numbered pattern, as the trace log does with its files.
inline void RotateFile(const QString& fileName, const QString& pattern, int count,
                       bool replaceExt) {
    RotateTraceFile(fileName, pattern, count, replaceExt);
}

// The version a file carries. Our programs carry the marker "VEXVERSION:" followed by the
// version that the build compiles in; a shared library gives the version of its file name
// (libfoo.so.1.2.3 gives 1.2.3, after following symbolic links). Anything else gives an
// empty text and a warning in the trace. Never raises.
QString GetFileVers(const QString& fileName);
// The version compiled into this program, as GetFileVers reads it from the file.
QString ProgramVersion();

// Dotted versions compared part by part: -1, 0 or 1; -2 when a text is empty or a compared
// part is not an integer. Parts beyond the shorter text are not compared.
int CompareVersions(const QString& a, const QString& b);
// The integer before the first "_" of the file's name (125_prog gives 125); -1 otherwise.
int VersionFromFileName(const QString& fileName);

// The target of a symbolic link (absolute), else the name itself.
QString GetFileSymLink(const QString& fileName);

// True when a file can be created (and is deleted again) in the folder. Never raises.
bool IsFolderWritable(const QString& folder);
// Creates every missing level of the path; true when the whole path exists afterwards.
bool ForceFolders(const QString& path);
// Joins two path parts with one separator; a separator of 0 means "/". Every "\" becomes
// "/" with "/", and the other way round with "\".
QString JoinFolders(const QString& a, const QString& b, QChar sep = QChar());

// A stream over "std_output", "std_error" or "std_input" (any case), else over the file:
// created anew for writing, opened for reading otherwise. None for an empty name. Open
// errors are raised by the file stream.
std::unique_ptr<TStream> OpenNamedStream(const QString& name, bool forWriting);
