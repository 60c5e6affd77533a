// The query window's report: its record in the company database, its stored design, the
// designer and printing.
#include "base/exception.h"
#include "base/trace.h"
#include "base/variants.h"
#include "data/vexdb.h"
#include "data/vexdbutils/proccalls.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TMenus.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/designxml.h"
#include "platform/reports/exportfilters.h"
#include "platform/reports/printers.h"
#include "platform/reports/printform.h"
#include "platform/reports/printgrid.h"
#include "platform/reports/report.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdm.h"
#include "shell/unitformconsulta.h"
#include "shell/vexappmenus/command.h"
#include "shell/vexreporthelper.h"

#include <QPointer>

#include <algorithm>

namespace {

// The message in CodigoLargo spells out the 20 as text, so both must change together.
constexpr int kMaxCodInforme = 20;

const QString kCRLF = QStringLiteral("\r\n");
const QString kPorCodigo =
    QStringLiteral("select CODIGO from VW_TPV_INFORME_FR where CODIGO = :COD_INFORME ");
// The first column ranks the matches. When the command and the form each have a record, the
// command's sorts first, and BuscarInforme reads only the first row.
const QString kPorComandoOFormulario =
    QStringLiteral("select 1, CODIGO from VW_TPV_INFORME_FR where ID_COMANDO = :ID_COMANDO "
                   "union select 2, CODIGO from VW_TPV_INFORME_FR where COD_FORM = :COD_FORM "
                   "order by 1 ");
const QString kPlantilla =
    QStringLiteral("select PLANTILLA from VW_TPV_INFORME_FR where CODIGO = :COD_INFORME ");
const QString kGuardarPlantilla = QStringLiteral(
    "update VW_TPV_INFORME_FR set PLANTILLA = :PLANTILLA where CODIGO = :COD_INFORME ");

Exception CodigoLargo(const QString& text) {
    return Exception(QString::fromUtf8("El código del informe no puede superar 20 carácteres (") +
                     text + u')');
}

// A read-write query of the company database, given back to its pool however the work
// ends. Release() gives it back on the way that succeeded, where a failing commit of a
// transaction made for the query must reach the caller.
class ReportQuery {
public:
    // The query is borrowed from the database's pool, not owned, so it must go back through
    // FreeRWQueryTr and not be deleted.
    ReportQuery(TVexDB* db, TIBTransaction* transaction)
        : db_(db), query_(db->GetRWQueryTr(transaction)) {}
    ~ReportQuery() {
        // Null after a Release() by the caller, so nothing is given back twice.
        if (!query_)
            return;
        try {
            Release();
        } catch (const std::exception& e) {
            // Traced and not thrown: an exception leaving a destructor, perhaps during another
            // one, would end the program.
            Trace(tlError, MessageOf(e));
        }
    }
    ReportQuery(const ReportQuery&) = delete;
    ReportQuery& operator=(const ReportQuery&) = delete;

    TIBQuery* operator->() const { return query_; }
    // Opens the statement with COD_INFORME set; true when a row came back.
    bool Open(const QString& sql, const QString& codInforme) {
        // Leaves the statement open on its first row for the caller to read; close it before
        // setting another text.
        query_->SQL()->SetText(sql);
        query_->ParamByName(QStringLiteral("COD_INFORME"))->SetAsString(codInforme);
        query_->Open();
        return !query_->Eof();
    }
    void Release() {
        // The pointer is cleared first, so when closing or giving back fails the destructor does
        // not try again. The object must not be used after this.
        TIBQuery* query = std::exchange(query_, nullptr);
        query->Close();
        db_->FreeRWQueryTr(query);
    }

private:
    TVexDB* db_;
    TIBQuery* query_;
};

// The dataset of a link when it is browsing, else none.
TDataSet* BrowsingDataSet(const TfrDBDataSet* link) {
    // Closed datasets are left out, and so are those being edited or inserted, so that moving to
    // the first record does not disturb unfinished input.
    TDataSet* dataSet = link && link->DataSource() ? link->DataSource()->DataSet() : nullptr;
    return dataSet && dataSet->State() == dsBrowse ? dataSet : nullptr;
}

// Every link over a browsing dataset on its first record with its controls off, on again
// however the preparation ends.
class LinksAtFirstRecord {
public:
    explicit LinksAtFirstRecord(const QList<QPointer<TfrDBDataSet>>& links) {
        for (const QPointer<TfrDBDataSet>& link : links)
            if (TDataSet* dataSet = BrowsingDataSet(link)) {
                // Controls go off before the move, so the screen does not follow the report
                // through the records.
                dataSet->DisableControls();
                disabled_ << dataSet;
                dataSet->First();
            }
    }
    ~LinksAtFirstRecord() {
        // A dataset destroyed in the meantime is skipped. The earlier position is not restored:
        // the dataset stays on the record where the report left it.
        for (const QPointer<TDataSet>& dataSet : disabled_)
            if (dataSet)
                dataSet->EnableControls();
    }
    LinksAtFirstRecord(const LinksAtFirstRecord&) = delete;
    LinksAtFirstRecord& operator=(const LinksAtFirstRecord&) = delete;

private:
    QList<QPointer<TDataSet>> disabled_;
};

} // namespace

