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

} // namespace

CallOutcome CallProvider(const ProviderRequest& request, const ProviderAccess& access) {
    const auto mask = [&access](const QString& text) { return MaskProviderSecrets(text, access); };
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
    params.TraceMask = [&mask](TTracedPart part, const QByteArray& text) {
        const QString plain = QString::fromUtf8(text);
        return mask(part == TTracedPart::Headers ? MaskHeaderSecrets(plain) : plain);
    };

    TraceStep("---   URL   --->:", request.Url);
    TraceStep("--- Headers --->:", mask(MaskHeaderSecrets(HeaderText(request.Headers))));
    if (request.Body)
        TraceStep("---  Body   --->:", mask(QString::fromUtf8(*request.Body)));
    CallOutcome outcome;
    try {
        outcome.Ok = GetInetResource(params);
        outcome.ErrorText = params.ErrorText;
    } catch (const Exception& e) {
        outcome.ErrorText = e.Message();
    }
    outcome.RequestSent = params.RequestSent;
    outcome.ResultCode = params.ResultCode;
    outcome.ResponseHeaders = params.ResponseHeaders().ToQStringList();
    outcome.Answer = answer.DataText();
    TraceStep("<--- Headers ---:", mask(MaskHeaderSecrets(HeaderText(outcome.ResponseHeaders))));
    TraceStep("<---  Data   ---:", mask(outcome.Answer));
    return outcome;
}
