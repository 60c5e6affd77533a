/*
 * Turns the JSON answers of an e-invoicing service into values ready for database columns. Login
 * and issue answers must be objects, while a status answer is read as an array of elements. Texts
 * meant for columns go from MemberText through ColumnText, which limits them to what WIN1252 and
 * the column length can hold and makes empty ones null. Malformed JSON raises EJsonError from
 * ParseAnswer, whereas absent members mostly become nulls or empty optionals. ChangesHeader then
 * compares a status change with the state already held.
 */
#include "einvoice/kuzexchange/answers.h"

#include "base/codepages.h"
#include "base/exception.h"

#include <QJsonArray>
#include <QJsonParseError>

#include <algorithm>

namespace {

// Whether the WIN1252 columns hold the character (a surrogate pair is one).
bool Win1252Holds(QStringView character) {
    if (character.size() == 1 && character[0].unicode() < 0x80)
        return true;
    // Half of a surrogate pair is no character, so it is refused before the encoder sees it.
    if (character.size() == 1 && character[0].isSurrogate())
        return false;
    // The encoder's exception is the test itself: an unmappable character raises, and that means
    // false.
    try {
        EncodeText(character.toString(), CP_WIN1252, Unmappable::Raise);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

QJsonObject ParseObject(const QString& answer) {
    const QJsonDocument document = ParseAnswer(answer);
    // Valid JSON of another shape, such as an array, parses without error and has to be refused
    // here.
    if (!document.isObject())
        throw EJsonError(QStringLiteral("JSON object expected"));
    return document.object();
}

// The lengths of the columns that hold an answer's texts.
constexpr qsizetype kRequestIdLength = 36;
constexpr qsizetype kNameLength = 128; // UUID, LDF and the file names
constexpr qsizetype kUrlLength = 1024;
constexpr qsizetype kSeverityLength = 60;
constexpr qsizetype kDescriptionLength = 4000;

ErrorRow ReadErrorRow(const QJsonObject& item) {
    bool numeric = false;
    // MemberText makes the number 12 and the string "12" alike, so both give 12. A missing code or
    // one like "E12" gives -1.
    const int numero = MemberText(item, QStringLiteral("errorCode")).toInt(&numeric);
    return {numeric ? numero : -1,
            ColumnText(MemberText(item, QStringLiteral("severityCode")), kSeverityLength),
            ColumnText(MemberText(item, QStringLiteral("shortDescription")), kDescriptionLength)};
}

IssueTexts ReadIssueTexts(const QJsonObject& answer) {
    const auto text = [&answer](const char* name, qsizetype maxLength) {
        return ColumnText(MemberText(answer, QLatin1String(name)), maxLength);
    };
    // The values follow the member order of IssueTexts and must be kept in step with it. toBool()
    // gives false for anything but a JSON boolean, so the string "true" does not count as success.
    return {answer.value(QStringLiteral("isSuccess")).toBool(),
            text("requestId", kRequestIdLength),
            text("UUID", kNameLength),
            text("LDF", kNameLength),
            text("URL", kUrlLength),
            text("UrlPdf", kUrlLength),
            text("UrlXml", kUrlLength),
            text("pdfFileName", kNameLength),
            text("xmlFileName", kNameLength)};
}

// Stage names are compared exactly, case included. Only ACCEPTED gives "S"; an unknown stage gives
// a null state with "N", which ChangesHeader treats differently from a known one.
StageChange MapStage(const QJsonValue& name) {
    const QString stage = name.toString();
    if (name.isString() && stage == QStringLiteral("ACKNOWLEDGED"))
        return {QStringLiteral("RECONOCIDO"), QStringLiteral("N")};
    if (name.isString() && stage == QStringLiteral("ACCEPTED"))
        return {QStringLiteral("ACEPTADO"), QStringLiteral("S")};
    if (name.isString() && stage == QStringLiteral("REJECTED"))
        return {QStringLiteral("RECHAZADO"), QStringLiteral("N")};
    return {QVariant(), QStringLiteral("N")};
}

// An element named ACCEPTANCE whose currentStage is named ACCEPTED gives ACEPTADO with "S". Other
// elements are skipped, as are those whose stage has no name member; a name that is present but
// unknown still counts as a change.
std::optional<StageChange> ReadAcceptance(const QJsonValue& element) {
    const QJsonObject object = element.toObject();
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue stage = object.value(QStringLiteral("currentStage"));
    if (!name.isString() || name.toString() != QStringLiteral("ACCEPTANCE") || !stage.isObject() ||
        !stage.toObject().contains(QStringLiteral("name")))
        return std::nullopt;
    return MapStage(stage.toObject().value(QStringLiteral("name")));
}

} // namespace

QJsonDocument ParseAnswer(const QString& answer) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8(), &error);
    // The offset counts bytes of the UTF-8 form, so it can lie beyond the character position in
    // the QString.
    if (error.error != QJsonParseError::NoError)
        throw EJsonError(error.errorString() + QStringLiteral(" (offset %1)").arg(error.offset));
    return document;
}