// ---- components and state ----

void TFormConsulta::CrearComponentesInforme() {
    // All of these have the window as parent, which destroys them with it. The helper further down
    // takes the report, so the report has to be made first.
    frReport41 = new TfrReport(this);
    frReport41->setObjectName(QStringLiteral("frReport41"));
    frReport41->SetDefaultCopies(0);
    frReport41->SetPreviewButtons(pbZoom | pbLoad | pbSave | pbPrint | pbFind | pbHelp | pbExit);
    frDBDataSet41 = new TfrDBDataSet(this);
    frDBDataSet41->setObjectName(QStringLiteral("frDBDataSet41"));
    frRTFExport41 = new TfrTextExport(this);
    frRTFExport41->setObjectName(QStringLiteral("frRTFExport41"));
    frRTFExport41->ShowExportParamsDlg = false;
    frHTMExport41 = new TReportHTMLExport(this);
    frHTMExport41->setObjectName(QStringLiteral("frHTMExport41"));
    frCSVExport41 = new TReportCSVExport(this);
    frCSVExport41->setObjectName(QStringLiteral("frCSVExport41"));
    frTNPDFExport1 = new TReportPDFExport(this);
    frTNPDFExport1->setObjectName(QStringLiteral("frTNPDFExport1"));
    FrPrintGrid1 = new TFrPrintGrid(this);
    FrPrintGrid1->setObjectName(QStringLiteral("FrPrintGrid1"));
    FrPrintGrid1->Caption = QStringLiteral("Grid");
    FrPrintGrid1->TitleFont.setBold(true);
    FrPrintGrid1->PrinterIndex = -1;
    FrPrintGrid1->ShowCaption = true;
    VexLRHelper1 = new TVexLRHelper(this, frReport41);
    VexLRHelper1->setObjectName(QStringLiteral("VexLRHelper1"));
    // A caption of "-" makes this item a separator line above the design command.
    NFormConsulta1 = AddItem(Editar1, QStringLiteral("NFormConsulta1"), QStringLiteral("-"));
    Diseo1 = AddItem(Editar1, QStringLiteral("Diseo1"), QString::fromUtf8("Diseño"));
    Diseo1->OnClick = [this](QObject* s) { Diseo1Click(s); };
}

// Forgets the report without saving it, so any question about a changed design has to come
// earlier, as in CloseQuery. The list is emptied before the links are deleted.
void TFormConsulta::VaciarInforme() {
    const QList<QPointer<TfrDBDataSet>> enlaces = std::exchange(enlaces_, {});
    for (const QPointer<TfrDBDataSet>& enlace : enlaces)
        delete enlace.data();
    codInforme_.clear();
    codFormOrigen_.clear();
    disenoCargado_ = false;
    disenoCambiado_ = false;
    disenoVacio_ = true;
}

// Without a command the id is -1. The callers take everything above -1 as a real command, so 0
// counts as one.
int TFormConsulta::IdComando() const {
    return Comando() ? Comando()->Id() : -1;
}

void TFormConsulta::SetCodInforme(const QString& code) {
    // Only the code changes. A design already loaded stays loaded, and if it was changed
    // GuardarDiseno writes it under the new code. 20 characters pass; 21 throw and leave the old
    // code in place.
    if (code == codInforme_)
        return;
    if (code.size() > kMaxCodInforme)
        throw CodigoLargo(code);
    codInforme_ = code;
}

