#pragma once

#include <QString>

#include <memory>
#include <vector>

enum class TXmlNodeType { Document, Element, Text, CData, Comment, ProcessingInstruction };

// One node of an ordered XML tree. Children and attributes keep the order in which they
// were read or added, so a file written back changes only where the program changed it.
// An element has a name, attributes and children; text, CDATA and comment nodes have a
// value; a processing instruction has its target as name and its data as value.
// A node owns its children.
class TXmlNode {
public:
    struct Attribute {
        QString Name;
        QString Value;
    };

    TXmlNode(TXmlNodeType type, const QString& name, const QString& value = QString());
    TXmlNode(const TXmlNode&) = delete;
    TXmlNode& operator=(const TXmlNode&) = delete;

    TXmlNodeType Type() const { return type_; }
    bool IsElement() const { return type_ == TXmlNodeType::Element; }
    const QString& Name() const { return name_; }
    const QString& Value() const { return value_; }
    void SetValue(const QString& value) { value_ = value; }
    TXmlNode* Parent() const { return parent_; }
    // The line of the source text where a read element starts; 0 for a node built in code.
    int Line() const { return line_; }
    void SetLine(int line) { line_ = line; }

    // Attributes, matched by exact name.
    const std::vector<Attribute>& Attributes() const { return attributes_; }
    bool HasAttribute(const QString& name) const;
    QString AttributeValue(const QString& name) const; // empty when absent
    // Replaces the value in place, or adds the attribute at the end.
    void SetAttribute(const QString& name, const QString& value);
    bool RemoveAttribute(const QString& name);

    // Children.
    const std::vector<std::unique_ptr<TXmlNode>>& Children() const { return children_; }
    TXmlNode* FirstChildElement(const QString& name) const;
    bool HasChildElements() const;
    TXmlNode* AppendChild(std::unique_ptr<TXmlNode> child);
    TXmlNode* AppendElement(const QString& name);
    // Frees the child; false when it is not a child of this node.
    bool RemoveChild(TXmlNode* child);
    void RemoveChildren() { children_.clear(); }

    // The text of an element: its text and CDATA children joined. Setting it replaces every
    // child by one text node (none for an empty text).
    QString Text() const;
    void SetText(const QString& text);

private:
    std::vector<Attribute>::iterator FindAttribute(const QString& name);

    TXmlNodeType type_;
    QString name_;
    QString value_;
    TXmlNode* parent_ = nullptr;
    int line_ = 0;
    std::vector<Attribute> attributes_;
    std::vector<std::unique_ptr<TXmlNode>> children_;
};
