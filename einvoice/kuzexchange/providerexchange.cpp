#include "einvoice/kuzexchange/providerexchange.h"

#include "einvoice/kuzexchange/records.h"

#include <utility>

namespace {

const QString kLoginError = QStringLiteral("(LeerORefrescarToken): ");

ExchangeRow RowOf(const QString& nroDoc, const ProviderRequest& request,
                  const CallOutcome& outcome) {
    ExchangeRow row;
    row.NroDoc = nroDoc;
    row.DatosEnviados = SentText(request);
    row.DatosRecibidos = ReceivedText(outcome.ResponseHeaders, outcome.Answer);
    row.ResHttp = ResHttpOf(outcome.ResultCode);
    if (!outcome.Ok)
        row.Comentario = outcome.ErrorText;
    return row;
}

// The answer as the reader reads it; nothing for an empty one. Only the answer of a
// successful call must be readable: a failed call's page (a 5xx HTML page, a proxy's) is
// kept in the row and the operation ends with its own text.
template <class Reader>
auto ReadAnswer(const CallOutcome& outcome, Reader reader)
    -> std::optional<decltype(reader(QString()))> {
    if (outcome.Answer.isEmpty())
        return std::nullopt;
    try {
        return reader(outcome.Answer);
    } catch (const EJsonError&) {
        if (outcome.Ok)
            throw;
        return std::nullopt;
    }
}

// The severity of a failed login's answer; an answer that cannot be read has none.
std::optional<Severity> LoginSeverity(const QString& answer) {
    try {
        const QJsonDocument document = ParseAnswer(answer);
        return document.isObject() ? ReadSeverity(document.object()) : std::nullopt;
    } catch (const EJsonError&) {
        return std::nullopt;
    }
}

ExchangeResult ResultOf(const ExchangeRow& row, const CallOutcome& outcome) {
    return {row.Id, outcome.Ok, outcome.ResultCode, outcome.ErrorText};
}

} // namespace

ProviderExchange::ProviderExchange(TVexDB* db, ProviderAccess access)
    : recorder_(db), access_(std::move(access)) {}

LoginAnswer ProviderExchange::LogIn(const QString& nroDoc) {
    const ProviderRequest request = BuildLoginRequest(access_);
    const CallOutcome outcome = CallProvider(request, CallSecrets::BodyAndAnswer);
    if (!outcome.Ok)
        RegistrarFallo(nroDoc, request, outcome, kLoginError + outcome.ErrorText);
    if (outcome.Answer.trimmed().isEmpty())
        RegistrarFallo(nroDoc, request, outcome,
                       kLoginError + QStringLiteral("No hay contestación desde el servicio web ") +
                           request.Url + QLatin1Char('.'));
    std::optional<LoginAnswer> answer;
    try {
        answer = ReadLoginAnswer(outcome.Answer);
    } catch (const EJsonError&) {
    }
    if (!answer)
        RegistrarFallo(nroDoc, request, outcome,
                       kLoginError +
                           QStringLiteral("Error al encontrar las propiedades \"accessToken\" "
                                          "y/o \"renewalToken\": \r\n") +
                           outcome.Answer);
    if (answer->AccessToken.isEmpty())
        RegistrarFallo(nroDoc, request, outcome,
                       kLoginError + QStringLiteral("accessToken vacío."));
    return *answer;
}

void ProviderExchange::RegistrarFallo(const QString& nroDoc, const ProviderRequest& request,
                                      const CallOutcome& outcome, const QString& message) {
    ExchangeRow row = RowOf(nroDoc, request, outcome);
    row.Id = recorder_.NewId();
    recorder_.WriteLogin(row);
    recorder_.CommitRetaining();
    if (const std::optional<Severity> severity = LoginSeverity(outcome.Answer)) {
        row.ErrorSeveridad = severity->Code;
        recorder_.WriteLogin(row);
        recorder_.WriteErrorRows(row.Id, severity->Rows);
    }
    recorder_.Commit();
    throw Exception(message);
}

// The row exists and is committed before the answer is looked at, whatever happens next.
ExchangeRow ProviderExchange::RecordCall(const QString& nroDoc, const ProviderRequest& request,
                                         const CallOutcome& outcome) {
    ExchangeRow row = RowOf(nroDoc, request, outcome);
    row.Id = recorder_.NewId();
    recorder_.Write(row);
    recorder_.CommitRetaining();
    return row;
}

ExchangeResult ProviderExchange::Issue(const QString& nroDoc, const QString& documentType,
                                       const std::optional<QString>& keyControl,
                                       const QByteArray& xml) {
    const ProviderRequest request = BuildIssueRequest(access_, documentType, keyControl, xml);
    const CallOutcome outcome = CallProvider(request, CallSecrets::None);
    ExchangeRow row = RecordCall(nroDoc, request, outcome);
    if (const auto answer = ReadAnswer(outcome, ReadIssueAnswer)) {
        if (answer->Texts) {
            row.Texts = *answer->Texts;
            if (row.Texts.IsSuccess)
                row.ResOk = QStringLiteral("S");
            recorder_.Write(row);
        }
        if (answer->Errors) {
            row.ErrorSeveridad = answer->Errors->Code;
            recorder_.Write(row);
            recorder_.WriteErrorRows(row.Id, answer->Errors->Rows);
        }
    }
    recorder_.Commit();
    return ResultOf(row, outcome);
}

ExchangeResult ProviderExchange::Status(const QString& nroDoc, const QString& ldf) {
    const ProviderRequest request = BuildStatusRequest(access_, ldf);
    const CallOutcome outcome = CallProvider(request, CallSecrets::None);
    const ExchangeRow row = RecordCall(nroDoc, request, outcome);
    if (const auto changes = ReadAnswer(outcome, ReadStatusAnswer)) {
        for (const StageChange& change : *changes)
            recorder_.MoveHeader(nroDoc, change);
    }
    recorder_.Commit();
    return ResultOf(row, outcome);
}
