#include "einvoice/kuzexchange/providerexchange.h"

#include "einvoice/kuzexchange/records.h"
#include "einvoice/kuzexchange/secrets.h"

#include <utility>

namespace {

const QString kLoginError = QStringLiteral("(LeerORefrescarToken): ");

// The client's text as stored, marked when the request never left so a later send can tell
// from the row that the provider cannot hold the document. The mark is ours and goes on after
// masking: a secret that occurs in it must not hide it.
QString FailureText(const CallOutcome& outcome, const ProviderAccess& access) {
    const QString text = MaskAnswerSecrets(outcome.ErrorText, access);
    return outcome.ResultCode.isEmpty() && !outcome.RequestSent ? kNotSentNote + text : text;
}

QVariant NullWhenEmpty(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The answer as received, read by the reader; nothing for an empty one. One that does not
// read leaves the parser's error: only a successful call's answer must read (a failed call's
// page, a 5xx HTML page or a proxy's, is kept in the row and the operation ends with its own
// text).
template <class Reader>
auto ReadReceived(const QString& answer, Reader reader, std::optional<EJsonError>& unreadable)
    -> std::optional<decltype(reader(QString()))> {
    if (answer.isEmpty())
        return std::nullopt;
    try {
        return reader(answer);
    } catch (const EJsonError& e) {
        unreadable = e;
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
    return {row.Id, outcome.Ok, outcome.ResultCode, outcome.ErrorText, outcome.RequestSent, false};
}

} // namespace

ProviderExchange::ProviderExchange(TVexDB* db, ProviderAccess access)
    : recorder_(db), access_(std::move(access)), shown_(ShownAccess(access_)) {}

// Stored texts never hold the secrets the request carried or the answer echoed: the request
// is stored as shown, the answer masked so that a readable one stays readable.
ExchangeRow ProviderExchange::RowOf(const QString& nroDoc, const ProviderRequest& shown,
                                    const CallOutcome& outcome) const {
    ExchangeRow row;
    row.NroDoc = nroDoc;
    row.DatosEnviados = SentText(shown);
    row.DatosRecibidos = ReceivedText(MaskAnswerSecrets(outcome.ResponseHeaders, access_),
                                      MaskAnswerSecrets(outcome.Answer, access_));
    row.ResHttp = ResHttpOf(outcome.ResultCode);
    if (!outcome.Ok)
        row.Comentario = FailureText(outcome, access_);
    return row;
}

LoginAnswer ProviderExchange::LogIn(const QString& nroDoc) {
    const ProviderRequest request = BuildLoginRequest(access_);
    const ProviderRequest shown = BuildLoginRequest(shown_);
    const CallOutcome outcome = CallProvider(request, shown, access_);
    if (!outcome.Ok)
        RegistrarFallo(nroDoc, shown, outcome,
                       kLoginError + MaskAnswerSecrets(outcome.ErrorText, access_));
    if (outcome.Answer.trimmed().isEmpty())
        RegistrarFallo(nroDoc, shown, outcome,
                       kLoginError + QStringLiteral("No hay contestación desde el servicio web ") +
                           request.Url + QLatin1Char('.'));
    std::optional<LoginAnswer> answer;
    try {
        answer = ReadLoginAnswer(outcome.Answer);
    } catch (const EJsonError&) {
    }
    // The answer in the message is masked as it is stored: it is shown and traced.
    if (!answer)
        RegistrarFallo(nroDoc, shown, outcome,
                       kLoginError +
                           QStringLiteral("Error al encontrar las propiedades \"accessToken\" "
                                          "y/o \"renewalToken\": \r\n") +
                           MaskAnswerSecrets(outcome.Answer, access_));
    if (answer->AccessToken.isEmpty())
        RegistrarFallo(nroDoc, shown, outcome, kLoginError + QStringLiteral("accessToken vacío."));
    return *answer;
}

void ProviderExchange::RegistrarFallo(const QString& nroDoc, const ProviderRequest& shown,
                                      const CallOutcome& outcome, const QString& message) {
    ExchangeRow row = RowOf(nroDoc, shown, outcome);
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
ExchangeRow ProviderExchange::RecordCall(const QString& nroDoc, const ProviderRequest& shown,
                                         const CallOutcome& outcome) {
    ExchangeRow row = RowOf(nroDoc, shown, outcome);
    row.Id = recorder_.NewId();
    recorder_.Write(row);
    recorder_.CommitRetaining();
    return row;
}

ExchangeResult ProviderExchange::Issue(const QString& nroDoc, const QString& documentType,
                                       const std::optional<QString>& keyControl,
                                       const QByteArray& xml, const QString& note) {
    const ProviderRequest request = BuildIssueRequest(access_, documentType, keyControl, xml);
    const ProviderRequest shown = BuildIssueRequest(shown_, documentType, keyControl, xml);
    ExchangeRow row = RowOf(nroDoc, shown, CallOutcome());
    row.DatosRecibidos.clear();
    row.ResHttp.reset();
    row.Comentario = NullWhenEmpty(note);
    recorder_.WriteNewCommitted(row);

    const CallOutcome outcome = CallProvider(request, shown, access_);
    const ExchangeRow answered = RowOf(nroDoc, shown, outcome);
    row.DatosRecibidos = answered.DatosRecibidos;
    row.ResHttp = answered.ResHttp;
    // A 200 answer is judged as received: the stored one is masked and may read otherwise, so
    // one that did not read says so for the next send.
    std::optional<EJsonError> unreadable;
    const auto answer = ReadReceived(outcome.Answer, ReadIssueAnswer, unreadable);
    QString comentario = JoinedLines(note, answered.Comentario.toString());
    if (unreadable && row.ResHttp == 200)
        comentario = JoinedLines(comentario, kUnreadableNote + unreadable->Message());
    row.Comentario = NullWhenEmpty(comentario);
    // What came back is on record, apart from the claim, before its texts are written: a
    // later write that fails (a trigger, a lost connection) leaves the row with the answer,
    // which reads as unknown until RES_OK says otherwise.
    recorder_.WriteCommitted(row);
    if (unreadable && outcome.Ok) {
        recorder_.Commit();
        throw *unreadable;
    }
    if (answer)
        CompleteIssueRow(row, *answer);
    recorder_.Commit();
    return ResultOf(row, outcome);
}

// The answer's texts, RES_OK and error lines, on the read-write transaction: RES_OK "S" marks
// the header sent, whose row the claim holds.
void ProviderExchange::CompleteIssueRow(ExchangeRow& row, const IssueAnswer& answer) {
    if (answer.Texts) {
        row.Texts = *answer.Texts;
        if (row.Texts.IsSuccess)
            row.ResOk = QStringLiteral("S");
        recorder_.Write(row);
    }
    if (answer.Errors) {
        row.ErrorSeveridad = answer.Errors->Code;
        recorder_.Write(row);
        recorder_.WriteErrorRows(row.Id, answer.Errors->Rows);
    }
}

ExchangeResult ProviderExchange::Status(const QString& nroDoc, const QString& ldf) {
    const ProviderRequest request = BuildStatusRequest(access_, ldf);
    const ProviderRequest shown = BuildStatusRequest(shown_, ldf);
    const CallOutcome outcome = CallProvider(request, shown, access_);
    const ExchangeRow row = RecordCall(nroDoc, shown, outcome);
    ExchangeResult result = ResultOf(row, outcome);
    std::optional<EJsonError> unreadable;
    if (const auto changes = ReadReceived(outcome.Answer, ReadStatusAnswer, unreadable)) {
        for (const StageChange& change : *changes) {
            recorder_.MoveHeader(nroDoc, change);
            result.ProviderHolds |= change.Estado != QVariant(QStringLiteral("RECHAZADO"));
        }
    }
    recorder_.Commit();
    if (unreadable && outcome.Ok)
        throw *unreadable;
    return result;
}
