// The documents window's operations on the current document.
#include "base/streams.h"
#include "base/variants.h"
#include "base/vexclassesbase.h"
#include "data/vexdb.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexdbutils/recordhelpers.h"
#include "data/vexibdataset.h"
#include "einvoice/kuzwindowparts.h"
#include "einvoice/senddocument.h"
#include "einvoice/unitdmkuz.h"
#include "einvoice/unitformkuz.h"
#include "einvoice/unitformresultado.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQLDA.h"
#include "platform/forms/TApplication.h"
#include "shell/unitdlginput.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitformprincipal.h"

#include <QDateTime>

namespace {

// Shared by Enviar1Click and ConsultaraceptacionClick, which both stop with this text when the
// module's CodDatosAcceso is empty.
const QString kSinDatosAcceso = QStringLiteral(
    "Tiene que definir los datos de acceso/comunicación en las opciones del programa.");

// A value of the procedure's outputs read as a count; NULL counts nothing.
qint64 Count(const QVariantList& outputs, int index) {
    // QVariantList::value gives an invalid QVariant for an index past the end, so an empty or
    // short output list counts as 0 instead of reading out of bounds.
    const QVariant value = outputs.value(index);
    return VarIsNull(value) || !value.isValid() ? 0 : VarToInt64(value);
}

} // namespace

// The common end of a send and of a status query. The module's transaction is committed first,
// then the header is refreshed and the exchange's window opened; the throw for a result that is
// not Ok comes last, so the stored row is already on screen when the error is reported.
void TFormKuz::MostrarLlamada(const ExchangeResult& result) {
    CommitModule();
    RefrescarCab();
    MostrarResultado(result.Id);
    if (!result.Ok)
        throw Exception(QStringLiteral("Envío error con estado ") + result.ResultCode +
                        QStringLiteral(" - ") + result.ErrorText);
}

void TFormKuz::RefrescarCab() {
    RefreshKeepingPosition(Cab, true);
}

// Commits the module's own read-write transaction, not the window's IBT. A module without a
// database, or with no transaction open, is left as it is.
void TFormKuz::CommitModule() {
    TVexDB* db = Kuz().VexDB;
    if (db && db->RWTransaction()->InTransaction())
        db->RWTransaction()->Commit();
}

void TFormKuz::MostrarResultado(qint64 id) {
    AbrirFormulario(this, FormResultadoClass(), 0, QStringLiteral("ID=") + QString::number(id));
}

// The highest exchange ID stored for the current document, or no value if it has none.
// Enviar1Click calls it before the send and again after a failure, to tell whether a row was
// added.
std::optional<qint64> TFormKuz::NewestExchange() {
    TVexDB* db = Kuz().VexDB;
    TIBTransaction* transaction = IBT;
    TIBQuery* query = db->GetRWQueryTr(transaction);
    std::optional<qint64> id;
    try {
        // max() without a group by returns one row even when nothing matches, with NULL in it. The
        // IsNull test, not Eof, is therefore what recognises a document without exchanges.
        query->SQL()->SetText(
            QStringLiteral("select max(ID) from KUZ_RESULTADO_ENVIO where NRO_DOC = :NRO_DOC"));
        query->ParamByName(QStringLiteral("NRO_DOC"))
            ->SetAsString(CabText(QStringLiteral("NRO_DOC")));
        query->Open();
        if (!query->Eof() && !query->Fields()[0]->IsNull())
            id = query->Fields()[0]->AsLargeInt();
    } catch (...) {
        // The query goes back to the database on both paths: here before the error travels on, and
        // below after a normal read.
        db->FreeRWQueryTr(query);
        throw;
    }
    db->FreeRWQueryTr(query);
    return id;
}