QString MemberText(const QJsonObject& object, const QString& name) {
    const QJsonValue value = object.value(name);
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // Null and missing members both end as empty text, which ColumnText turns into a null column.
    default:
        return {};
    }
}

QVariant ColumnText(const QString& text, qsizetype maxLength) {
    const QString held = HeldText(text, maxLength);
    return held.isEmpty() ? QVariant() : QVariant(held);
}

QString HeldText(const QString& text, qsizetype maxLength) {
    QString held;
    held.reserve(maxLength > 0 ? std::min(text.size(), maxLength) : text.size());
    for (qsizetype i = 0; i < text.size();) {
        // Both halves of a pair are taken together, so the cut below cannot separate them.
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QStringView character = QStringView(text).sliced(i, pair ? 2 : 1);
        i += character.size();
        QString form = character.toString();
        if (!Win1252Holds(character)) {
            form.clear();
            for (const QChar unit : character)
                form += QStringLiteral("\\u%1").arg(unit.unicode(), 4, 16, QLatin1Char('0'));
        }
        // Cut where a character ends: half of its escapes would read as another text.
        if (maxLength > 0 && held.size() + form.size() > maxLength)
            break;
        held += form;
    }
    return held;
}

LoginAnswer ReadLoginAnswer(const QString& answer) {
    const QJsonObject object = ParseObject(answer);
    return {MemberText(object, QStringLiteral("accessToken")),
            MemberText(object, QStringLiteral("renewalToken"))};
}

std::optional<Severity> ReadSeverity(const QJsonObject& answer) {
    // Without maximumSeverityCode there is no severity at all, even if eventItems is present. With
    // it, missing eventItems just leaves the rows empty.
    if (!answer.contains(QStringLiteral("maximumSeverityCode")))
        return std::nullopt;
    Severity severity{
        ColumnText(MemberText(answer, QStringLiteral("maximumSeverityCode")), kSeverityLength), {}};
    for (const QJsonValue& item : answer.value(QStringLiteral("eventItems")).toArray())
        severity.Rows.push_back(ReadErrorRow(item.toObject()));
    return severity;
}

IssueAnswer ReadIssueAnswer(const QString& answer) {
    const QJsonObject object = ParseObject(answer);
    IssueAnswer read;
    const QJsonValue success = object.value(QStringLiteral("isSuccess"));
    // Undefined means the member is absent. A JSON null is present, so the texts are still read,
    // with success as false.
    if (!success.isUndefined())
        read.Texts = ReadIssueTexts(object);
    // Only a literal false is a refusal; an absent or non-boolean isSuccess is not.
    read.Refused = success.isBool() && !success.toBool();
    read.Errors = ReadSeverity(object);
    return read;
}

std::vector<StageChange> ReadStatusAnswer(const QString& answer) {
    std::vector<StageChange> changes;
    // array() is empty for a document that is not an array, so such an answer gives no changes
    // instead of an error. The changes keep the order of the answer.
    for (const QJsonValue& element : ParseAnswer(answer).array()) {
        if (auto change = ReadAcceptance(element))
            changes.push_back(*change);
    }
    return changes;
}

bool ChangesHeader(const StageChange& change, const QString& estadoActual) {
    // A known state always changes the header, even over RECHAZADO. An unknown stage does so only
    // while the header is neither ACEPTADO nor RECHAZADO, so it cannot disturb either of those.
    return !change.Estado.isNull() || (estadoActual != QStringLiteral("ACEPTADO") &&
                                       estadoActual != QStringLiteral("RECHAZADO"));
}
