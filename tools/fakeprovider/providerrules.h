#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// What the provider reads out of a request, strictly.

struct LoginValues {
    QString User;
    QString Password;
    QString Tenant;
};
// The login body of exactly the shape "{ u: '…', p: '…', t: '…' }"; inside the quotes "\" escapes
// the next character and \u with four hex digits gives that character.
std::optional<LoginValues> ParseLoginBody(const QByteArray& body);

// A path segment back to the LDF: "+" is a space, "%" and two hex digits a byte of UTF-8.
std::optional<QString> DecodeLdf(const QByteArray& segment);

// The text of the first Numero element of well-formed UTF-8 XML.
std::optional<QString> NumeroOfXml(const QByteArray& xml);

// An error answer with one item of a non-numeric code and one without a description, plus
// the given members.
QByteArray ErrorItemsJson(const QString& description, QJsonObject members = {});