// ---- the record ----

void TFormConsulta::BuscarInforme(const QString& text) {
    const QString informe = ParesCodigo.Values(QStringLiteral("INFORME"));
    codFormOrigen_ = ParesCodigo.Values(QStringLiteral("COD_FORM_ORIGEN"));
    TDM* dm = GetDM();
    // Without a command, a report code or an opener's window code there is nothing to look up, and
    // no record is created.
    if (!dm || !dm->VexDB || (IdComando() <= -1 && informe.isEmpty() && codFormOrigen_.isEmpty()))
        return;
    // Checked before the member is assigned, so an overlong code is not kept. The message shows
    // the whole command text.
    if (informe.size() > kMaxCodInforme)
        throw CodigoLargo(text);
    codInforme_ = informe;
    bool existe = false;
    {
        // The inner block ends the use of this query before CrearInforme runs its procedure.
        ReportQuery query(dm->VexDB, IBT);
        if (!codInforme_.isEmpty()) {
            // A code given in the command is looked up by itself; command and form are not tried
            // as substitutes when it has no record.
            existe = query.Open(kPorCodigo, codInforme_);
        } else {
            query->SQL()->SetText(kPorComandoOFormulario);
            // Is -1 when only the opener's window code is known; the second half of the union then
            // has to find the record.
            query->ParamByName(QStringLiteral("ID_COMANDO"))->SetAsInteger(IdComando());
            query->ParamByName(QStringLiteral("COD_FORM"))->SetAsString(codFormOrigen_);
            query->Open();
            if (!query->Eof())
                codInforme_ = query->FieldByName(QStringLiteral("CODIGO"))->AsString();
            existe = !codInforme_.isEmpty();
        }
        // Called on the successful path so that a failure here reaches the caller instead of only
        // the trace.
        query.Release();
    }
    // A named code without a record is created under that name; without a name, CrearInforme
    // obtains one.
    if (!existe)
        CrearInforme();
}

void TFormConsulta::CrearInforme() {
    const int id = IdComando();
    QString descripcion = QStringLiteral("Inf. FR");
    // The command takes precedence over the form in the description: id 12 gives "Inf. FR para
    // comando 12".
    if (id > -1)
        descripcion += QStringLiteral(" para comando ") + QString::number(id);
    else if (!codFormOrigen_.isEmpty())
        descripcion += QStringLiteral(" para formulario ") + codFormOrigen_;
    // A missing code is sent as null, and the first value returned becomes the report's code. When
    // a code was already set, the returned value is ignored.
    const QVariant salida = ExecuteProcedure(
        IBT, QStringLiteral("TPV_CREAR_INFORME"),
        QVariantList{codInforme_.isEmpty() ? Null() : QVariant(codInforme_), descripcion, id,
                     QStringLiteral("INFORME_FR"), codFormOrigen_},
        true);
    if (codInforme_.isEmpty())
        codInforme_ = salida.toList().value(0).toString();
}

// ---- the design ----

void TFormConsulta::CargarDiseno() {
    if (codInforme_.isEmpty())
        throw Exception(
            QStringLiteral("No se ha definido el nombre del informe para el formulario ") +
            objectName());
    // Read once per report: later calls keep the design in memory, including what the designer has
    // done to it.
    if (disenoCargado_)
        return;
    TDM* dm = GetDM();
    // Without a database the flags stay as they were, so a report with no design yet is still
    // refused by PrepararInforme.
    if (!dm || !dm->VexDB)
        return;
    const TBusyCursor busy;
    bool existe = false;
    {
        ReportQuery query(dm->VexDB, IBT);
        existe = query.Open(kPlantilla, codInforme_);
        if (existe) {
            TField* plantilla = query->FieldByName(QStringLiteral("PLANTILLA"));
            // A record may exist with no design stored. That is no error here, but printing is
            // refused until one is made.
            disenoVacio_ = plantilla->IsNull();
            if (!disenoVacio_) {
                const QString text = plantilla->AsString();
                if (TraceEnabled(tlTrace)) {
                    Trace(tlTrace, QStringLiteral("Tipo campo: ") +
                                       QString::fromLatin1(plantilla->metaObject()->className()));
                    Trace(tlTrace, QString::fromUtf8("Diseño cargado:") + kCRLF + text);
                }
                // If the text cannot be read, the exception leaves before disenoCargado_ is set,
                // so the next call reads the record again. The query still goes back through its
                // destructor.
                frReport41->LoadFromXMLStream(text);
            }
        }
        query.Release();
    }
    // The record may be missing although a code is set. It is created now and starts with an empty
    // design.
    if (!existe) {
        CrearInforme();
        disenoVacio_ = true;
    }
    disenoCargado_ = true;
    disenoCambiado_ = false;
}

