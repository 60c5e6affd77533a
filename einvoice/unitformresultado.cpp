/*
 * Shows stored exchanges in a master-detail window and exports the current one to files. The
 * constructor prepares the two datasets, lays out the pages bound to them and then adds the export
 * entry to the record menu. The header query reads KUZ_RESULTADO_ENVIO, and the detail query picks
 * its error rows through the header's ID. The export runs from MenuItem1Click: it reads the
 * current header row, asks NroDocDian for the name that the files take, and writes them one after
 * another. The name lookup and the XML step share the form's transaction IBT and the data module
 * that Kuz returns.
 */
#include "einvoice/unitformresultado.h"

#include "base/exception.h"
#include "base/vexutilsbase/texthelpers.h"
#include "controls/vexdbmemo.h"
#include "data/vexdatasource.h"
#include "data/vexdb.h"
#include "data/vexibdataset.h"
#include "einvoice/kuzwindowparts.h"
#include "einvoice/unitdmkuz.h"
#include "fbaccess/IBQuery.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/choosers.h"
#include "shell/unitdlgmsg.h"

#include <QDir>
#include <QFile>

namespace {

QStringList Columns(const char* text) {
    return QString::fromLatin1(text).split(u' ', Qt::SkipEmptyParts);
}

// A name that could lead out of the chosen folder is no file name.
bool PlainFileName(const QString& name) {
    // Two dots in a row are refused anywhere, so "A..B" fails although it holds no separator. An
    // empty name passes, which is why the caller deals with that case first.
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QLatin1String(".."));
}

// The old file goes; the column's text, when there is one, is written as UTF-8 in its place.
void ReplaceWithText(const QString& fileName, TField* field) {
    // Removal comes before the null test, so a null column leaves no file behind rather than the
    // text of an earlier export. A removal that fails raises before anything is written.
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        throw EInOutError(QStringLiteral("No se puede borrar el fichero ") + fileName);
    // Null and empty differ here: text that is empty but not null still goes to SaveBytesWhole.
    if (!field->IsNull())
        SaveBytesWhole(fileName, field->AsString().toUtf8());
}

} // namespace

TFormClass FormResultadoClass() {
    return TFormClass{QStringLiteral("TFormResultado"),
                      [](QWidget* owner) -> TForm* { return CreateForm<TFormResultado>(owner); }};
}

TFormResultado::TFormResultado(QWidget* owner) : TFormCabLinDet(owner) {
    setObjectName(QStringLiteral("FormResultado"));
    SetCaption(QStringLiteral("Resultados"));
    BuildDataSets();
    BuildPages();
    BuildMenu();
}

// Its events on the datasets run into this class: they end while it is whole.
TFormResultado::~TFormResultado() {
    ReleaseData();
}

void TFormResultado::BuildDataSets() {
    Cab->SelectSQL()->SetText(
        QStringLiteral("Select * \nFrom KUZ_RESULTADO_ENVIO A\nOrder By A.ID Desc"));
    // Exchanges are written by the calls only: no insert and no delete here.
    SetTableStatements(Cab, {QStringLiteral("KUZ_RESULTADO_ENVIO"),
                             {QStringLiteral("ID")},
                             {},
                             Columns("NRO_DOC DATOS_ENVIADOS DATOS_RECIBIDOS RES_OK FECHA USUARIO "
                                     "REQUEST_ID UUID LDF URL URL_PDF URL_XML NOMBRE_FICH_PDF "
                                     "NOMBRE_FICH_XML COMENTARIO ERROR_SEVERIDAD"),
                             false});
    Cab->AfterOpen = [this](TDataSet* d) { CabAfterOpen(d); };
    // The parameter name is quoted because it contains a dot; it ties the error rows to the ID of
    // the header row.
    Lin->SelectSQL()->SetText(QStringLiteral("Select *\nFrom KUZ_RESULTADO_ERRORES A\n"
                                             "Where A.ID_RESULTADO = :\"Cab.ID\"\n"
                                             "Order By A.NRO_LINEA"));
    // The key needs both columns, the exchange's ID and the line number within it.
    SetTableStatements(Lin, {QStringLiteral("KUZ_RESULTADO_ERRORES"),
                             {QStringLiteral("ID_RESULTADO"), QStringLiteral("NRO_LINEA")},
                             {},
                             Columns("NUMERO SEVERIDAD DESCRIPCION"),
                             false});
}

void TFormResultado::BuildPages() {
    AddFieldEdits(TSCabGeneral, DSCab, Columns("ID NRO_DOC RES_OK FECHA USUARIO RES_HTTP"));
    TSCabResultado =
        NewTabPage(PCCab, QStringLiteral("TSCabResultado"), QStringLiteral("Resultado"));
    AddFieldEdits(TSCabResultado, DSCab,
                  Columns("REQUEST_ID UUID LDF URL URL_PDF URL_XML NOMBRE_FICH_PDF "
                          "NOMBRE_FICH_XML ERROR_SEVERIDAD"));
    TSCabDatosEnviados =
        NewTabPage(PCCab, QStringLiteral("TSCabDatosEnviados"), QStringLiteral("Datos enviados"));
    NewPageMemo(TSCabDatosEnviados, DSCab, QStringLiteral("DATOS_ENVIADOS"), false);
    TSCabDatosRecibidos =
        NewTabPage(PCCab, QStringLiteral("TSCabDatosRecibidos"), QStringLiteral("Datos recibidos"));
    NewPageMemo(TSCabDatosRecibidos, DSCab, QStringLiteral("DATOS_RECIBIDOS"), false);
    TSCabComentarios =
        NewTabPage(PCCab, QStringLiteral("TSCabComentarios"), QStringLiteral("Comentarios"));
    NewPageMemo(TSCabComentarios, DSCab, QStringLiteral("COMENTARIO"), true);

    TSLinGeneral->SetCaption(QStringLiteral("Errores"));
    TSLinGeneral->SetTabVisible(true);
    // The detail area shows the error's description instead of the detail pages.
    PCDet->hide();
    // Bound to DSLin, not DSCab, so the text belongs to the error row and not to the exchange.
    MemoDescripcion = NewPageMemo(PanelDet, DSLin, QStringLiteral("DESCRIPCION"), true);
    MemoDescripcion->setObjectName(QStringLiteral("MemoDescripcion"));
}

