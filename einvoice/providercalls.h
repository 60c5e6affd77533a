#pragma once

#include "einvoice/kuzexchange/providerexchange.h"

#include <QByteArray>
#include <QString>

#include <optional>

class TDMKuz;

// The issue and status calls with the module's access data and token, recorded on its
// connection. The caller makes sure of the token first (LeerORefrescarToken).

// Sends the document's XML with its type value (X-REF-DOCUMENTTYPE) and NUM_CLAVE_TECNICA
// (no value sends no X-KEYCONTROL line); a note starts the row's COMENTARIO.
ExchangeResult IssueDocument(TDMKuz& dm, const QString& NroDoc, const QString& DocumentType,
                             const std::optional<QString>& KeyControl, const QByteArray& Xml,
                             const QString& Note = QString());
// Asks for the acceptance of the document of that LDF and moves its header.
ExchangeResult AskStatus(TDMKuz& dm, const QString& NroDoc, const QString& Ldf);
