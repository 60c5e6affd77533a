#include "einvoice/senddocument.h"

#include "base/exception.h"
#include "base/trace.h"
#include "einvoice/kuzexchange/sendclaim.h"
#include "einvoice/providercalls.h"
#include "einvoice/unitdmkuz.h"

namespace {

const QString kRefused = QStringLiteral("401");

void Check(const TDMKuz& dm, const ClaimedHeader& header) {
    if ((header.EsPrueba == QStringLiteral("S")) != dm.EsPrueba)
        throw Exception(QStringLiteral(
            "Se cambiaron las opciones del programa, hay que cerrar y reabrir VexorKuz."));
    if (header.Confirmado == QStringLiteral("N"))
        throw Exception(QStringLiteral("Antes de enviar el documento lo tiene que confirmar."));
    if (header.Enviado == QStringLiteral("S"))
        throw Exception(QStringLiteral("El documento ya ha sido enviado."));
}

bool Answered(const IssueExchange& exchange) {
    return exchange.ResHttp && *exchange.ResHttp >= 0;
}

QString HttpStatus(const IssueExchange& exchange) {
    return QStringLiteral("HTTP ") + QString::number(*exchange.ResHttp);
}

// What came back for an exchange of unknown outcome, as the user is told: nothing at all, or
// an answer that leaves open whether the provider took the document. A user told "no answer"
// after an answer is the more likely to send again.
QString WhatCameBack(const IssueExchange& exchange) {
    if (!Answered(exchange))
        return QStringLiteral("no tuvo respuesta del proveedor");
    return QStringLiteral("tuvo una respuesta del proveedor (") + HttpStatus(exchange) +
           QStringLiteral(") que no deja claro si lo recibió");
}

QString Question(const IssueExchange& exchange) {
    return QStringLiteral("El envío ") + QString::number(exchange.Id) + QStringLiteral(" del ") +
           FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), exchange.Fecha) + QLatin1Char(' ') +
           WhatCameBack(exchange) +
           QStringLiteral(".\r\n¿Ha comprobado en el proveedor que no lo recibió y quiere "
                          "enviarlo de nuevo?");
}

QString Stop(const IssueExchange& exchange) {
    return QStringLiteral("El último envío del documento ") + WhatCameBack(exchange) +
           QStringLiteral(". Compruebe en el proveedor si lo recibió antes de enviarlo de nuevo.");
}

QString ResendNote(const IssueExchange& exchange) {
    const QString note = QStringLiteral("Reenvío confirmado por el usuario tras el envío ") +
                         QString::number(exchange.Id);
    if (!Answered(exchange))
        return note + QStringLiteral(" sin respuesta.");
    return note + QStringLiteral(" con una respuesta (") + HttpStatus(exchange) +
           QStringLiteral(") que no dejaba claro si lo recibió.");
}

// A token the provider refused is dropped and a new one asked for; a failed login raises.
void Renew(TDMKuz& dm, const QString& nroDoc) {
    dm.SetAccessToken(QString());
    dm.LeerORefrescarToken(nroDoc, true);
}

// A 401 means the provider did nothing: one repeat with a renewed token cannot double.
template <class Call> ExchangeResult WithRenewal(TDMKuz& dm, const QString& nroDoc, Call call) {
    const ExchangeResult result = call();
    if (result.ResultCode != kRefused)
        return result;
    Renew(dm, nroDoc);
    return call();
}

class DocumentSend {
public:
    DocumentSend(TDMKuz& dm, const QString& nroDoc, const ResendQuestion& ask)
        : dm_(dm), nroDoc_(nroDoc), claim_(dm.VexDB), ask_(ask) {}

    // Under the claim, the note for the new row; nothing when a status answer showed the
    // document delivered, with result set to it.
    std::optional<QString> Clear(ExchangeResult& result);

private:
    ClaimedHeader TakeChecked();

    TDMKuz& dm_;
    QString nroDoc_;
    SendClaim claim_;
    const ResendQuestion& ask_;
    bool statusAsked_ = false;
};

ClaimedHeader DocumentSend::TakeChecked() {
    const ClaimedHeader header = claim_.Take(nroDoc_);
    try {
        Check(dm_, header);
    } catch (...) {
        claim_.Release();
        throw;
    }
    return header;
}

std::optional<QString> DocumentSend::Clear(ExchangeResult& result) {
    for (;;) {
        const ClaimedHeader header = TakeChecked();
        const std::optional<IssueExchange> last = claim_.LastIssue(nroDoc_);
        if (!last || OutcomeOf(*last) != IssueOutcome::Unknown)
            return QString();
        const QString ldf = statusAsked_ ? QString() : claim_.KnownLdf(nroDoc_, header);
        if (!ldf.isEmpty()) {
            // The ask commits, which ends the claim: it is taken again after it.
            statusAsked_ = true;
            claim_.Release();
            const ExchangeResult status =
                WithRenewal(dm_, nroDoc_, [&] { return AskStatus(dm_, nroDoc_, ldf); });
            if (status.ProviderHolds) {
                TakeChecked();
                claim_.MarkDelivered(last->Id, ldf, status.Id);
                result = status;
                return std::nullopt;
            }
            continue;
        }
        if (!ask_(Question(*last))) {
            claim_.Release();
            throw Exception(Stop(*last));
        }
        const QString note = ResendNote(*last);
        Trace(tlInfo, note);
        return note;
    }
}

} // namespace

ExchangeResult SendDocument(TDMKuz& dm, const QString& NroDoc, const QString& DocumentType,
                            const std::optional<QString>& KeyControl, const QByteArray& Xml,
                            const ResendQuestion& ask) {
    // A login commits the read-write transaction: it comes before the claim.
    dm.LeerORefrescarToken(NroDoc, false);
    DocumentSend send(dm, NroDoc, ask);
    return WithRenewal(dm, NroDoc, [&] {
        ExchangeResult result;
        const std::optional<QString> note = send.Clear(result);
        if (!note)
            return result;
        try {
            return IssueDocument(dm, NroDoc, DocumentType, KeyControl, Xml, *note);
        } catch (...) {
            SendClaim(dm.VexDB).Release(); // a failed write must not keep the lock
            throw;
        }
    });
}

ExchangeResult AskDocumentStatus(TDMKuz& dm, const QString& NroDoc, const QString& Ldf) {
    dm.LeerORefrescarToken(NroDoc, false);
    return WithRenewal(dm, NroDoc, [&] { return AskStatus(dm, NroDoc, Ldf); });
}
