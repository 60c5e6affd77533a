// The file actions: import and export of the focused control or field, and the
// spreadsheet export of the active dataset.
#include "shell/unitdmprincipal.h"

#include "base/codepages.h"
#include "base/exception.h"
#include "base/streams.h"
#include "controls/VexorUtilsWin.h"
#include "controls/vexdbmemo.h"
#include "data/vexdbutils/sylk.h"
#include "platform/dataset/TDataSet.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TPicture.h"
#include "platform/forms/choosers.h"
#include "platform/xml/savefile.h"
#include "shell/unitdlgexportresultado.h"
#include "shell/unitdmprincipal/context.h"
#include "shell/unitformbase.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringDecoder>

namespace {

const QString kFiltroTexto =
    QStringLiteral("Ficheros de texto|*.txt;*.log;*.dat|Todos los ficheros|*.*");
const QString kFiltroBlob = QStringLiteral("Ficheros gráficos|*.bmp;*.jpg;*.emf|Ficheros de "
                                           "texto|*.txt;*.log;*.dat|Todos los ficheros|*.*");

// What Importar and Exportar work on: a memo's text or a blob field's bytes.
struct TDestinoFichero {
    QPlainTextEdit* Memo = nullptr; // a plain memo or a data-aware one
    TField* Campo = nullptr;        // the memo's field, or the blob field
    // Memo alone is a plain memo, Memo with Campo a data-aware one, and Campo alone a blob field.
    // With neither set, the actions turn to their spreadsheet counterparts.
    bool Valido() const { return Memo || Campo; }
};

// UTF-8 when the bytes are valid UTF-8, else windows-1252.
QString TextoDeFichero(const QByteArray& bytes) {
    // Stateless because the whole file is decoded in one call and no later call could complete a
    // sequence. For example, "año" saved in windows-1252 holds the byte F1 followed by "o", which
    // is not valid UTF-8, so the text is decoded again as 1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder works lazily: storing the result in a QString runs the conversion, and
    // hasError() means something only after that.
    const QString texto = utf8(bytes);
    return utf8.hasError() ? DecodeText(bytes, 1252) : texto;
}

QByteArray LeerFichero(const QString& fichero) {
    QFile file(fichero);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se puede abrir el fichero ") + fichero);
    return file.readAll();
}

void GuardarBytes(const QString& fichero, const QByteArray& bytes) {
    // A short write counts as a failure too, so the exception leaves the callback instead of a
    // truncated file passing for a complete one.
    SaveFileWhole(fichero, [&](QIODevice& device) {
        if (device.write(bytes) != bytes.size())
            throw Exception(QStringLiteral("No se puede escribir el fichero ") + fichero);
    });
}

// A dataset already in edit or insert state is left as it is, so a new record stays an insert. A
// null dataset, as with a plain memo, is accepted.
void EditarSiHaceFalta(TDataSet* dataSet) {
    if (dataSet && dataSet->State() != dsEdit && dataSet->State() != dsInsert)
        dataSet->Edit();
}

} // namespace

// The sheet is built in memory and written only after the walk has ended, so an export that raises
// never reaches the file. ConRecorrido is used rather than RecorrerDataSet because ExportSylk
// moves through the records itself.
int ExportarHojaDeCalculo(TDataSet* DataSet, const QString& Fichero) {
    int registros = 0;
    TMemoryStream datos;
    ConRecorrido(DataSet, [&] { registros = ExportSylk(DataSet, &datos, false, {}); });
    GuardarBytes(Fichero, datos.Bytes());
    return registros;
}

void TDMPrincipal::DBExportarExcelExecute(QObject*) {
    TDataSource* source = DataSourceAbierto();
    if (!source)
        return;
    TDataSet* dataSet = source->DataSet();
    QString fichero;
    NombreFicheroExportacion(dataSet, fichero);
    fichero += QStringLiteral(".slk");
    int registros = 0;
    {
        // The inner block ends the busy cursor before the result dialog opens, and also when the
        // export raises.
        TBusyCursor busy;
        registros = ExportarHojaDeCalculo(dataSet, fichero);
    }
    // The dialog needs a TFormBase window to open from. With any other window the file is still
    // written and the action still counts as executed, but no message appears.
    if (auto* window = qobject_cast<TFormBase*>(GetVentanaActiva())) {
        TForm* form = AbrirFormularioDeshabilitando(
            window, FindFormClass(QStringLiteral("TDlgExportResultado")), 0, QString());
        if (auto* dialog = qobject_cast<TDlgExportResultado*>(form)) {
            dialog->Fichero = fichero;
            dialog->LblMsg->setText(QString::number(registros) +
                                    QStringLiteral(" registros exportados al fichero ") + fichero);
        }
    }
    AccionEjecutada = true;
}

