/*
 * Stores each exchange in KUZ_RESULTADO_ENVIO, its errors in KUZ_RESULTADO_ERRORES and the stage a
 * status gives in KUZ_FACTURA_CAB. Write, WriteLogin, WriteErrorRows and MoveHeader leave their
 * changes on the connection's read-write transaction until CommitRetaining or Commit, while
 * WriteNewCommitted and WriteCommitted commit at once on a second one, opened at first use. The
 * caller takes an ID from NewId or WriteNewCommitted first, then writes the same row again under
 * it as values arrive.
 */
#include "einvoice/kuzexchange/exchangerecord.h"

#include "base/exception.h"
#include "base/trace.h"
#include "data/vexdb.h"
#include "data/vexdbutils/proccalls.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TParams.h"

namespace {

const QString kWriteRow = QStringLiteral(
    "update or insert into KUZ_RESULTADO_ENVIO(ID, NRO_DOC, DATOS_ENVIADOS, DATOS_RECIBIDOS, "
    "RES_HTTP, RES_OK, COMENTARIO, REQUEST_ID, UUID, LDF, URL, URL_PDF, URL_XML, "
    "NOMBRE_FICH_PDF, NOMBRE_FICH_XML, ERROR_SEVERIDAD ) values (:ID, :NRO_DOC, "
    ":DATOS_ENVIADOS, :DATOS_RECIBIDOS, :RES_HTTP, :RES_OK, :COMENTARIO, :REQUEST_ID, :UUID, "
    ":LDF, :URL, :URL_PDF, :URL_XML, :NOMBRE_FICH_PDF, :NOMBRE_FICH_XML, :ERROR_SEVERIDAD)");
// Names just the columns SetRowParams fills, so that function alone completes this statement. On a
// second write of the same ID the columns left out here keep what they hold.
const QString kWriteLogin = QStringLiteral(
    "update or insert into KUZ_RESULTADO_ENVIO(ID, NRO_DOC, DATOS_ENVIADOS, DATOS_RECIBIDOS, "
    "RES_HTTP, RES_OK, COMENTARIO, ERROR_SEVERIDAD ) values (:ID, :NRO_DOC, :DATOS_ENVIADOS, "
    ":DATOS_RECIBIDOS, :RES_HTTP, :RES_OK, :COMENTARIO, :ERROR_SEVERIDAD)");
const QString kWriteError = QStringLiteral(
    "update or insert into KUZ_RESULTADO_ERRORES(ID_RESULTADO, NRO_LINEA, NUMERO, SEVERIDAD, "
    "DESCRIPCION ) values (:ID_RESULTADO, :NRO_LINEA, :NUMERO, :SEVERIDAD, :DESCRIPCION)");

const QString kMoveHeader =
    QStringLiteral("update KUZ_FACTURA_CAB set TRG_OFF = 'S', ESTADO = :ESTADO, ACEPTADO = "
                   ":ACEPTADO where NRO_DOC = :NRO_DOC ");

const QString kNewId =
    QStringLiteral("select GEN_ID(GEN_KUZ_RESULTADO_ENVIO,1) as SECUENCIA from rdb$database ");

// A parameter of either statement object; a null variant is NULL. Every exchange is
// stored whatever the provider's text holds: what the columns cannot hold goes as escapes.
template <class Query> void SetText(Query* query, const char* name, const QVariant& text) {
    // A null has to be set too: the statements are executed again and again, and a skipped
    // parameter could carry the previous row's text.
    auto* param = query->ParamByName(QLatin1String(name));
    if (text.isNull())
        param->Clear();
    else
        param->SetAsString(HeldText(text.toString()));
}

// The columns both row statements share.
TIBSQL* SetRowParams(TIBSQL* query, const ExchangeRow& row) {
    query->ParamByName(QStringLiteral("ID"))->SetAsInt64(row.Id);
    SetText(query, "NRO_DOC", row.NroDoc);
    SetText(query, "DATOS_ENVIADOS", row.DatosEnviados);
    SetText(query, "DATOS_RECIBIDOS", row.DatosRecibidos);
    // Three cases reach the column: a status such as 200, -1 when the call ended without a numeric
    // one, and NULL for a row written before the answer.
    auto* resHttp = query->ParamByName(QStringLiteral("RES_HTTP"));
    if (row.ResHttp)
        resHttp->SetAsLong(*row.ResHttp);
    else
        resHttp->Clear();
    SetText(query, "RES_OK", row.ResOk);
    SetText(query, "COMENTARIO", row.Comentario);
    SetText(query, "ERROR_SEVERIDAD", row.ErrorSeveridad);
    return query;
}

std::unique_ptr<TIBSQL> Statement(TIBTransaction* transaction, const QString& text) {
    auto statement = std::make_unique<TIBSQL>();
    statement->SetTransaction(transaction);
    statement->SQL()->SetText(text);
    return statement;
}

void WriteFull(TIBSQL& query, const ExchangeRow& row) {
    SetRowParams(&query, row);
    SetText(&query, "REQUEST_ID", row.Texts.RequestId);
    SetText(&query, "UUID", row.Texts.Uuid);
    SetText(&query, "LDF", row.Texts.Ldf);
    SetText(&query, "URL", row.Texts.Url);
    SetText(&query, "URL_PDF", row.Texts.UrlPdf);
    SetText(&query, "URL_XML", row.Texts.UrlXml);
    SetText(&query, "NOMBRE_FICH_PDF", row.Texts.PdfFileName);
    SetText(&query, "NOMBRE_FICH_XML", row.Texts.XmlFileName);
    query.ExecQuery();
}

} // namespace

