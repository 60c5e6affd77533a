#pragma once

#include "base/exception.h"
#include "platform/reports/design.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class TXmlDocument;
class TXmlNode;
struct TXmlReadOptions;

// A report file refused by its reader; the message names what was found.
class EReportFileError : public Exception {
public:
    explicit EReportFileError(const QString& message, bool laterVersion = false)
        : Exception(message), laterVersion_(laterVersion) {}
    // The file was written by a later version of the program.
    bool LaterVersion() const { return laterVersion_; }

private:
    bool laterVersion_;
};

// What the reader of one kind of report file (designs, prepared reports) says and raises.
struct TReportFileKind {
    QString Noun;    // "diseño del informe": "El diseño del informe está vacío."
    QString Root;    // the root element's name
    QString NotOurs; // the message for another root, with %1 for its name
    int Version;     // the latest version read
    qsizetype MaxSize;
    // Raises the kind's own exception.
    void (*Raise)(const QString& message, bool laterVersion);
};

// Raises the kind's exception with the message.
[[noreturn]] void RefuseReportFile(const TReportFileKind& kind, const QString& message,
                                   bool laterVersion = false);

QString Quoted(const QString& s);

template <class E> using TWordTable = std::initializer_list<std::pair<E, const char*>>;

template <class E> QString WordOf(const TWordTable<E>& table, E value) {
    for (const auto& [v, word] : table)
        if (v == value)
            return QString::fromLatin1(word);
    return QString();
}

// The words of the band kinds.
extern const TWordTable<TBandKind> kBandKinds;

QString ColorText(const QColor& color);
QString SidesText(int sides);
QString PngBase64(const QImage& image);

// Reads the attributes of one element, refusing what it does not know.
class TReportElementReader {
public:
    TReportElementReader(const TXmlNode& node, const TReportFileKind& kind)
        : node_(node), kind_(kind) {}

    // Every attribute must be one of these.
    void Allow(const std::vector<const char*>& names) const;
    QString Text(const char* name) const;
    int Int(const char* name, int current, qint64 low, qint64 high) const;
    template <class E> E Word(const char* name, E current, const TWordTable<E>& table) const {
        if (!HasAttribute(name))
            return current;
        for (const auto& [value, word] : table)
            if (Text(name) == QLatin1String(word))
                return value;
        UnknownValue(name);
    }
    QColor Color(const char* name, const QColor& current) const;
    int Sides(const char* name, int current) const;
    [[noreturn]] void UnknownValue(const char* name) const;
    [[noreturn]] void UnknownChild(const TXmlNode& child) const;
    [[noreturn]] void Refuse(const QString& message) const { RefuseReportFile(kind_, message); }
    QString Line() const;

private:
    bool HasAttribute(const char* name) const;

    const TXmlNode& node_;
    const TReportFileKind& kind_;
};

// Comments and processing instructions carry nothing of a report.
bool IsContent(const TXmlNode& node);
// The text of an element that holds no elements and no attributes.
QString LeafText(const TXmlNode& node, const TReportFileKind& kind);
// A PNG picture in base64.
QImage ReadPngImage(const TXmlNode& node, const TReportFileKind& kind);

// Loads the document through load (with the guards for an untrusted text) and gives its
// root: refused when empty, malformed, of another root or of a version not read.
const TXmlNode&
ParseReportRoot(TXmlDocument& doc, const TReportFileKind& kind, bool empty,
                const std::function<void(TXmlDocument&, const TXmlReadOptions&)>& load);
