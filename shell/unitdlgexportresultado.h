#pragma once

#include "shell/unitdlgoutput.h"

#include <QString>

class TVexBitBtn;

// The result of a spreadsheet export: open the file, or move it to another folder.
class TDlgExportResultado : public TDlgOutput {
    Q_OBJECT

public:
    explicit TDlgExportResultado(QWidget* owner = nullptr);

    TVexBitBtn* BtnEnviar;
    TVexBitBtn* BtnAbrir;
    TVexBitBtn* BtnCambiar;

    QString Fichero; // the exported file

    // Asks the dialog to close once the current event is done.
    virtual void CerrarDiferido();

    void BtnEnviarClick(QObject* Sender);
    // Opens the file with the spreadsheet program, then closes. Raises when there is no
    // such program or it cannot start; the dialog stays open then.
    void BtnAbrirClick(QObject* Sender);
    // Moves the file to a folder the user chooses; that folder becomes the export folder.
    void BtnCambiarClick(QObject* Sender);
};

// Moves the file into the folder and answers its new name; the file of that name there is
// replaced only once the move succeeded. The file's own folder moves nothing. Raises "No se
// puede mover el fichero ..." and leaves both files as they were when the move fails.
QString MoverFicheroACarpeta(const QString& Fichero, const QString& Carpeta);