void TFormResultado::BuildMenu() {
    Registro1N1 = new TMenuItem(this);
    Registro1N1->setObjectName(QStringLiteral("Registro1N1"));
    // A caption of "-" makes the item a separator line.
    Registro1N1->SetCaption(QStringLiteral("-"));
    Registro1->Add(Registro1N1);
    MenuItem1 = new TMenuItem(this);
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem1->SetCaption(QStringLiteral("Guardar datos"));
    MenuItem1->OnClick = [this](QObject* s) { MenuItem1Click(s); };
    Registro1->Add(MenuItem1);
}

TDMKuz& TFormResultado::Kuz() {
    // The cast gives null both for a missing data module and for one of another class, so either
    // case raises below and callers can use the reference without a test.
    auto* dm = qobject_cast<TDMKuz*>(GetDM());
    if (!dm)
        throw Exception(QStringLiteral("TFormResultado: el módulo de datos no es de tipo TDMKuz."));
    return *dm;
}

void TFormResultado::CabAfterOpen(TDataSet*) {
    // Runs from AfterOpen, so the three link fields are hooked again each time the dataset is
    // opened.
    HookUrlFields(Cab,
                  {QStringLiteral("URL"), QStringLiteral("URL_XML"), QStringLiteral("URL_PDF")},
                  [this](QObject* s) { AbrirUrlCampo(s); });
}

void TFormResultado::AbrirUrlCampo(QObject* Sender) {
    OpenFieldUrl(Sender);
}

// Looks up NRO_DOC_DIAN for a document number and takes the first row only. No matching row gives
// an empty string, which the caller reads as nothing to export.
QString TFormResultado::NroDocDian(const QString& nroDoc) {
    TDMKuz& dm = Kuz();
    TIBTransaction* transaction = IBT;
    // The query is borrowed from VexDB for the form's transaction and has to be handed back on
    // both ways out, normal and raising.
    TIBQuery* query = dm.VexDB->GetRWQueryTr(transaction);
    QString name;
    try {
        query->SQL()->SetText(
            QStringLiteral("select NRO_DOC_DIAN from KUZ_FACTURA_CAB where NRO_DOC = :NRO_DOC "));
        query->ParamByName(QStringLiteral("NRO_DOC"))->SetAsString(nroDoc);
        query->Open();
        if (!query->Eof())
            name = query->Fields()[0]->AsString();
    } catch (...) {
        // Catches everything only to return the query; the same exception then goes on to the
        // caller.
        dm.VexDB->FreeRWQueryTr(query);
        throw;
    }
    dm.VexDB->FreeRWQueryTr(query);
    return name;
}

void TFormResultado::MenuItem1Click(QObject*) {
    if (!Cab->Active() || Cab->IsEmpty())
        return;
    // An empty answer means that no folder was chosen, and the export ends without a message.
    QString dir = ChooseFolder(this, SelDirDlgTitle, QString());
    if (dir.isEmpty())
        return;
    // File names are appended directly to dir, so "/tmp/x" must become "/tmp/x/", while "/" stays
    // as it is.
    if (!dir.endsWith(u'/'))
        dir += u'/';
    const QString doc = Cab->FieldByName(QStringLiteral("NRO_DOC"))->AsString();
    const QString name = NroDocDian(doc);
    if (name.isEmpty())
        return;
    // The name comes from a database column and becomes part of a path, so it is checked before
    // any path is built from it.
    if (!PlainFileName(name))
        throw Exception(QStringLiteral("Número DIAN no válido como nombre de fichero: ") + name);
    // With the name "FE12" the files are FE12_out.txt for the data sent, FE12_in.txt for the data
    // received and FE12.xml.
    const QString out = name + QStringLiteral("_out.txt");
    const QString in = name + QStringLiteral("_in.txt");
    const QString xml = name + QStringLiteral(".xml");
    QString existing;
    for (const QString& file : {out, in, xml})
        if (QFile::exists(dir + file))
            existing = AddToken(existing, file, QStringLiteral(","), u'"'); // quotes the name only
    // One question covers all the files found. It is asked before the first write, so refusing
    // leaves the folder untouched.
    if (!existing.isEmpty() &&
        !DlgConfirmar(QStringLiteral("¿Sustituir los ficheros ") + existing + u'?'))
        return;
    // An exception in any of the three steps skips the rest and the closing message; files already
    // written stay.
    ReplaceWithText(dir + out, Cab->FieldByName(QStringLiteral("DATOS_ENVIADOS")));
    ReplaceWithText(dir + in, Cab->FieldByName(QStringLiteral("DATOS_RECIBIDOS")));
    SaveDocumentXml(Kuz(), IBT, doc, dir + xml);
    Application()->ShowMessage(QStringLiteral("Ficheros guardados."));
}
