/*
 * Checks how JSON answers from the provider become the values the program stores. The Read
 * functions take the raw answer text and give texts, error rows, tokens or stage changes;
 * ColumnText fits one text to its column, and ChangesHeader decides whether a stage change may
 * replace the state already held. The tests share no state and can run in any order.
 */
#include "einvoice/kuzexchange/answers.h"

#include <gtest/gtest.h>

namespace {

// A QVariant built from nothing is null, so it stands for a column without a value, as opposed to
// one holding an empty text.
QVariant Null() {
    return {};
}

TEST(KuzAnswers, IssueAnswerFillsItsColumns) {
    const IssueAnswer all = ReadIssueAnswer(QStringLiteral(R"({"isSuccess": true,
        "requestId": "0123456789012345678901234567890123456789", "UUID": "u", "LDF": "L1",
        "URL": "https://p/d", "UrlPdf": "https://p/d.pdf", "UrlXml": "", "pdfFileName": null,
        "xmlFileName": 12.5})"));
    ASSERT_TRUE(all.Texts);
    EXPECT_TRUE(all.Texts->IsSuccess);
    // The id is cut to 36 characters: the 40 digits sent lose their last four.
    EXPECT_EQ(all.Texts->RequestId, QStringLiteral("012345678901234567890123456789012345"));
    EXPECT_EQ(all.Texts->Uuid, QStringLiteral("u"));
    EXPECT_EQ(all.Texts->Ldf, QStringLiteral("L1"));
    EXPECT_EQ(all.Texts->Url, QStringLiteral("https://p/d"));
    EXPECT_EQ(all.Texts->UrlPdf, QStringLiteral("https://p/d.pdf"));
    // An empty text and a JSON null both end as a null column, while the number 12.5 is kept as
    // its text.
    EXPECT_EQ(all.Texts->UrlXml, Null());
    EXPECT_EQ(all.Texts->PdfFileName, Null());
    EXPECT_EQ(all.Texts->XmlFileName, QStringLiteral("12.5"));
    EXPECT_FALSE(all.Errors);

    // No "isSuccess": only the severity and its rows.
    const IssueAnswer rejected = ReadIssueAnswer(QStringLiteral(R"({"LDF": "L2",
        "maximumSeverityCode": "Error", "eventItems": [
            {"errorCode": "E12", "severityCode": "Error", "shortDescription": "mal"},
            {"errorCode": 7, "severityCode": true},
            {"errorCode": "  ", "severityCode": null, "shortDescription": ""}]})"));
    EXPECT_FALSE(rejected.Texts);
    ASSERT_TRUE(rejected.Errors);
    EXPECT_EQ(rejected.Errors->Code, QStringLiteral("Error"));
    ASSERT_EQ(rejected.Errors->Rows.size(), 3u);
    // Numero falls back to -1 when errorCode is not a number, as with "E12" and the blank text. A
    // null, missing or empty member gives a null column, and such gaps do not drop the row.
    const struct {
        int numero;
        QVariant severidad, descripcion;
    } rows[] = {{-1, QStringLiteral("Error"), QStringLiteral("mal")},
                {7, QStringLiteral("true"), Null()},
                {-1, Null(), Null()}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rejected.Errors->Rows[i].Numero, rows[i].numero) << i;
        EXPECT_EQ(rejected.Errors->Rows[i].Severidad, rows[i].severidad) << i;
        EXPECT_EQ(rejected.Errors->Rows[i].Descripcion, rows[i].descripcion) << i;
    }

    // Items without a severity are not read; a false success keeps its texts.
    const IssueAnswer noSeverity = ReadIssueAnswer(
        QStringLiteral(R"({"isSuccess": false, "eventItems": [{"errorCode": 1}]})"));
    ASSERT_TRUE(noSeverity.Texts);
    EXPECT_FALSE(noSeverity.Texts->IsSuccess);
    EXPECT_FALSE(noSeverity.Errors);
}

