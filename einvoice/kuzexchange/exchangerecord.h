#pragma once

#include "einvoice/kuzexchange/answers.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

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
// read-write transaction.
class ExchangeRecorder {
public:
    explicit ExchangeRecorder(TVexDB* db) : db_(db) {}

    // A new ID from GEN_KUZ_RESULTADO_ENVIO.
    qint64 NewId();
    // The sixteen columns of an issue or status exchange; again on the same ID as more is
    // known.
    void Write(const ExchangeRow& row);
    // The same, committed at once through a transaction of its own: the row outlives a
    // program that ends during the call, and the read-write transaction keeps its locks.
    void WriteCommitted(const ExchangeRow& row);
    // The eight columns of a failed login.
    void WriteLogin(const ExchangeRow& row);
    // One row per item, numbered from 1.
    void WriteErrorRows(qint64 id, const std::vector<ErrorRow>& rows);
    // The document header's ESTADO and ACEPTADO after a status answer; a stage we do not know
    // leaves a header that is already accepted or rejected as it is.
    void MoveHeader(const QString& nroDoc, const StageChange& change);
    void CommitRetaining();
    void Commit();

private:
    QString Estado(const QString& nroDoc);

    TVexDB* db_;
};
