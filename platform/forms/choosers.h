#pragma once

#include "platform/forms/TColor.h"

#include <QString>

#include <functional>

class QWidget;

// The one place where the program asks the desktop for a file, a folder or a colour. Each
// routine can be replaced (tests answer without a dialog); a setter returns the routine it
// replaced, and an empty one puts the desktop's dialog back.

struct TFileChoice {
    QString Title;
    QString Folder;
    QString FileName;
    QString Filter;     // "Ficheros de texto|*.txt;*.log|Todos los ficheros|*.*"
    QString DefaultExt; // ".txt"
};

// Qt's form of a filter: "Ficheros de texto (*.txt *.log);;Todos los ficheros (*)".
QString FileDialogFilter(const QString& filter);

// The chosen file or folder, empty when cancelled.
QString ChooseOpenFile(QWidget* parent, const TFileChoice& choice);
// A chosen name without an extension gets the choice's default one.
QString ChooseSaveFile(QWidget* parent, const TFileChoice& choice);
QString ChooseFolder(QWidget* parent, const QString& title, const QString& folder);
// False when cancelled; colour is changed only by a choice.
bool ChooseColor(QWidget* parent, TColor& colour);

using TChooseFileProc = std::function<QString(QWidget* parent, const TFileChoice& choice)>;
using TChooseFolderProc =
    std::function<QString(QWidget* parent, const QString& title, const QString& folder)>;
using TChooseColorProc = std::function<bool(QWidget* parent, TColor& colour)>;

TChooseFileProc SetChooseOpenFileProc(TChooseFileProc proc);
TChooseFileProc SetChooseSaveFileProc(TChooseFileProc proc);
TChooseFolderProc SetChooseFolderProc(TChooseFolderProc proc);
TChooseColorProc SetChooseColorProc(TChooseColorProc proc);
