#pragma once

#include "base/exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// The JSON parser's refusal of an answer.
class EJsonError : public Exception {
public:
    using Exception::Exception;
};

// The answer text as JSON; raises the parser's error.
QJsonDocument ParseAnswer(const QString& answer);
// A member as text: text as is, a number as written, true/false, null or absent as '', an
// object or array as compact JSON.
QString MemberText(const QJsonObject& object, const QString& name);
// A text for a column: the text as HeldText gives it, NULL when that is empty.
QVariant ColumnText(const QString& text, qsizetype maxLength = 0);
// The text as the exchange columns (WIN1252) hold it: any other character as a \u escape (a
// character beyond 16 bits as two). At most maxLength characters (0 = whole), cut where a
// character ends, never within or between the escapes of one character.
QString HeldText(const QString& text, qsizetype maxLength = 0);

struct LoginAnswer {
    QString AccessToken;
    QString RenewalToken;
};
// Raises when the answer is not a JSON object.
LoginAnswer ReadLoginAnswer(const QString& answer);

// One KUZ_RESULTADO_ERRORES row.
struct ErrorRow {
    int Numero = -1; // -1 when errorCode is not a number
    QVariant Severidad;
    QVariant Descripcion;
};
// "maximumSeverityCode" and, only with it, the rows of "eventItems".
struct Severity {
    QVariant Code;
    std::vector<ErrorRow> Rows;
};
// Nothing when the object has no "maximumSeverityCode".
std::optional<Severity> ReadSeverity(const QJsonObject& answer);

// The columns an issue answer fills; NULL for empty texts, cut to their column's length.
struct IssueTexts {
    bool IsSuccess = false;
    QVariant RequestId, Uuid, Ldf, Url, UrlPdf, UrlXml, PdfFileName, XmlFileName;
};
struct IssueAnswer {
    std::optional<IssueTexts> Texts; // only when the answer has "isSuccess"
    std::optional<Severity> Errors;
    // "isSuccess" is the Boolean false: the provider says it did not take the document. Any
    // other value, or none, says nothing either way.
    bool Refused = false;
};
// Raises when the answer is not a JSON object.
IssueAnswer ReadIssueAnswer(const QString& answer);

// The header values of one ACCEPTANCE element; Estado is NULL for a stage not in the table.
struct StageChange {
    QVariant Estado;
    QString Aceptado;
};
// The ACCEPTANCE elements of a JSON array, in order; anything but an array gives none.
// Raises when the answer is not JSON.
std::vector<StageChange> ReadStatusAnswer(const QString& answer);
// Whether a change may be written over a header in state estadoActual: a stage we do not
// know never undoes a final acceptance or rejection.
bool ChangesHeader(const StageChange& change, const QString& estadoActual);
