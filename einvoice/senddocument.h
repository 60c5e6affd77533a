#pragma once

#include "einvoice/kuzexchange/providerexchange.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class TDMKuz;

// Puts a yes/no question to the user; true for yes.
using ResendQuestion = std::function<bool(const QString& question)>;

// Sends a document to the provider at most once, whatever the provider and the network do.
// The document's header is claimed (locked, no wait) and checked on the database's values;
// the last issue exchange decides whether a send may go out: when it may have reached the
// provider, its status is asked first when an LDF is known, and otherwise ask decides whether
// to send again. The issue row is written and committed before the request leaves. A 401
// renews the token once and repeats the call. Raises before anything is sent when the
// document may not be sent; returns the newest exchange row written and how the call went.
ExchangeResult SendDocument(TDMKuz& dm, const QString& NroDoc, const QString& DocumentType,
                            const std::optional<QString>& KeyControl, const QByteArray& Xml,
                            const ResendQuestion& ask);

// Asks the provider for the acceptance of the document of that LDF, making sure of the token
// first; a 401 renews the token once and asks again.
ExchangeResult AskDocumentStatus(TDMKuz& dm, const QString& NroDoc, const QString& Ldf);
