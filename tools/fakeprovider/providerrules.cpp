/*
 * Holds the format rules of the imitated service, free of sockets and shared state: reading the
 * login body, decoding the LDF in a status path, finding the document number in the XML and
 * building the error body. The readers are strict and return nothing on malformed input, which the
 * caller turns into a refusal.
 */
#include "tools/fakeprovider/providerrules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

// Reads a quoted value from position at (just after its opening quote) up to its closing
// quote, which is left behind.
std::optional<QString> ReadQuoted(const QString& text, qsizetype& at) {
    QString value;
    while (at < text.size() && text[at] != u'\'') {
        if (text[at] != u'\\') {
            value += text[at++];
            continue;
        }
        if (++at >= text.size())
            return std::nullopt;
        if (text[at] == u'u') {
            bool hex = false;
            const ushort code = text.mid(at + 1, 4).toUShort(&hex, 16);
            if (!hex || at + 5 > text.size())
                return std::nullopt;
            value += QChar(code);
            at += 5;
        } else {
            value += text[at++];
        }
    }
    if (at >= text.size())
        return std::nullopt;
    return value;
}

bool Expect(const QString& text, qsizetype& at, const QString& literal) {
    if (text.mid(at, literal.size()) != literal)
        return false;
    at += literal.size();
    return true;
}

// Lower-case digits are refused, so %2F decodes and %2f does not.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// Spacing and order are fixed, as in { u: 'ann', p: 'x', t: 'shop' }. ReadQuoted leaves the
// closing quote, so each following literal begins with it. Anything after the brace, even a line
// end, is refused.
std::optional<LoginValues> ParseLoginBody(const QByteArray& body) {
    const QString text = QString::fromUtf8(body);
    const QString openings[] = {QStringLiteral("{ u: '"), QStringLiteral("', p: '"),
                                QStringLiteral("', t: '")};
    QString values[3];
    qsizetype at = 0;
    for (int i = 0; i < 3; ++i) {
        if (!Expect(text, at, openings[i]))
            return std::nullopt;
        const auto value = ReadQuoted(text, at);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    if (!Expect(text, at, QStringLiteral("' }")) || at != text.size())
        return std::nullopt;
    return LoginValues{values[0], values[1], values[2]};
}

// "LDF+A1%2F1" becomes "LDF A1/1". Bytes are gathered first and converted at the end, because one
// UTF-8 character can span several escapes, as %C3%B1 does.
std::optional<QString> DecodeLdf(const QByteArray& segment) {
    QByteArray bytes;
    for (qsizetype i = 0; i < segment.size(); ++i) {
        if (segment[i] == '+') {
            bytes += ' ';
        } else if (segment[i] == '%') {
            if (i + 2 >= segment.size())
                return std::nullopt;
            const int high = HexDigit(segment[i + 1]);
            const int low = HexDigit(segment[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes += char(high * 16 + low);
            i += 2;
        } else {
            bytes += segment[i];
        }
    }
    return QString::fromUtf8(bytes);
}

std::optional<QString> NumeroOfXml(const QByteArray& xml) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Storing the result as a QString runs the decoding; hasError has nothing to report before
    // that.
    const QString text = utf8.decode(xml);
    if (utf8.hasError())
        return std::nullopt;
    QXmlStreamReader reader(text);
    std::optional<QString> numero;
    // Reads on after the first Numero, so that a fault later in the XML still refuses the
    // document. Child elements inside Numero raise a reader error too.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && !numero &&
            reader.name() == QStringLiteral("Numero"))
            numero = reader.readElementText();
    }
    if (reader.hasError())
        return std::nullopt;
    return numero;
}

// Members passed in are kept, except that the two names set here are replaced. The second item has
// a numeric errorCode and no shortDescription, so clients meet both shapes.
QByteArray ErrorItemsJson(const QString& description, QJsonObject members) {
    members.insert(QStringLiteral("maximumSeverityCode"), QStringLiteral("Error"));
    members.insert(
        QStringLiteral("eventItems"),
        QJsonArray{QJsonObject{{QStringLiteral("errorCode"), QStringLiteral("FAK01")},
                               {QStringLiteral("severityCode"), QStringLiteral("Error")},
                               {QStringLiteral("shortDescription"), description}},
                   QJsonObject{{QStringLiteral("errorCode"), 99},
                               {QStringLiteral("severityCode"), QStringLiteral("Warning")}}});
    return QJsonDocument(members).toJson(QJsonDocument::Compact);
}