int ResHttpOf(const QString& resultCode) {
    bool numeric = false;
    // "200" gives 200; an empty text, letters or a number too large for int fail the conversion
    // and give -1.
    const int code = resultCode.toInt(&numeric);
    return numeric ? code : -1;
}

ExchangeRecorder::ExchangeRecorder(TVexDB* db) : db_(db) {}

ExchangeRecorder::~ExchangeRecorder() {
    // Both statements run on ownTransaction_, so they are released before its holder is given
    // back; left to the member destructors they would go after it.
    ownRow_.reset();
    ownId_.reset();
    if (!ownHolder_)
        return;
    try {
        db_->FreeRWQueryTr(ownHolder_);
    } catch (const std::exception& e) {
        Trace(tlError, QString::fromUtf8(e.what())); // nothing may leave a destructor
    }
}

qint64 ExchangeRecorder::NewId() {
    return NextGeneratorValue(db_->RWTransaction(), QStringLiteral("GEN_KUZ_RESULTADO_ENVIO"));
}

void ExchangeRecorder::Write(const ExchangeRow& row) {
    db_->DefaultRWQuery(); // starts the read-write transaction as the connection's writes do
    if (!row_)
        row_ = Statement(db_->RWTransaction(), kWriteRow);
    WriteFull(*row_, row);
}

// A transaction of the connection's read-write kind, kept for the recorder's life.
TIBTransaction* ExchangeRecorder::OwnTransaction() {
    if (!ownHolder_) {
        ownHolder_ = db_->GetRWQueryTr(ownTransaction_);
        ownId_ = Statement(ownTransaction_, kNewId);
        ownRow_ = Statement(ownTransaction_, kWriteRow);
    }
    return ownTransaction_;
}

void ExchangeRecorder::WriteNewCommitted(ExchangeRow& row) {
    // Takes the ID through ownId_ rather than NewId, which would run on the read-write
    // transaction. The ID is put in the caller's row, so a later WriteCommitted or Write reaches
    // the same record.
    InOwnTransaction([this, &row] {
        ownId_->ExecQuery();
        if (ownId_->GetEOF())
            throw Exception(
                QStringLiteral("No se puede leer la secuencia GEN_KUZ_RESULTADO_ENVIO."));
        row.Id = ownId_->FieldByName(QStringLiteral("SECUENCIA"))->GetAsInt64();
        ownId_->Close();
        WriteFull(*ownRow_, row);
    });
}

