/*
 * Shows where an export was saved and lets the user open the file or move it elsewhere. Fichero is
 * the shared state: BtnAbrirClick passes it to the spreadsheet program, and BtnCambiarClick
 * replaces it with the name MoverFicheroACarpeta answers, so a later open finds the file in its
 * new place. Failures are raised as exceptions from the click handlers, which run inside Guard.
 */
#include "shell/unitdlgexportresultado.h"

#include "base/exception.h"
#include "base/trace.h"
#include "base/vexutils/execprogram.h"
#include "controls/vexbuttons.h"
#include "controls/vexmessages.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/choosers.h"
#include "shell/unitdm.h"
#include "shell/unitinitappbase.h"
#include "shell/vexoption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace {

// As a command line would show it: in double quotes when it holds a blank.
QString ComoEnLinea(const QString& texto) {
    return texto.contains(QLatin1Char(' ')) ? QLatin1Char('"') + texto + QLatin1Char('"') : texto;
}

// Canonical paths resolve links and "..", so two spellings of one folder compare equal. The path
// of a folder that doesn't exist is empty, and the first test keeps it from matching another empty
// path.
bool MismaCarpeta(const QString& fichero, const QString& carpeta) {
    const QString destino = QFileInfo(carpeta).canonicalFilePath();
    return !destino.isEmpty() && destino == QFileInfo(fichero).canonicalPath();
}

// A free name beside the file, to keep it while another takes its place.
QString NombreApartado(const QString& fichero) {
    // For datos.xls it tries datos.xls.anterior, then datos.xls.anterior1, datos.xls.anterior2 and
    // so on until a name is free.
    QString nombre = fichero + QStringLiteral(".anterior");
    for (int n = 1; QFileInfo::exists(nombre); ++n)
        nombre = fichero + QStringLiteral(".anterior") + QString::number(n);
    return nombre;
}

} // namespace

QString MoverFicheroACarpeta(const QString& Fichero, const QString& Carpeta) {
    // Without this test the file would be found as its own obstacle and set aside, and the move
    // would then fail for lack of a source.
    if (MismaCarpeta(Fichero, Carpeta))
        return Fichero;
    const QString nuevo =
        QDir::cleanPath(Carpeta) + QLatin1Char('/') + QFileInfo(Fichero).fileName();
    // Built once because both renames below raise the same message.
    const Exception error(QStringLiteral("No se puede mover el fichero ") + Fichero +
                          QStringLiteral(" a la carpeta ") + Carpeta);
    QString apartado;
    // QFile::rename doesn't overwrite, so a file already holding the name must be set aside first.
    if (QFileInfo::exists(nuevo)) {
        apartado = NombreApartado(nuevo);
        if (!QFile::rename(nuevo, apartado))
            throw error;
    }
    if (!QFile::rename(Fichero, nuevo)) {
        // Gives the old file its name back before raising.
        if (!apartado.isEmpty())
            QFile::rename(apartado, nuevo);
        throw error;
    }
    if (!apartado.isEmpty())
        QFile::remove(apartado);
    return nuevo;
}

TDlgExportResultado::TDlgExportResultado(QWidget* owner) : TDlgOutput(owner) {
    SetCaption(QStringLiteral("Exportar"));
    SetBorderStyle(bsSizeable);
    resize(606, 390);
    // With Cancelar hidden, Esc reaches Cancelar() directly through TDlgBase::FiltroTecla.
    BtnCancelar->hide();
    BtnEnviar = AddBarButton(QStringLiteral("BtnEnviar"), QStringLiteral("&Enviar"));
    // Sending has nowhere to go yet: the button shows, disabled.
    BtnEnviar->setEnabled(false);
    BtnAbrir = AddBarButton(QStringLiteral("BtnAbrir"), QStringLiteral("A&brir"));
    // Each button is inserted at the front, so the bar reads Cambiar, Abrir, Enviar from the left.
    BtnCambiar = AddBarButton(QStringLiteral("BtnCambiar"), QStringLiteral("&Cambiar carpeta"));
    BtnCambiar->setFixedWidth(140); // its caption is longer than the bar's usual width
    connect(BtnEnviar, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { BtnEnviarClick(BtnEnviar); }); });
    connect(BtnAbrir, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { BtnAbrirClick(BtnAbrir); }); });
    connect(BtnCambiar, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { BtnCambiarClick(BtnCambiar); }); });
}

void TDlgExportResultado::CerrarDiferido() {
    PostVexMessage(this, new TVexMessageEvent(vmCloseRequest));
}

void TDlgExportResultado::BtnEnviarClick(QObject*) {}

void TDlgExportResultado::BtnAbrirClick(QObject*) {
    TDM* dm = GetDM();
    // A missing data module and an empty ExcelPath end in the same exception.
    const QString programa = dm ? dm->ExcelPath : QString();
    if (programa.isEmpty())
        throw Exception(
            QStringLiteral("No se puede averiguar el acceso al programa de hoja de cálculo"));
    const QString carpeta = QFileInfo(Fichero).absolutePath();
    Trace(tlTrace, QStringLiteral("Ejecutar Excel:     ") + ComoEnLinea(programa));
    Trace(tlTrace, QStringLiteral("  con el parametro: ") + ComoEnLinea(Fichero));
    Trace(tlTrace, QStringLiteral("  y en la carpeta:  ") + ComoEnLinea(carpeta));
    // The file name travels as one list element without added quotes; ComoEnLinea's quotes are
    // just for the trace.
    if (!ExecProgram(programa, carpeta, QVariantList{Fichero}, false, false))
        throw Exception(QStringLiteral("No se puede ejecutar ") + programa);
    Aceptar();
}

void TDlgExportResultado::BtnCambiarClick(QObject*) {
    const QString carpeta = ChooseFolder(this, QString(), QFileInfo(Fichero).absolutePath());
    // An empty answer means no folder was chosen: the file and the export folder stay as they are.
    if (carpeta.isEmpty())
        return;
    const QString nuevo = MoverFicheroACarpeta(Fichero, carpeta);
    // The names are equal when the user picks the file's own folder; the export folder below is
    // still updated.
    if (nuevo != Fichero) {
        QString texto = LblMsg->text();
        // Needs the old name to find it in the message, so Fichero is changed afterwards. A
        // message without the name keeps its text.
        if (const qsizetype at = texto.indexOf(Fichero); at >= 0)
            texto.replace(at, Fichero.size(), nuevo);
        LblMsg->setText(texto);
        Fichero = nuevo;
    }
    // Reached after a successful move or when none was needed, since a failed one raises above.
    if (InitApp && InitApp->PrgOpt())
        InitApp->PrgOpt()->Carpeta->SetExport(carpeta);
}