void TDMPrincipal::DBImportarExcelExecute(QObject*) {
    throw Exception(QStringLiteral("Función TDMPrincipal.DBImportarExcelExecute no soportada."));
}

namespace {

// A plain memo is accepted first because it needs no dataset; the other targets require an open
// one. A data-aware memo uses its own field, not campo, and campo serves only when the control is
// no memo and the field is a blob.
TDestinoFichero DestinoFichero(QWidget* control, TField* campo, bool activo) {
    auto* memo = qobject_cast<QPlainTextEdit*>(control);
    auto* dbMemo = qobject_cast<TVexDBMemo*>(control);
    if (memo && !dbMemo)
        return {memo, nullptr};
    if (!activo)
        return {};
    if (dbMemo)
        return {dbMemo, dbMemo->Field()};
    if (campo && campo->IsBlob())
        return {nullptr, campo};
    return {};
}

} // namespace

void TDMPrincipal::ImportarExecute(QObject* Sender) {
    const TDestinoFichero destino =
        DestinoFichero(GetControlActivo(), CampoActivo(), DataSourceAbierto() != nullptr);
    if (!destino.Valido()) {
        DBImportarExcelExecute(Sender);
        return;
    }
    // Set before the file is chosen, so cancelling the chooser still counts as having handled the
    // action.
    AccionEjecutada = true;
    TFileChoice eleccion;
    eleccion.Filter = destino.Memo ? kFiltroTexto : kFiltroBlob;
    eleccion.DefaultExt = destino.Memo ? QStringLiteral(".txt") : QStringLiteral(".bmp");
    const QString fichero = ChooseOpenFile(GetVentanaActiva(), eleccion);
    if (fichero.isEmpty())
        return;
    // The file is read before the dataset is put in edit state, so an unreadable file raises
    // without touching the record.
    const QByteArray bytes = LeerFichero(fichero);
    TDataSet* dataSet = destino.Campo ? destino.Campo->DataSet() : nullptr;
    EditarSiHaceFalta(dataSet);
    // The new content replaces the old one whole. With a data-aware memo the text goes to the
    // field, not the widget, so the Post below stores it. A blob field takes the bytes undecoded.
    if (destino.Memo && !destino.Campo)
        destino.Memo->setPlainText(TextoDeFichero(bytes));
    else if (destino.Memo)
        destino.Campo->SetAsString(TextoDeFichero(bytes));
    else
        destino.Campo->SetAsBytes(bytes);
    // A record that was already being edited is posted as well, with its other pending changes.
    if (dataSet)
        dataSet->Post();
}

void TDMPrincipal::ExportarExecute(QObject* Sender) {
    const TDestinoFichero destino =
        DestinoFichero(GetControlActivo(), CampoActivo(), DataSourceAbierto() != nullptr);
    // With no memo or blob field to save, the action becomes the spreadsheet export of the active
    // dataset.
    if (!destino.Valido()) {
        DBExportarExcelExecute(Sender);
        return;
    }
    AccionEjecutada = true;
    QByteArray bytes;
    TFileChoice eleccion{QString(), QString(), QString(), kFiltroTexto, QStringLiteral(".txt")};
    // Text leaves as UTF-8, the encoding that TextoDeFichero tries first, so an exported text can
    // be imported again unchanged in its accents.
    if (destino.Memo) {
        // A data-aware memo may not show its field yet: the field's text is the content.
        bytes = (destino.Campo ? destino.Campo->AsString() : destino.Memo->toPlainText()).toUtf8();
    } else {
        bytes = destino.Campo->AsBytes();
        TMemoryStream datos(bytes);
        // The image type is found from the bytes themselves, not from the field, and sets both the
        // filter and the extension offered.
        if (const TGraphicClass tipo = TipoImagen(datos); tipo != gcNone) {
            eleccion.Filter = GraphicFilter(tipo);
            eleccion.DefaultExt = GraphicExtension(tipo);
        } else {
            // Only the filter changes here; the suggested extension stays the .txt set at the
            // start.
            eleccion.Filter = kFiltroBlob;
        }
    }
    const QString fichero = ChooseSaveFile(GetVentanaActiva(), eleccion);
    if (!fichero.isEmpty())
        GuardarBytes(fichero, bytes);
}

void TDMPrincipal::AbrirExecute(QObject* Sender) {
    ImportarExecute(Sender);
}

void TDMPrincipal::GuardarExecute(QObject* Sender) {
    ExportarExecute(Sender);
}

// Works exactly as GuardarExecute does, since ExportarExecute keeps no file name from one call to
// the next.
void TDMPrincipal::GuardarComoExecute(QObject* Sender) {
    ExportarExecute(Sender);
}
