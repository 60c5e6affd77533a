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
    bool RequestSent = false;    // the request left: the provider may have acted on it
};

// Sends the request through the HTTP client, tracing the URL, our header lines, the body, the
// response's header lines and the answer at tlTrace. What we send is traced as shown, the
// same request built from the access data as shown (the client's own lines too: our lines
// and body by their place); what the provider sends with the secrets of access hidden. A
// transport failure (no connection, a timeout, a connection dropped) is a failed call with
// the client's message, so the caller can record it like any other.
CallOutcome CallProvider(const ProviderRequest& request, const ProviderRequest& shown,
                         const ProviderAccess& access);
