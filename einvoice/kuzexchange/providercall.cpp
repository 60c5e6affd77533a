/*
 * Carries one request through the HTTP client and gathers what came back in a CallOutcome, whether
 * the call succeeded, failed or threw an Exception. Two forms of the request travel together:
 * request goes out, shown goes to the trace, and ShownPart swaps one for the other while the
 * client runs. The outcome keeps the answer unmasked, so callers mask it before they store it.
 */
#include "einvoice/kuzexchange/providercall.h"

#include "base/codepages.h"
#include "base/exception.h"
#include "base/trace.h"
#include "base/vexclassesbase.h"
#include "base/vexinet.h"
#include "einvoice/kuzexchange/records.h"
#include "einvoice/kuzexchange/secrets.h"

#include <memory>

namespace {

void TraceStep(const char* label, const QString& text) {
    Trace(tlTrace, QLatin1String(label) + QStringLiteral("\r\n") + text);
}

// The client's own trace of what it sends: our header lines and our body shown by their
// place, whatever the library added with its secrets hidden.
QString ShownPart(TTracedPart part, const QString& text, const ProviderRequest& request,
                  const ProviderRequest& shown, const ProviderAccess& access) {
    if (part == TTracedPart::Body) {
        if (request.Body && shown.Body && text == QString::fromUtf8(*request.Body))
            return QString::fromUtf8(*shown.Body);
        return MaskAnswerSecrets(text, access);
    }
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        // Relies on request and shown listing their headers in the same order: a line equal to
        // request.Headers[2] is traced as shown.Headers[2]. A line not found, such as one the
        // client adds, is masked by its text.
        const qsizetype ours = request.Headers.indexOf(line);
        line = ours >= 0 ? shown.Headers.value(ours) : MaskAnswerSecrets(line, access);
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

CallOutcome CallProvider(const ProviderRequest& request, const ProviderRequest& shown,
                         const ProviderAccess& access) {
    TVexInetParams params;
    params.URL = request.Url;
    params.Method = request.Method;
    params.RaiseOnError = false;
    params.RequestHeaders().AddStrings(request.Headers);
    std::unique_ptr<TMemoryStream> body;
    if (request.Body) {
        body = std::make_unique<TMemoryStream>(*request.Body);
        params.RequestBody = body.get();
    }
    TVexStringStream answer(QString(), CP_UTF8);
    params.ResponseBody = &answer;
    // Captures by reference, and params holds plain pointers to body and answer, so all of these
    // must live until GetInetResource returns.
    params.TraceMask = [&](TTracedPart part, const QByteArray& text) {
        return ShownPart(part, QString::fromUtf8(text), request, shown, access);
    };

    TraceStep("---   URL   --->:", request.Url);
    TraceStep("--- Headers --->:", HeaderText(shown.Headers));
    if (shown.Body)
        TraceStep("---  Body   --->:", QString::fromUtf8(*shown.Body));
    CallOutcome outcome;
    try {
        outcome.Ok = GetInetResource(params);
        outcome.ErrorText = params.ErrorText;
    } catch (const Exception& e) {
        outcome.ErrorText = e.Message();
    }
    // Read after the try block, so a thrown transport error still reports whether the request
    // left; Ok then stays false.
    outcome.RequestSent = params.RequestSent;
    outcome.ResultCode = params.ResultCode;
    outcome.ResponseHeaders = params.ResponseHeaders().ToQStringList();
    outcome.Answer = answer.DataText();
    TraceStep("<--- Headers ---:", HeaderText(MaskAnswerSecrets(outcome.ResponseHeaders, access)));
    TraceStep("<---  Data   ---:", MaskAnswerSecrets(outcome.Answer, access));
    return outcome;
}
