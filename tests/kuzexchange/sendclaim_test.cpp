#include "einvoice/kuzexchange/records.h"
#include "einvoice/kuzexchange/secrets.h"
#include "einvoice/kuzexchange/sendclaim.h"

#include <gtest/gtest.h>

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