// The update runs on a transaction of its own, committed when its query is given back: the
// close question comes before the window's transaction ends, and a close without OK rolls
// that one back.
void TFormConsulta::GuardarDiseno() {
    if (!disenoCambiado_)
        return;
    if (codInforme_.isEmpty())
        throw Exception(
            QStringLiteral("No se ha definido el nombre del informe para el formulario ") +
            objectName());
    TDM* dm = GetDM();
    if (!dm || !dm->VexDB)
        return;
    const TBusyCursor busy;
    ReportQuery query(dm->VexDB, nullptr);
    // Opened only to learn whether the record exists, since an update of a missing one would
    // change no row and report nothing.
    if (!query.Open(kPlantilla, codInforme_))
        CrearInforme();
    // The statement is closed before its text is replaced by the update.
    query->Close();
    const QString text = frReport41->SaveToXMLStream();
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("Guardar plantilla:") + kCRLF + text);
    query->SQL()->SetText(kGuardarPlantilla);
    query->ParamByName(QStringLiteral("PLANTILLA"))->SetAsMemo(text);
    query->ParamByName(QStringLiteral("COD_INFORME"))->SetAsString(codInforme_);
    query->ExecSQL();
    // The commit happens here. If it fails, the exception skips the next line, the design still
    // counts as changed and CloseQuery keeps the window open.
    query.Release();
    disenoCambiado_ = false;
}

void TFormConsulta::Diseo1Click(QObject*) {
    // With unsaved changes the design in memory is the current one, so the stored one is not
    // consulted.
    if (!disenoCambiado_) {
        try {
            CargarDiseno();
        } catch (const EReportDesignError& e) {
            // A design written by a later version is not offered for replacement; the error goes
            // on to the caller. Other unreadable designs lead to the question in DisenoIlegible.
            if (e.LaterVersion())
                throw;
            DisenoIlegible(e.Message());
            return;
        }
    }
    // Puts the data on its first record, so the designer starts from the beginning of the query.
    for (const QPointer<TfrDBDataSet>& link : enlaces_)
        if (TDataSet* dataSet = BrowsingDataSet(link))
            dataSet->First();
    frReport41->DesignReport();
    // Set whatever was done in the designer, because its outcome is not examined. Closing the
    // window will therefore ask about saving even after a mere look.
    disenoCambiado_ = true;
    disenoVacio_ = false;
}

// A stored design the engine refuses: the user may start a new one, which replaces the
// stored text only when it is saved.
void TFormConsulta::DisenoIlegible(const QString& reason) {
    // On a refusal the flags stay as they are, and the next attempt reads the stored design again.
    if (!DlgConfirmar(QString::fromUtf8("No se puede leer el diseño guardado (") + reason +
                      QString::fromUtf8("). ¿Quiere empezar un diseño nuevo? El diseño guardado "
                                        "se sustituirá al guardarlo.")))
        return;
    frReport41->Design() = TReportDesign();
    // Marks the new design as loaded, so that CargarDiseno does not go back to the text that could
    // not be read.
    disenoCargado_ = true;
    disenoVacio_ = true;
    frReport41->DesignReport();
    // Set only after the designer returns. If it throws, the design still counts as empty and
    // unchanged, so it is neither printed nor offered for saving.
    disenoCambiado_ = true;
    disenoVacio_ = false;
}

// ---- links ----

