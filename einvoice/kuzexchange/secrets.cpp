/*
 * Replaces keys, passwords and tokens with masks, in the access data before a request is built
 * from it and in texts that come back. MaskAnswerSecrets first tries the text as JSON, where
 * MaskJson copies the structure and masks token by token; text that does not parse goes to
 * MaskPlain, which looks for known shapes and then for the literal secrets. MaskJson uses
 * MaskPlain too, on each decoded scalar, so a new masking rule placed there serves both paths.
 */
#include "einvoice/kuzexchange/secrets.h"

#include "base/vexinet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <optional>

namespace {

const QString kHidden = QStringLiteral("***");

// Shorter literals would hide ordinary words; what the program itself writes is hidden by
// its place whatever its length.
constexpr qsizetype kShortestLiteral = 4;

// The length test also keeps out an empty secret, which as a search text would match between all
// characters. The search is case-sensitive.
QString HideLiteral(QString text, const QString& secret, const QString& shown) {
    if (secret.size() < kShortestLiteral)
        return text;
    return text.replace(secret, shown);
}

QString MaskWhoLines(const QString& text) {
    static const QRegularExpression who(QStringLiteral("(x-Who:[ \\t]*)([^\\r\\n]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString masked;
    qsizetype last = 0;
    for (auto it = who.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The text up to the value is copied unchanged, so the header name keeps its spelling and
        // spacing; the value then gives way to its mask.
        masked += text.mid(last, match.capturedStart(2) - last);
        const QString value = match.captured(2).trimmed();
        masked += value.startsWith(kHidden) ? value : MaskedKey(value);
        last = match.capturedEnd(2);
    }
    return masked + text.mid(last);
}

// A text that is not JSON: the shapes a secret takes in it first, then the echoed literals
// (replacing a literal first could break a shape and leave its value).
QString MaskPlain(const QString& text, const ProviderAccess& access) {
    // The value pattern steps over escaped characters, so a \" inside the token does not end the
    // match and leave the rest showing. It covers quoted values; other types are handled in
    // MaskJson.
    static const QRegularExpression tokenMember(
        QStringLiteral("(\"(?:accessToken|renewalToken)\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\""));
    QString masked = MaskWhoLines(MaskHeaderSecrets(text));
    masked.replace(tokenMember, QStringLiteral("\\1\"***\""));
    masked = HideLiteral(masked, access.Who, MaskedKey(access.Who));
    for (const QString* secret : {&access.Password, &access.Token, &access.Renewal})
        masked = HideLiteral(masked, *secret, kHidden);
    return masked;
}

// ---- A JSON answer, walked token by token so that it stays JSON ----

bool IsJsonSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

qsizetype SkipSpace(const QString& json, qsizetype at) {
    while (at < json.size() && IsJsonSpace(json[at]))
        ++at;
    return at;
}

// The index after the string that opens at the quote.
qsizetype StringEnd(const QString& json, qsizetype quote) {
    qsizetype at = quote + 1;
    // A backslash takes the next character with it, so an escaped quote does not close the string.
    // That step can pass the end of a cut text, hence the cap on the result.
    while (at < json.size() && json[at] != u'"')
        at += json[at] == u'\\' ? 2 : 1;
    return std::min(at + 1, json.size());
}

// The index after the value that starts here.
qsizetype ValueEnd(const QString& json, qsizetype start) {
    if (start >= json.size())
        return start;
    if (json[start] == u'"')
        return StringEnd(json, start);
    qsizetype at = start;
    // A number or word runs to the next space, comma or closing bracket, which stays for the
    // caller to copy.
    if (json[start] != u'{' && json[start] != u'[') {
        while (at < json.size() && !IsJsonSpace(json[at]) &&
               !QStringView(u",]}").contains(json[at]))
            ++at;
        return at;
    }
    int depth = 0;
    while (at < json.size()) {
        const QChar c = json[at];
        // Strings are skipped whole, so a bracket inside one does not change the depth: in
        // {"a":"}"} the value ends at the second brace, not the first.
        if (c == u'"') {
            at = StringEnd(json, at);
            continue;
        }
        ++at;
        if (c == u'{' || c == u'[')
            ++depth;
        else if ((c == u'}' || c == u']') && --depth == 0)
            break;
    }
    return at;
}

// A string token's text, and a text as a string token.
QString StringValue(const QString& token) {
    // The token is wrapped in an array so that the JSON parser decodes its escapes; StringToken
    // does the reverse and cuts the two brackets off again.
    return QJsonDocument::fromJson(QByteArray("[") + token.toUtf8() + ']').array().at(0).toString();
}

QString StringToken(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

bool IsTokenMember(const QString& name) {
    return name == QLatin1String("accessToken") || name == QLatin1String("renewalToken");
}

// A scalar token with the echoed secrets hidden; a number that held one becomes a text.
QString MaskedScalar(const QString& token, const ProviderAccess& access) {
    const bool isString = token.startsWith(u'"');
    const QString value = isString ? StringValue(token) : token;
    const QString masked = MaskPlain(value, access);
    // An untouched token is returned as received, keeping its escapes and number format. With the
    // password "1234", the number 991234 becomes the text "99***", since a bare 99*** would not be
    // JSON.
    return masked == value ? token : StringToken(masked);
}

std::optional<QString> MaskJson(const QString& text, const ProviderAccess& access) {
    QJsonParseError error;
    // Parsing serves as a check; the walk below works on the original text to keep its spacing and
    // member order, and relies on it being well formed.
    QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    QString masked;
    for (qsizetype at = 0; at < text.size();) {
        const QChar c = text[at];
        // Brackets, commas, colons, spaces and the words true, false and null are copied one
        // character at a time.
        if (c != u'"' && c != u'-' && !c.isDigit()) {
            masked += c;
            ++at;
            continue;
        }
        const qsizetype end = ValueEnd(text, at);
        const QString token = text.mid(at, end - at);
        const qsizetype colon = SkipSpace(text, end);
        if (c == u'"' && colon < text.size() && text[colon] == u':' &&
            IsTokenMember(StringValue(token))) {
            const qsizetype value = SkipSpace(text, colon + 1);
            masked += text.mid(at, value - at) + QStringLiteral("\"***\"");
            // Skips the whole value, nested objects and arrays included: {"accessToken": [1, 2],
            // "n": 1} becomes {"accessToken": "***", "n": 1}.
            at = ValueEnd(text, value);
            continue;
        }
        masked += MaskedScalar(token, access);
        at = end;
    }
    return masked;
}

} // namespace

QString MaskedKey(const QString& key) {
    // A key of four characters would be shown whole by its last four, so it gets the bare mask;
    // "12345678" becomes "***5678".
    return key.size() <= 4 ? kHidden : kHidden + key.right(4);
}

ProviderAccess ShownAccess(const ProviderAccess& access) {
    ProviderAccess shown = access;
    shown.Who = MaskedKey(access.Who);
    shown.Password = kHidden;
    shown.Token = kHidden;
    shown.Renewal = kHidden;
    return shown;
}

QString MaskAnswerSecrets(const QString& text, const ProviderAccess& access) {
    if (std::optional<QString> json = MaskJson(text, access))
        return *json;
    return MaskPlain(text, access);
}

QStringList MaskAnswerSecrets(const QStringList& lines, const ProviderAccess& access) {
    QStringList masked;
    // Header lines go straight to the plain rules, one by one, so the list keeps its length and
    // order.
    for (const QString& line : lines)
        masked << MaskPlain(line, access);
    return masked;
}
