#include "einvoice/kuzexchange/records.h"
#include "einvoice/kuzexchange/secrets.h"
#include "einvoice/kuzexchange/sendclaim.h"

#include <gtest/gtest.h>

// Mended: a readable 200 answer was taken for no answer (and the user asked before a resend)
// when the response headers held a line "Data:" or when masking made the stored answer
// unreadable. The answer is found by the stored text's structure and stays readable
// through the masking.
TEST(IssueOutcome, ReadableAnswersAreRefusalsWhateverTheirHeadersAndEchoes) {
    ProviderAccess access;
    access.Who = QStringLiteral("9001234567");
    const QString refused = QStringLiteral("{\"isSuccess\": false, \"who\": 9001234567}");
    const QString cut = QStringLiteral("{\"isSuccess\": fal");
    const QStringList dataHeader = {"HTTP/1.1 200 OK", "Data:", "Content-Type: x"};
    const struct {
        const char* name;
        QStringList headers;
        QString answer;
        IssueOutcome outcome;
    } cases[] = {
        {"plain", {"HTTP/1.1 200 OK"}, refused, IssueOutcome::Refused},
        {"a Data header", dataHeader, refused, IssueOutcome::Refused},
        {"cut answer", {"HTTP/1.1 200 OK"}, cut, IssueOutcome::Unknown},
        {"cut answer after a Data header", dataHeader, cut, IssueOutcome::Unknown},
        {"a label in a cut answer",
         {"HTTP/1.1 200 OK"},
         cut + "\r\nData:\r\n{}",
         IssueOutcome::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IssueExchange exchange;
        exchange.ResHttp = 200;
        exchange.ResOk = QStringLiteral("N");
        exchange.Received =
            ReceivedText(MaskAnswerSecrets(c.headers, access), MaskAnswerSecrets(c.answer, access));
        EXPECT_EQ(OutcomeOf(exchange), c.outcome) << exchange.Received.toStdString();
    }
}
