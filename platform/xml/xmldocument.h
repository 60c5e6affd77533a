#pragma once

#include "platform/xml/xmlnode.h"

#include <QByteArray>
#include <QString>

class QXmlStreamReader;

// An XML document as an ordered tree (xmlnode.h), read with QXmlStreamReader and written
// with QXmlStreamWriter. Unlike QDomDocument it keeps attributes in their order, so saving
// a file that a user edits by hand changes only what the program changed.
//
// Reading takes any encoding the declaration or a byte-order mark names; blank text between
// the elements of an element is layout and is dropped, a leaf element keeps its text as it
// is. Writing is always UTF-8 with the declaration, two blanks of indentation per level, LF
// line ends and a final newline; an element holding text is written exactly, unindented, so
// that whatever it holds reads back equal.
// Guards for a text from an untrusted source; all off by default.
struct TXmlReadOptions {
    // Refuse a DOCTYPE (and so any entity declaration) and any entity reference the
    // reader cannot resolve, naming the line and column.
    bool RefuseDoctype = false;
    // Refuse a text of more characters (bytes for LoadFromBytes); 0 means no limit.
    qsizetype MaxSize = 0;
};

// The position of the first character XML 1.0 cannot carry (a control character other than
// tab, line feed and carriage return, half a surrogate pair, U+FFFE, U+FFFF); -1 when none.
qsizetype FindNonXmlChar(const QString& text);
// Raises "El texto tiene el carácter U+XXXX, que no se puede guardar." for a text holding such
// a character: a program takes such a text only where it stores it some other way.
void CheckXmlText(const QString& text);

class TXmlDocument {
public:
    TXmlDocument();
    TXmlDocument(const TXmlDocument&) = delete;
    TXmlDocument& operator=(const TXmlDocument&) = delete;

    // Replace the content. A malformed text raises an Exception naming the source, the line
    // and the column; the document is then empty.
    void LoadFromFile(const QString& fileName, const TXmlReadOptions& options = {});
    void LoadFromBytes(const QByteArray& bytes, const QString& sourceName,
                       const TXmlReadOptions& options = {});
    // A text already decoded: any encoding its declaration names is ignored.
    void LoadFromText(const QString& text, const QString& sourceName,
                      const TXmlReadOptions& options = {});

    // Raises naming the element when a name, a value or a text holds a character XML cannot
    // carry (FindNonXmlChar): written, the file would not read back. A carriage return in a
    // text is written as a character reference so that it reads back as itself.
    QByteArray ToBytes() const;
    // Through SaveFileWhole: the previous file stays whole when the save fails.
    void SaveToFile(const QString& fileName) const;

    // The top-level nodes: comments, processing instructions and the document element.
    TXmlNode& Node() { return node_; }
    const TXmlNode& Node() const { return node_; }
    // The root element, or none.
    TXmlNode* DocumentElement() const;
    // A new empty root element, in place of an existing one.
    TXmlNode* CreateDocumentElement(const QString& name);

private:
    void Load(QXmlStreamReader& reader, qsizetype size, const QString& sourceName,
              const TXmlReadOptions& options);

    TXmlNode node_;
};
