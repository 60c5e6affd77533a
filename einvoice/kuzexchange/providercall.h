#pragma once

#include "einvoice/kuzexchange/requests.h"

#include <QString>
#include <QStringList>

// What one call to the provider gave back.
struct CallOutcome {
    bool Ok = false;
    QString ResultCode;          // empty when no status arrived
    QString ErrorText;           // the client's text of a failed call
    QStringList ResponseHeaders; // the status line first
    QString Answer;              // read as UTF-8
};

// The login's body holds the password and its answer the tokens: those two are traced by
// their length only.
enum class CallSecrets { None, BodyAndAnswer };

// Sends the request through the HTTP client, tracing the URL, our header lines, the body, the
// response's header lines and the answer at tlTrace. A transport failure (no connection, a
// timeout, a connection dropped) is a failed call with the client's message, so the caller
// can record it like any other.
CallOutcome CallProvider(const ProviderRequest& request, CallSecrets secrets);