// Mended: an answer holding a character the WIN1252 columns cannot hold left no row. Such a
// character is stored as a \u escape, and a length limit never cuts an escape in two.
TEST(KuzAnswers, ColumnTextsEscapeWhatTheColumnsCannotHold) {
    // A MaxLength of 0 means no limit. Otherwise the limit counts the escaped text: ✓ takes six
    // characters, so "ab✓" needs 2 + 6 = 8, and at 7 the whole escape goes. The emoji becomes two
    // escapes, 12 characters, kept or dropped together: after 30 letters a limit of 36 has room
    // for one half only, so just the letters stay. When nothing is left the column is null.
    const struct {
        QString Text;
        qsizetype MaxLength;
        QVariant Column;
    } cases[] = {
        {QStringLiteral("✓ listo"), 0, QStringLiteral("\\u2713 listo")},
        {QStringLiteral("中文"), 0, QStringLiteral("\\u4e2d\\u6587")},
        {QStringLiteral("ñandú € \\u"), 0, QStringLiteral("ñandú € \\u")},
        {QStringLiteral("\U0001F600"), 0, QStringLiteral("\\ud83d\\ude00")},
        {QString(QChar(0xD800)), 0, QStringLiteral("\\ud800")},
        {QStringLiteral("ab✓"), 8, QStringLiteral("ab\\u2713")},
        {QStringLiteral("ab✓"), 7, QStringLiteral("ab")},
        {QStringLiteral("abc✓"), 2, QStringLiteral("ab")},
        // Mended: a cut between the two escapes of one character kept half of it.
        {QString(30, QLatin1Char('a')) + QStringLiteral("\U0001F600bbbb"), 36,
         QString(30, QLatin1Char('a'))},
        {QStringLiteral("a\U0001F600"), 13, QStringLiteral("a\\ud83d\\ude00")},
        {QStringLiteral("\U0001F600"), 11, Null()},
        {QString(), 5, Null()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(ColumnText(c.Text, c.MaxLength), c.Column);
    }
}

TEST(KuzAnswers, LoginAnswerReadsBothTokensAndRefusesWhatIsNotAnObject) {
    const LoginAnswer both =
        ReadLoginAnswer(QStringLiteral(R"({"accessToken": "a", "renewalToken": "r"})"));
    EXPECT_EQ(both.AccessToken, QStringLiteral("a"));
    EXPECT_EQ(both.RenewalToken, QStringLiteral("r"));
    const LoginAnswer none = ReadLoginAnswer(QStringLiteral(R"({"other": 1})"));
    EXPECT_EQ(none.AccessToken, QString());
    EXPECT_EQ(none.RenewalToken, QString());
    // No JSON at all, an array at the top and an object broken off halfway each throw; empty
    // tokens would look like an answer that merely lacks them.
    for (const QString& answer : {QStringLiteral("<html>500</html>"), QStringLiteral("[1]"),
                                  QStringLiteral(R"({"accessToken": )")})
        EXPECT_THROW(ReadLoginAnswer(answer), EJsonError) << answer.toStdString();
}

TEST(KuzAnswers, StatusAnswerMapsEachAcceptanceElementInOrder) {
    // The stage goes in as raw JSON, so callers write the quotes themselves; that lets one case
    // pass a bare null.
    const auto element = [](const char* stage) {
        return QStringLiteral(R"({"name": "ACCEPTANCE", "currentStage": {"name": %1}})")
            .arg(QLatin1String(stage));
    };
    const auto array = [](const QStringList& elements) {
        return QStringLiteral("[") + elements.join(u',') + QStringLiteral("]");
    };
    // Only ACCEPTED gives "S". A stage name that is unknown or null still yields a change, with a
    // null Estado, whereas a currentStage with no name at all yields none.
    const struct {
        QString answer;
        std::vector<std::pair<QVariant, QString>> changes;
    } cases[] = {
        {array({element("\"ACKNOWLEDGED\"")}), {{QStringLiteral("RECONOCIDO"), "N"}}},
        {array({element("\"ACCEPTED\"")}), {{QStringLiteral("ACEPTADO"), "S"}}},
        {array({element("\"REJECTED\"")}), {{QStringLiteral("RECHAZADO"), "N"}}},
        {array({element("\"OTHER\"")}), {{Null(), "N"}}},
        {array({element("null")}), {{Null(), "N"}}},
        // Elements that do not fit are passed over; two matching ones come in order.
        {array({R"({"name": "DELIVERY", "currentStage": {"name": "ACCEPTED"}})",
                R"({"name": "ACCEPTANCE", "currentStage": "ACCEPTED"})",
                R"({"name": "ACCEPTANCE", "currentStage": {}})", "1", element("\"ACKNOWLEDGED\""),
                element("\"ACCEPTED\"")}),
         {{QStringLiteral("RECONOCIDO"), "N"}, {QStringLiteral("ACEPTADO"), "S"}}},
        {element("\"ACCEPTED\""), {}}, // an object, not an array
        {QStringLiteral("[]"), {}},
    };
    for (const auto& c : cases) {
        const std::vector<StageChange> read = ReadStatusAnswer(c.answer);
        ASSERT_EQ(read.size(), c.changes.size()) << c.answer.toStdString();
        for (size_t i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].Estado, c.changes[i].first) << c.answer.toStdString();
            EXPECT_EQ(read[i].Aceptado, c.changes[i].second) << c.answer.toStdString();
        }
    }
    // Unreadable text throws, unlike a readable object at the top, which gives an empty list.
    EXPECT_THROW(ReadStatusAnswer(QStringLiteral("[{")), EJsonError);
}

// An unknown stage used to overwrite a final state with NULL and ACEPTADO "N".
TEST(KuzAnswers, UnknownStageLeavesAFinalStateAlone) {
    // The second argument is the state held now. A null Estado is refused over ACEPTADO and
    // RECHAZADO but passes over RECONOCIDO or no state, while a known stage may replace even a
    // final one.
    const StageChange unknown{Null(), QStringLiteral("N")};
    const StageChange accepted{QStringLiteral("ACEPTADO"), QStringLiteral("S")};
    const StageChange rejected{QStringLiteral("RECHAZADO"), QStringLiteral("N")};
    EXPECT_FALSE(ChangesHeader(unknown, QStringLiteral("ACEPTADO")));
    EXPECT_FALSE(ChangesHeader(unknown, QStringLiteral("RECHAZADO")));
    EXPECT_TRUE(ChangesHeader(unknown, QStringLiteral("RECONOCIDO")));
    EXPECT_TRUE(ChangesHeader(unknown, QString()));
    EXPECT_TRUE(ChangesHeader(rejected, QStringLiteral("ACEPTADO")));
    EXPECT_TRUE(ChangesHeader(accepted, QStringLiteral("RECHAZADO")));
}

} // namespace
