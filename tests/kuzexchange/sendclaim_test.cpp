#include "einvoice/kuzexchange/records.h"
#include "einvoice/kuzexchange/secrets.h"
#include "einvoice/kuzexchange/sendclaim.h"

#include <gtest/gtest.h>

#include <optional>

// Mended: a readable 200 answer was taken for no answer when masking made the stored answer
// unreadable; and an answer that did not read was taken for a refusal when its stored text
// could also be read another way (a "Data:" line of its own or of the headers) or was marked
// as not read when received (masking can make such a text read). Only an answer read as
// received, whose stored text reads one way, is a refusal.
TEST(IssueOutcome, OnlyAnAnswerThatReadsOneWayIsARefusal) {
    ProviderAccess access;
    access.Who = QStringLiteral("9001234567");
    const QString refused = QStringLiteral("{\"isSuccess\": false, \"who\": 9001234567}");
    const QString cut = QStringLiteral("{\"isSuccess\": fal");
    const QStringList plain = {"HTTP/1.1 200 OK"};
    const QStringList dataHeader = {"HTTP/1.1 200 OK", "Data:", "Content-Type: x"};
    const QString notRead = kUnreadableNote + QStringLiteral("unterminated object (offset 9)");
    const struct {
        const char* name;
        QStringList headers;
        QString answer;
        QString comentario;
        IssueOutcome outcome;
    } cases[] = {
        {"plain", plain, refused, {}, IssueOutcome::Refused},
        {"after the user's note", plain, refused, "Reenvío confirmado", IssueOutcome::Refused},
        {"cut answer", plain, cut, {}, IssueOutcome::Unknown},
        {"a Data header", dataHeader, refused, {}, IssueOutcome::Unknown},
        {"a Data line opening the answer", plain, "Data:\r\n" + refused, {}, IssueOutcome::Unknown},
        {"a label in a cut answer", plain, cut + "\r\nData:\r\n{}", {}, IssueOutcome::Unknown},
        {"not read as received", plain, refused, notRead, IssueOutcome::Unknown},
        {"not read, after the user's note", plain, refused, "Reenvío\r\n" + notRead,
         IssueOutcome::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IssueExchange exchange;
        exchange.ResHttp = 200;
        exchange.ResOk = QStringLiteral("N");
        exchange.Comentario = c.comentario;
        exchange.Received =
            ReceivedText(MaskAnswerSecrets(c.headers, access), MaskAnswerSecrets(c.answer, access));
        EXPECT_EQ(OutcomeOf(exchange), c.outcome) << exchange.Received.toStdString();
    }
}

// Mended: every status but 200 and 5xx read as a refusal, and a 200 whenever its answer read,
// so a redirect followed to no answer, a 202 or a 200 that did not say let the document go
// again at once though the provider may hold it. Only the provider's own no is a refusal: a
// 4xx, or a 200 whose "isSuccess" is the Boolean false.
TEST(IssueOutcome, OnlyTheProvidersOwnNoIsARefusal) {
    const QString notSent = kNotSentNote + QStringLiteral("Connection refused");
    const struct {
        std::optional<int> status;
        const char* resOk;
        QString answer;
        QString comentario;
        IssueOutcome outcome;
    } cases[] = {
        {200, "S", R"({"isSuccess": true})", {}, IssueOutcome::Delivered},
        {200, "N", R"({"isSuccess": false})", {}, IssueOutcome::Refused},
        {200,
         "N",
         R"({"isSuccess": false, "maximumSeverityCode": "Error"})",
         {},
         IssueOutcome::Refused},
        {200, "N", R"({"LDF": "SETP990000001", "UUID": "9f2c"})", {}, IssueOutcome::Unknown},
        {200, "N", R"({"status": "queued"})", {}, IssueOutcome::Unknown},
        {200,
         "N",
         R"({"maximumSeverityCode": "Error", "eventItems": []})",
         {},
         IssueOutcome::Unknown},
        {200, "N", R"({"isSuccess": "true"})", {}, IssueOutcome::Unknown},
        {200, "N", R"({"isSuccess": "false"})", {}, IssueOutcome::Unknown},
        {200, "N", R"({"isSuccess": null})", {}, IssueOutcome::Unknown},
        {200, "N", R"({"isSuccess": 0})", {}, IssueOutcome::Unknown},
        // A success whose texts were not written: the answer is on record, RES_OK is not.
        {200, "N", R"({"isSuccess": true, "LDF": "L1"})", {}, IssueOutcome::Unknown},
        {200, "N", R"([{"isSuccess": false}])", {}, IssueOutcome::Unknown},
        {200, "N", {}, {}, IssueOutcome::Unknown},
        {201, "N", R"({"isSuccess": false})", {}, IssueOutcome::Unknown},
        {202, "N", {}, {}, IssueOutcome::Unknown},
        {303, "N", {}, {}, IssueOutcome::Unknown},
        {307, "N", {}, "Error en InternetReadFile", IssueOutcome::Unknown},
        {400, "N", R"({"maximumSeverityCode": "Error"})", {}, IssueOutcome::Refused},
        {401, "N", {}, {}, IssueOutcome::Refused},
        {404, "N", "<html></html>", {}, IssueOutcome::Refused},
        {499, "N", {}, {}, IssueOutcome::Refused},
        {500, "N", R"({"isSuccess": false})", {}, IssueOutcome::Unknown},
        {503, "N", {}, {}, IssueOutcome::Unknown},
        {-1, "N", {}, "Timeout", IssueOutcome::Unknown},
        {-1, "N", {}, notSent, IssueOutcome::NotDelivered},
        {std::nullopt, "N", {}, {}, IssueOutcome::Unknown},
    };
    for (const auto& c : cases) {
        IssueExchange exchange;
        exchange.ResHttp = c.status;
        exchange.ResOk = QLatin1String(c.resOk);
        exchange.Comentario = c.comentario;
        const bool answered = c.status.value_or(-1) >= 0;
        exchange.Received = ReceivedText(
            answered ? QStringList{QStringLiteral("HTTP/1.1 %1 X").arg(*c.status)} : QStringList(),
            c.answer);
        EXPECT_EQ(OutcomeOf(exchange), c.outcome)
            << c.status.value_or(0) << " " << c.answer.toStdString();
    }
}
