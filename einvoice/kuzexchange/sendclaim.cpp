#include "einvoice/kuzexchange/sendclaim.h"

#include "base/exception.h"
#include "data/vexdb.h"
#include "einvoice/kuzexchange/answers.h"
#include "einvoice/kuzexchange/records.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"

namespace {

// The server's codes for a row another transaction holds.
bool IsLockConflict(const EIBError& e) {
    constexpr int kLockConflict = 335544345;
    constexpr int kDeadlock = 335544336;
    constexpr int kUpdateConflict = 335544451;
    const int code = e.IBErrorCode();
    return code == kLockConflict || code == kDeadlock || code == kUpdateConflict;
}

QString Text(const TIBSQL* query, const char* name) {
    return query->FieldByName(QLatin1String(name))->GetAsString();
}

// The statement on the connection's read-write transaction, started as the connection's writes
// start it. It is prepared once and kept with the transaction: a plain statement stays prepared
// when its transaction ends, and every send runs the same few.
TIBSQL* Kept(TVexDB* db, const char* name, const QString& text) {
    db->DefaultRWQuery();
    TIBTransaction* transaction = db->RWTransaction();
    auto* statement =
        transaction->findChild<TIBSQL*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
    if (!statement) {
        statement = new TIBSQL(transaction);
        statement->setObjectName(QLatin1String(name));
        statement->SetTransaction(transaction);
        statement->SQL()->SetText(text);
    } else if (statement->Open()) {
        statement->Close(); // left open by a read that raised
    }
    return statement;
}

TIBSQL* Prepared(TVexDB* db, const char* name, const QString& text, const QString& nroDoc) {
    TIBSQL* query = Kept(db, name, text);
    query->ParamByName(QStringLiteral("NRO_DOC"))->SetAsString(nroDoc);
    return query;
}

// A 200 answer says the provider did not take the document only when "isSuccess" is the
// Boolean false in an answer read as received whose stored text reads one way: a cut or
// garbled one may be the provider's receipt, and masking or a "Data:" line within it could
// make the stored text read as a refusal.
bool AnswerRefused(const IssueExchange& exchange) {
    if (HasNote(exchange.Comentario, kUnreadableNote))
        return false;
    const QStringList answers = StoredAnswers(exchange.Received);
    if (answers.size() != 1)
        return false;
    try {
        return ReadIssueAnswer(answers.front()).Refused;
    } catch (const EJsonError&) {
        return false;
    }
}

} // namespace

// Only the provider's own no is a refusal: a 4xx, or a 200 that says so. Any other status
// after a request that left (a redirect followed to no answer, a 202, a 5xx, a 200 that
// does not say) leaves open whether the provider holds the document.
IssueOutcome OutcomeOf(const IssueExchange& exchange) {
    if (exchange.ResOk == QStringLiteral("S"))
        return IssueOutcome::Delivered;
    if (!exchange.ResHttp)
        return IssueOutcome::Unknown;
    const int status = *exchange.ResHttp;
    if (status < 0)
        return HasNote(exchange.Comentario, kNotSentNote) ? IssueOutcome::NotDelivered
                                                          : IssueOutcome::Unknown;
    if (status >= 400 && status < 500)
        return IssueOutcome::Refused;
    if (status == 200 && AnswerRefused(exchange))
        return IssueOutcome::Refused;
    return IssueOutcome::Unknown;
}

ClaimedHeader SendClaim::Take(const QString& nroDoc) {
    TIBSQL* query = Prepared(db_, "SendClaimTake",
                             QStringLiteral("select ES_PRUEBA, CONFIRMADO, ENVIADO, RES_LDF "
                                            "from KUZ_FACTURA_CAB where NRO_DOC = :NRO_DOC "
                                            "with lock"),
                             nroDoc);
    try {
        query->ExecQuery();
    } catch (const EIBError& e) {
        if (!IsLockConflict(e))
            throw;
        Release();
        throw Exception(QStringLiteral("El documento se está enviando desde otro puesto."));
    }
    if (query->GetEOF()) {
        // Without its header nothing says the document may go out.
        query->Close();
        Release();
        throw Exception(QStringLiteral("No existe el documento ") + nroDoc +
                        QStringLiteral(" en la base de datos."));
    }
    const ClaimedHeader header = {Text(query, "ES_PRUEBA"), Text(query, "CONFIRMADO"),
                                  Text(query, "ENVIADO"), Text(query, "RES_LDF")};
    query->Close();
    return header;
}

void SendClaim::Release() {
    TIBTransaction* transaction = db_->RWTransaction();
    if (transaction->InTransaction())
        transaction->Rollback();
}

std::optional<IssueExchange> SendClaim::LastIssue(const QString& nroDoc) {
    TIBSQL* query = Prepared(db_, "SendClaimLastIssue",
                             QStringLiteral("select ID, DATOS_ENVIADOS, DATOS_RECIBIDOS, "
                                            "RES_HTTP, RES_OK, COMENTARIO, FECHA from "
                                            "KUZ_RESULTADO_ENVIO where NRO_DOC = :NRO_DOC "
                                            "order by ID desc"),
                             nroDoc);
    query->ExecQuery();
    std::optional<IssueExchange> found;
    for (; !query->GetEOF() && !found; query->Next()) {
        if (CallKindOf(Text(query, "DATOS_ENVIADOS")) != CallKind::Issue)
            continue;
        IssueExchange exchange;
        exchange.Id = query->FieldByName(QStringLiteral("ID"))->GetAsInt64();
        const TIBSQLVAR* resHttp = query->FieldByName(QStringLiteral("RES_HTTP"));
        if (!resHttp->IsNull())
            exchange.ResHttp = resHttp->GetAsLong();
        exchange.ResOk = Text(query, "RES_OK");
        exchange.Comentario = Text(query, "COMENTARIO");
        exchange.Received = Text(query, "DATOS_RECIBIDOS");
        exchange.Fecha = query->FieldByName(QStringLiteral("FECHA"))->GetAsDateTime();
        found = exchange;
    }
    query->Close();
    return found;
}

QString SendClaim::KnownLdf(const QString& nroDoc, const ClaimedHeader& header) {
    if (!header.ResLdf.isEmpty())
        return header.ResLdf;
    TIBSQL* query = Prepared(db_, "SendClaimKnownLdf",
                             QStringLiteral("select first 1 LDF from KUZ_RESULTADO_ENVIO "
                                            "where NRO_DOC = :NRO_DOC and LDF is not null "
                                            "order by ID desc"),
                             nroDoc);
    query->ExecQuery();
    const QString ldf = query->GetEOF() ? QString() : Text(query, "LDF");
    query->Close();
    return ldf;
}

void SendClaim::MarkDelivered(qint64 issueId, const QString& ldf, qint64 statusId) {
    TIBSQL* query = Kept(db_, "SendClaimMarkDelivered",
                         QStringLiteral("update KUZ_RESULTADO_ENVIO set RES_OK = 'S', LDF = :LDF, "
                                        "COMENTARIO = :COMENTARIO where ID = :ID"));
    query->ParamByName(QStringLiteral("LDF"))->SetAsString(ldf);
    query->ParamByName(QStringLiteral("COMENTARIO"))
        ->SetAsString(QStringLiteral("Recibido por el proveedor según la consulta de estado ") +
                      QString::number(statusId) + QLatin1Char('.'));
    query->ParamByName(QStringLiteral("ID"))->SetAsInt64(issueId);
    query->ExecQuery();
    db_->RWTransaction()->Commit();
}