void TFormConsulta::AbrirDataset(TDataSet* DataSet) {
    // The report reaches a dataset through a link on its data source. The first source of the
    // window that shows this dataset is taken; without one no link is made and the dataset just
    // opens.
    TDataSource* source = nullptr;
    for (TDataSource* candidate : findChildren<TDataSource*>())
        if (candidate->DataSet() == DataSet) {
            source = candidate;
            break;
        }
    if (source) {
        const QList<TfrDBDataSet*> links = findChildren<TfrDBDataSet*>();
        // Looks at all links of the window, not only those in enlaces_. A parameter source already
        // held by frDBDataSet41 therefore gets no second link, and neither does a dataset that is
        // opened again.
        const bool linked = std::any_of(links.begin(), links.end(), [source](TfrDBDataSet* link) {
            return link->DataSource() == source;
        });
        if (!linked) {
            auto* link = new TfrDBDataSet(this);
            // The link's name follows its source: DSLinParams gives frDSLinParams.
            link->setObjectName(QStringLiteral("fr") + source->objectName());
            link->SetDataSource(source);
            enlaces_ << link;
        }
    }
    TFormCabLinDet::AbrirDataset(DataSet);
}

// ---- printing ----

void TFormConsulta::Imprimir(bool Directo) {
    TFormCabLinDet::Imprimir(Directo);
    PrepararInforme();
    const bool cerrar = ParesCodigo.Values(QStringLiteral("AUTO_CIERRE")) == QLatin1String("S");
    if (Directo)
        ImprimirPreparado();
    else
        frReport41->ShowPreparedReport();
    // Reached only if preparing and printing did not throw, so a failed report leaves the window
    // open. Aceptar() is called directly because the button's click would run the query again.
    if (cerrar)
        Aceptar();
}

// The pages of the query as it stands now: the parameters may have changed since the last
// preview or print.
void TFormConsulta::PrepararInforme() {
    // The data must be open before the pages are made; opening it also creates the links that are
    // moved to their first record below.
    AbrirNivel1SiCerrado();
    // A changed design is used as it stands in memory, so the user can print it before saving.
    if (!disenoCambiado_)
        CargarDiseno();
    if (disenoVacio_)
        throw Exception(
            QString::fromUtf8("No se ha definido ningún diseño para el informe actual."));
    // Must be a named object: it lives until the method ends, and a temporary would switch the
    // controls on again before PrepareReport runs.
    const LinksAtFirstRecord atFirst(enlaces_);
    frReport41->SetTitle(Caption());
    if (!frReport41->PrepareReport())
        throw Exception(
            QStringLiteral("Error al preparar el informe. Revise por favor el diseño."));
}

void TFormConsulta::ExportarInforme(TReportExportFilter& Filtro, const QString& Fichero) {
    // Any failure to load or prepare throws here, before the export to the file begins.
    PrepararInforme();
    frReport41->ExportTo(Filtro, Fichero);
}

// On the window's printer when it names one of the list exactly and it can be chosen;
// otherwise through the print dialog.
void TFormConsulta::ImprimirPreparado() {
    const QString impresora = ParesCodigo.Values(QStringLiteral("IMPRESORA"));
    // The printer's name is used only together with AUTO_IMPRIMIR; a direct print without that
    // pair goes to the dialog.
    if (ParesCodigo.Values(QStringLiteral("AUTO_IMPRIMIR")) == QLatin1String("S") &&
        !impresora.isEmpty()) {
        // The comparison is exact, upper and lower case included. A name not in the list gives -1
        // and leads to the dialog, as does a printer that cannot be selected.
        const int found = int(PrinterList().Printers().indexOf(impresora));
        if (found >= 0 && frReport41->ChangePrinter(PrinterList().PrinterIndex(), found)) {
            frReport41->PrintPreparedReport(QString(), 1);
            return;
        }
    }
    PrintWithDialog(*frReport41);
}

// ---- closing ----

bool TFormConsulta::CloseQuery() {
    if (disenoCambiado_) {
        if (DlgConfirmar(
                QString::fromUtf8("Ha cambiado el diseño del informe, ¿lo quiere guardar?"))) {
            try {
                GuardarDiseno();
            } catch (const std::exception& e) {
                // The error is shown here and the close is refused. The changed flag is still set,
                // so the next attempt to close asks again.
                Application()->HandleException(this, e);
                return false;
            }
        } else {
            // The user gave the changes up. Clearing the flag keeps the question from coming back
            // and the destructor from tracing an unsaved design.
            disenoCambiado_ = false;
        }
    }
    // The base decides last, once the design is saved or given up, and it can still refuse the
    // close.
    return TFormCabLinDet::CloseQuery();
}
