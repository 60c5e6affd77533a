#pragma once

#include "shell/unitdlginput.h"

#include <QString>
#include <QStringList>

class QListWidget;
class TVexBitBtn;
class TVexInstalacion;
class TVexInstalaciones;

// The installation chooser: one line per installation, and a button that puts an icon for
// the chosen one on the user's desktop.
class TDlgSelEmpresa : public TDlgInput {
    Q_OBJECT

public:
    TDlgSelEmpresa(QWidget* owner, const QString& NombreApp);
    ~TDlgSelEmpresa() override;

    QListWidget* LBEmpresas;
    QLabel* Imagen;
    TVexBitBtn* BtnCrearIcono;

    QString NombreApp;
    // The program the icon starts and the arguments it was started with.
    QString ProgramFile;
    QStringList ProgramArguments;

    // Adds the line of an installation, which it carries.
    void AddEntry(TVexInstalacion* entry);
    // The installation of the selected line; none without a selection.
    TVexInstalacion* SelectedEntry() const;

    void BtnCrearIconoClick(QObject* Sender);

    // Widens the dialog until the longest line shows whole, at most to the screen's
    // available width; a line still too wide ends in "..." and shows whole in its tool tip.
    void AjustarAnchura();

protected:
    void showEvent(QShowEvent* event) override;
};

// The arguments the icon of an installation gets: "-c", its key, and the program's own
// arguments without an earlier "-c" and its key (the last "-c" would win).
QStringList ArgumentosIcono(const QString& Clave, const QStringList& Argumentos);

// The chooser listing the installations, the first selected, not shown yet.
TDlgSelEmpresa* CrearDlgSelEmpresa(TVexInstalaciones* Instalaciones, const QString& NombreApp);

// The installation to open: with one entry its key, with none empty, with more the one
// the user chooses (empty when cancelled).
void SeleccionarEmpresa(TVexInstalaciones* Instalaciones, const QString& NombreApp, QString& Clave);