void TFormKuz::Calcular1Click(QObject*) {
    if (!Cab->Active())
        return;
    // The zero of the TDateTime scale, 30 December 1899 at 00:00, is the starting value of both
    // dates.
    const QVariant empty = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const QVariant dates =
        VexInputBox(this, QStringLiteral("Introducir fechas"),
                    QStringLiteral("Introducir fecha desde y hasta (ambas se pueden dejar vacías)"),
                    QVariantList{QStringLiteral("Fecha desde"), empty, 0,
                                 QStringLiteral("Fecha hasta"), empty, 0});
    // An answer that is not an array ends the operation before the procedure has run.
    if (!VarIsArray(dates))
        return;
    const QVariantList answers = dates.toList();
    const QVariantList outputs =
        ExecuteProcedure(IBT, QStringLiteral("KUZ_ACT_DOCUMENTOS"),
                         QVariantList{answers.value(0), answers.value(1),
                                      Cab->ParamByName(QStringLiteral("ES_PRUEBA"))->AsString()},
                         true)
            .toList();
    // The first output is the inserted count and the second the failed one. Outputs 3 and 1 give a
    // line with 3 inserted and a second line with 1 in error; 0 and NULL give the first line
    // alone, with 0, and no refresh.
    const qint64 inserted = Count(outputs, 0);
    const qint64 failed = Count(outputs, 1);
    QString message = QString::number(inserted) + QStringLiteral(" facturas/notas insertados.");
    if (failed > 0)
        message += QStringLiteral("\r\n") + QString::number(failed) +
                   QStringLiteral(" facturas/notas con error.");
    DlgAviso(message);
    if (inserted > 0)
        RefrescarCab();
}

// Works in both directions. The procedure receives just the document number, so the stored
// CONFIRMADO value decides the wording of the question but is not passed on.
void TFormKuz::Confirmar1Click(QObject*) {
    if (!HayDocumento() || !Cab->FindField(QStringLiteral("CONFIRMADO")))
        return;
    const QString nroDoc = CabText(QStringLiteral("NRO_DOC"));
    const QString question = (CabText(QStringLiteral("CONFIRMADO")) == QLatin1String("S")
                                  ? QStringLiteral("¿Desconfirmar ")
                                  : QStringLiteral("¿Confirmar ")) +
                             DocTypePhrases[size_t(DocType)] + u' ' + nroDoc + u'?';
    if (!DlgConfirmar(question))
        return;
    {
        // The block ends the busy cursor's life before the header is refreshed.
        TBusyCursor busy;
        ExecuteProcedure(IBT, QStringLiteral("KUZ_FACTURA_CONF"), nroDoc, true);
    }
    RefrescarCab();
}