void ExchangeRecorder::WriteCommitted(const ExchangeRow& row) {
    InOwnTransaction([this, &row] { WriteFull(*ownRow_, row); });
}

void ExchangeRecorder::InOwnTransaction(const std::function<void()>& work) {
    // Comes before the work because it also creates ownId_ and ownRow_, which the callers' lambdas
    // use without a check.
    TIBTransaction* own = OwnTransaction();
    if (!own->InTransaction())
        own->StartTransaction();
    try {
        work();
        own->Commit();
    } catch (...) {
        // A failing Commit lands here as well, and the transaction may already be over by then.
        // The error still goes on to the caller.
        if (own->InTransaction())
            own->Rollback();
        throw;
    }
}

void ExchangeRecorder::WriteLogin(const ExchangeRow& row) {
    db_->DefaultRWQuery();
    // The temporary statement lives until the end of this full expression, so ExecQuery still
    // finds it alive through the raw pointer SetRowParams returns.
    SetRowParams(Statement(db_->RWTransaction(), kWriteLogin).get(), row)->ExecQuery();
}

void ExchangeRecorder::WriteErrorRows(qint64 id, const std::vector<ErrorRow>& rows) {
    TVexQuery* query = db_->DefaultRWQuery();
    query->SQL()->SetText(kWriteError);
    for (size_t i = 0; i < rows.size(); ++i) {
        query->ParamByName(QStringLiteral("ID_RESULTADO"))->SetAsLargeInt(id);
        // Numbering follows the position in rows: three rows get 1, 2 and 3, and an empty list
        // writes nothing.
        query->ParamByName(QStringLiteral("NRO_LINEA"))->SetAsInteger(int(i) + 1);
        query->ParamByName(QStringLiteral("NUMERO"))->SetAsInteger(rows[i].Numero);
        SetText(query, "SEVERIDAD", rows[i].Severidad);
        SetText(query, "DESCRIPCION", rows[i].Descripcion);
        query->ExecSQL();
    }
}

QString ExchangeRecorder::Estado(const QString& nroDoc) {
    TVexQuery* query = db_->DefaultRWQuery();
    query->SQL()->SetText(
        QStringLiteral("select ESTADO from KUZ_FACTURA_CAB where NRO_DOC = :NRO_DOC"));
    query->ParamByName(QStringLiteral("NRO_DOC"))->SetAsString(nroDoc);
    query->Open();
    const QString estado =
        query->Eof() ? QString() : query->FieldByName(QStringLiteral("ESTADO"))->AsString();
    query->Close();
    return estado;
}

void ExchangeRecorder::MoveHeader(const QString& nroDoc, const StageChange& change) {
    // A known stage is written without reading the header. Only a null Estado costs the select,
    // and if ChangesHeader lets it through, ESTADO becomes NULL while ACEPTADO takes the new text.
    if (change.Estado.isNull() && !ChangesHeader(change, Estado(nroDoc)))
        return;
    TVexQuery* query = db_->DefaultRWQuery();
    query->SQL()->SetText(kMoveHeader);
    SetText(query, "ESTADO", change.Estado);
    SetText(query, "ACEPTADO", change.Aceptado);
    SetText(query, "NRO_DOC", nroDoc);
    query->ExecSQL();
}

void ExchangeRecorder::CommitRetaining() {
    // Makes the work so far permanent and keeps the transaction open for the writes that follow.
    // Unlike Commit it does not test for a running transaction, so it belongs after a write.
    db_->RWTransaction()->CommitRetaining();
}

void ExchangeRecorder::Commit() {
    TIBTransaction* transaction = db_->RWTransaction();
    if (transaction->InTransaction())
        transaction->Commit();
}
