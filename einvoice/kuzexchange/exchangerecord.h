#pragma once

#include "einvoice/kuzexchange/answers.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TIBQuery;
class TIBSQL;
class TIBTransaction;
class TVexDB;

// One KUZ_RESULTADO_ENVIO row, completed as its values become known. NULL texts are null
// variants.
struct ExchangeRow {
    qint64 Id = 0;
    QString NroDoc;
    QString DatosEnviados;
    QString DatosRecibidos;
    std::optional<int> ResHttp = -1; // none: sent, no answer yet
    QString ResOk = QStringLiteral("N");
    QVariant Comentario;
    IssueTexts Texts; // its IsSuccess is not a column
    QVariant ErrorSeveridad;
};

// The status code as a number, -1 when it is not one (no status arrived).
int ResHttpOf(const QString& resultCode);

// Writes exchange rows, their error rows and the header a status moves on the connection's
// read-write transaction. The row statement and the generator's are prepared once per
// recorder and executed again: a plain statement object stays prepared when its transaction
// ends, a dataset does not.
class ExchangeRecorder {
public:
    explicit ExchangeRecorder(TVexDB* db);
    ~ExchangeRecorder();
    ExchangeRecorder(const ExchangeRecorder&) = delete;
    ExchangeRecorder& operator=(const ExchangeRecorder&) = delete;

    // A new ID from GEN_KUZ_RESULTADO_ENVIO.
    qint64 NewId();
    // The sixteen columns of an issue or status exchange; again on the same ID as more is
    // known.
    void Write(const ExchangeRow& row);
    // The row with a new ID, committed at once through a transaction of its own: the row
    // outlives a program that ends during the call, and the read-write transaction keeps its
    // locks (and is neither started nor ended here).
    void WriteNewCommitted(ExchangeRow& row);
    // The row again on its ID, committed the same way. The read-write transaction must not
    // have written the row: its write would hold the row against this one.
    void WriteCommitted(const ExchangeRow& row);
    // The eight columns of a failed login.
    void WriteLogin(const ExchangeRow& row);
    // One row per item, numbered from 1.
    void WriteErrorRows(qint64 id, const std::vector<ErrorRow>& rows);
    // The document header's ESTADO and ACEPTADO after a status answer; a stage we do not know
    // leaves a header that is already accepted or rejected as it is.
    void MoveHeader(const QString& nroDoc, const StageChange& change);
    void CommitRetaining();
    // Ends the read-write transaction when one runs.
    void Commit();

private:
    QString Estado(const QString& nroDoc);
    TIBTransaction* OwnTransaction();
    // The work and a commit in the recorder's own transaction; a failure rolls it back.
    void InOwnTransaction(const std::function<void()>& work);

    TVexDB* db_;
    std::unique_ptr<TIBSQL> row_;   // on the read-write transaction
    TIBQuery* ownHolder_ = nullptr; // the connection's query that owns ownTransaction_
    TIBTransaction* ownTransaction_ = nullptr;
    std::unique_ptr<TIBSQL> ownId_;
    std::unique_ptr<TIBSQL> ownRow_;
};
