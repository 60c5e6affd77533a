#pragma once

#include "base/datetime.h"

#include <QString>

#include <optional>

class TVexDB;

// What became of a document's issue exchange, as its row tells.
enum class IssueOutcome {
    Delivered,    // the provider took it
    Unknown,      // the request left and no answer says what the provider did
    NotDelivered, // the request never left
    Refused,      // the provider answered that it did not take it
};

// The newest issue exchange of a document.
struct IssueExchange {
    qint64 Id = 0;
    std::optional<int> ResHttp; // none: the sender ended before any answer
    QString ResOk;
    QString Comentario;
    QString Received; // DATOS_RECIBIDOS
    TDateTime Fecha = 0;
};

IssueOutcome OutcomeOf(const IssueExchange& exchange);

// The header values a send is checked on.
struct ClaimedHeader {
    QString EsPrueba;
    QString Confirmado;
    QString Enviado;
    QString ResLdf;
};

// One send's hold on a document: its header row locked in the connection's read-write
// transaction (no wait) until that transaction ends, and what the database says of it. A
// header another attachment holds is being sent from another workstation.
class SendClaim {
public:
    explicit SendClaim(TVexDB* db) : db_(db) {}

    // Locks and reads the header; raises "El documento se está enviando desde otro puesto."
    // when another attachment holds it.
    ClaimedHeader Take(const QString& nroDoc);
    // Ends the read-write transaction and the lock with it, writing nothing.
    void Release();

    std::optional<IssueExchange> LastIssue(const QString& nroDoc);
    // The header's LDF, else the newest exchange row's that has one; empty when none.
    QString KnownLdf(const QString& nroDoc, const ClaimedHeader& header);
    // An unknown issue row completed as delivered on the strength of a status answer, and
    // committed: the database marks the header sent.
    void MarkDelivered(qint64 issueId, const QString& ldf, qint64 statusId);

private:
    TVexDB* db_;
};
