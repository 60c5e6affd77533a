#pragma once

#include "einvoice/kuzexchange/answers.h"
#include "einvoice/kuzexchange/exchangerecord.h"
#include "einvoice/kuzexchange/providercall.h"
#include "einvoice/kuzexchange/requests.h"

#include <QByteArray>
#include <QString>

#include <optional>

class TVexDB;

// What the caller of an issue or status call learns: the exchange row it left and how the
// call went.
struct ExchangeResult {
    qint64 Id = 0;
    bool Ok = false;
    QString ResultCode;
    QString ErrorText;
    bool RequestSent = false;
    // A status answer names an acceptance stage other than rejected: the provider holds the
    // document.
    bool ProviderHolds = false;
};

// The provider's three calls with one set of access data, each recorded on the connection's
// read-write transaction. Every exchange is recorded, transport failures included.
class ProviderExchange {
public:
    ProviderExchange(TVexDB* db, ProviderAccess access);

    // The tokens of a successful login; a failed one is recorded and raises its text
    // ("(LeerORefrescarToken): ..."). NroDoc is only recorded with a failure.
    LoginAnswer LogIn(const QString& nroDoc);
    // Sends the document's XML; the row carries the provider's answer and error lines. The row
    // is written and committed before the request leaves, with no answer yet (RES_HTTP NULL),
    // and again with what came back (DATOS_RECIBIDOS, RES_HTTP, COMENTARIO), both through the
    // recorder's own transaction; the answer's texts, RES_OK and error lines follow on the
    // read-write transaction, which is committed. A note starts the row's COMENTARIO.
    ExchangeResult Issue(const QString& nroDoc, const QString& documentType,
                         const std::optional<QString>& keyControl, const QByteArray& xml,
                         const QString& note = QString());
    // Asks for the document's acceptance and moves its header as the stage says.
    ExchangeResult Status(const QString& nroDoc, const QString& ldf);

private:
    // Each takes the request as shown (built from shown_).
    [[noreturn]] void RegistrarFallo(const QString& nroDoc, const ProviderRequest& shown,
                                     const CallOutcome& outcome, const QString& message);
    ExchangeRow RecordCall(const QString& nroDoc, const ProviderRequest& shown,
                           const CallOutcome& outcome);
    ExchangeRow RowOf(const QString& nroDoc, const ProviderRequest& shown,
                      const CallOutcome& outcome) const;
    void CompleteIssueRow(ExchangeRow& row, const IssueAnswer& answer);

    ExchangeRecorder recorder_;
    ProviderAccess access_;
    ProviderAccess shown_; // the access data as traced and stored
};