// Checks the document, asks the user, saves, builds the XML, sends it and shows the outcome. The
// state checks come before the question, so a document that cannot be sent is refused without
// asking and without saving pending edits.
void TFormKuz::Enviar1Click(QObject*) {
    if (!HayDocumento())
        return;
    TDMKuz& dm = Kuz();
    // The document and the module must agree on test or production. A document with ES_PRUEBA = S
    // while EsPrueba is false compares true with false and stops here, before it could go to the
    // other server.
    if ((CabText(QStringLiteral("ES_PRUEBA")) == QLatin1String("S")) != dm.EsPrueba)
        throw Exception(QStringLiteral(
            "Se cambiaron las opciones del programa, hay que cerrar y reabrir VexorKuz."));
    if (CabText(QStringLiteral("CONFIRMADO")) == QLatin1String("N"))
        throw Exception(QStringLiteral("Antes de enviar el documento lo tiene que confirmar."));
    if (CabText(QStringLiteral("ENVIADO")) == QLatin1String("S"))
        throw Exception(QStringLiteral("El documento ya ha sido enviado."));
    if (dm.CodDatosAcceso.isEmpty())
        throw Exception(kSinDatosAcceso);
    if (!DlgConfirmar(
            dm.EsPrueba
                ? QStringLiteral("¡Envío de PRUEBA!\r\n¿Enviar datos al servidor de pruebas?")
                : QStringLiteral(
                      "¡Envío de PRODUCCIÓN!\r\n¿Enviar datos al servidor de producción?")))
        return;
    // What is sent is what is stored: the user's pending edits are saved first, and the send's
    // lock on the header row then waits on no edit of this window.
    PostDatasets();
    // CommitRetaining makes the posted edits permanent but keeps the transaction context, so the
    // window's open datasets stay usable.
    if (IBT->InTransaction())
        IBT->CommitRetaining();
    const QString nroDoc = CabText(QStringLiteral("NRO_DOC"));
    TVexStringStream xml(QString(), 65001);
    dm.GenerarXML(IBT, nroDoc, &xml);
    // An empty XML stops the send here, before the exchange begins.
    if (xml.Size() == 0)
        throw Exception(SXmlVacio());
    // NULL and an empty key are kept apart: NULL is passed as no value, an empty text as a value
    // that is empty.
    TField* key = Cab->FieldByName(QStringLiteral("NUM_CLAVE_TECNICA"));
    const std::optional<QString> keyControl =
        key->IsNull() ? std::nullopt : std::optional<QString>(key->AsString());
    const QString documentType = DocTypeHeaderValues[size_t(DocType)];
    // Read just before the send, as the mark against which the error path compares.
    const std::optional<qint64> before = NewestExchange();
    ExchangeResult result;
    try {
        TBusyCursor busy;
        result = SendDocument(dm, nroDoc, documentType, keyControl, xml.Bytes(),
                              [](const QString& question) { return DlgConfirmar(question); });
    } catch (...) {
        // A row the send wrote before it failed is shown all the same.
        const std::optional<qint64> newest = NewestExchange();
        // With 41 before and 42 now, exchange 42 is shown; with 41 both times nothing was added
        // and no window opens. If there was none before, a first row also differs, because an
        // empty optional is unequal to one that holds a value.
        if (newest && newest != before) {
            CommitModule();
            RefrescarCab();
            MostrarResultado(*newest);
        }
        // The original error goes on to the caller, whether or not a row was shown.
        throw;
    }
    MostrarLlamada(result);
}

// Asks for the state of a document already sent. It needs the LDF number in RES_LDF and the
// access-data code, and its result goes through MostrarLlamada as a send's does.
void TFormKuz::ConsultaraceptacionClick(QObject*) {
    if (!HayDocumento())
        return;
    TDMKuz& dm = Kuz();
    if (CabText(QStringLiteral("ENVIADO")) == QLatin1String("N"))
        throw Exception(
            QStringLiteral("Antes de consultar el estado tiene que enviar el documento."));
    const QString ldf = CabText(QStringLiteral("RES_LDF"));
    if (ldf.isEmpty())
        throw Exception(QStringLiteral("El documento no tiene ningún número LDF asignado."));
    if (dm.CodDatosAcceso.isEmpty())
        throw Exception(kSinDatosAcceso);
    ExchangeResult result;
    {
        TBusyCursor busy;
        result = AskDocumentStatus(dm, CabText(QStringLiteral("NRO_DOC")), ldf);
    }
    MostrarLlamada(result);
}

// Has no check on CONFIRMADO or ENVIADO: having a current document is enough to save its XML. An
// empty file name ends it without writing.
void TFormKuz::Guardarxml1Click(QObject*) {
    if (!HayDocumento())
        return;
    const QString fileName = ChooseSaveFile(this, SaveDlgXML);
    if (fileName.isEmpty())
        return;
    SaveDocumentXml(Kuz(), IBT, CabText(QStringLiteral("NRO_DOC")), fileName);
    Application()->ShowMessage(QStringLiteral("Fichero ") + fileName +
                               QStringLiteral(" guardado."));
}

// Lists the exchanges of the current document by its number, where MostrarResultado picks a single
// one by ID.
void TFormKuz::Resultados1Click(QObject*) {
    if (!HayDocumento())
        return;
    // An exact match: "NRO_DOC=12" would also list documents 120, 121, 1200...
    AbrirFormularioDeshabilitando(
        this, FormResultadoClass(), -1,
        ParCodigo(QStringLiteral("NRO_DOC"), CabText(QStringLiteral("NRO_DOC"))));
}
