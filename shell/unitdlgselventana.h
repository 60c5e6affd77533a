#pragma once

#include "shell/unitdlginput.h"

class TVexDBGrid;

// The window list: the captions of the program's other windows, sorted, for the main window
// to bring the chosen one to the front by its name (VENTANA_NOMBRE of the current row).
class TDlgSelVentana : public TDlgInput {
    Q_OBJECT

public:
    explicit TDlgSelVentana(QWidget* owner = nullptr);
    ~TDlgSelVentana() override;

    TVexDBGrid* VexDBGrid1;

    void FormAbrirDatasets(QObject* Sender, bool& Abrir);
    void VexDBGrid1DblClick(QObject* Sender);

private:
    void CrearCampos();
};
