#include "einvoice/kuzexchange/providercall.h"

#include "base/codepages.h"
#include "base/exception.h"
#include "base/trace.h"
#include "base/vexclassesbase.h"
#include "base/vexinet.h"
#include "einvoice/kuzexchange/records.h"

#include <memory>

namespace {

void TraceStep(const char* label, const QString& text) {
    Trace(tlTrace, QLatin1String(label) + QStringLiteral("\r\n") + text);
}

QString LengthOnly(qsizetype length) {
    return QStringLiteral("(%1 bytes)").arg(length);
}

// The client's own lines of a secret body show its length; its headers stay masked.
QString MaskSecretBody(TTracedPart part, const QByteArray& text) {
    return part == TTracedPart::Body ? LengthOnly(text.size())
                                     : MaskHeaderSecrets(QString::fromUtf8(text));
}

} // namespace

CallOutcome CallProvider(const ProviderRequest& request, CallSecrets secrets) {
    const bool secret = secrets == CallSecrets::BodyAndAnswer;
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
    if (secret)
        params.TraceMask = MaskSecretBody;

    TraceStep("---   URL   --->:", request.Url);
    TraceStep("--- Headers --->:", MaskHeaderSecrets(HeaderText(request.Headers)));
    if (request.Body)
        TraceStep("---  Body   --->:",
                  secret ? LengthOnly(request.Body->size()) : QString::fromUtf8(*request.Body));
    CallOutcome outcome;
    try {
        outcome.Ok = GetInetResource(params);
        outcome.ErrorText = params.ErrorText;
    } catch (const Exception& e) {
        outcome.ErrorText = e.Message();
    }
    outcome.ResultCode = params.ResultCode;
    outcome.ResponseHeaders = params.ResponseHeaders().ToQStringList();
    outcome.Answer = answer.DataText();
    TraceStep("<--- Headers ---:", MaskHeaderSecrets(HeaderText(outcome.ResponseHeaders)));
    TraceStep("<---  Data   ---:",
              secret ? LengthOnly(answer.DataString().size()) : outcome.Answer);
    return outcome;
}
