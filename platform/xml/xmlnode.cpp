/*
 * Keeps the attributes and children of one node in two vectors, searched from the front so that
 * order is kept and the first match wins. AppendChild is the one way in for a child and sets its
 * parent link; AppendElement and SetText go through it. The children are held by unique_ptr, so
 * removing one frees its whole subtree. Lookups see direct children only, not deeper ones.
 */
#include "platform/xml/xmlnode.h"

#include <algorithm>

TXmlNode::TXmlNode(TXmlNodeType type, const QString& name, const QString& value)
    : type_(type), name_(name), value_(value) {}

std::vector<TXmlNode::Attribute>::iterator TXmlNode::FindAttribute(const QString& name) {
    return std::find_if(attributes_.begin(), attributes_.end(),
                        [&](const Attribute& a) { return a.Name == name; });
}

bool TXmlNode::HasAttribute(const QString& name) const {
    return std::any_of(attributes_.begin(), attributes_.end(),
                       [&](const Attribute& a) { return a.Name == name; });
}

// An absent attribute and one with an empty value look alike here; HasAttribute tells them apart.
QString TXmlNode::AttributeValue(const QString& name) const {
    for (const Attribute& a : attributes_)
        if (a.Name == name)
            return a.Value;
    return QString();
}

void TXmlNode::SetAttribute(const QString& name, const QString& value) {
    const auto it = FindAttribute(name);
    if (it != attributes_.end())
        it->Value = value;
    else
        attributes_.push_back({name, value});
}

bool TXmlNode::RemoveAttribute(const QString& name) {
    const auto it = FindAttribute(name);
    if (it == attributes_.end())
        return false;
    attributes_.erase(it);
    return true;
}

TXmlNode* TXmlNode::FirstChildElement(const QString& name) const {
    for (const auto& child : children_)
        if (child->IsElement() && child->name_ == name)
            return child.get();
    return nullptr;
}

bool TXmlNode::HasChildElements() const {
    return std::any_of(children_.begin(), children_.end(),
                       [](const auto& child) { return child->IsElement(); });
}

// The child must not be null. The pointer returned stays valid while more children are added,
// since the vector moves only the owning pointers, not the nodes.
TXmlNode* TXmlNode::AppendChild(std::unique_ptr<TXmlNode> child) {
    child->parent_ = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

TXmlNode* TXmlNode::AppendElement(const QString& name) {
    return AppendChild(std::make_unique<TXmlNode>(TXmlNodeType::Element, name));
}

// Finds the child by address, not by name or content.
bool TXmlNode::RemoveChild(TXmlNode* child) {
    const auto it = std::find_if(children_.begin(), children_.end(),
                                 [&](const auto& c) { return c.get() == child; });
    if (it == children_.end())
        return false;
    children_.erase(it);
    return true;
}

// Text inside child elements is left out: <a>x<b>y</b>z</a> gives "xz".
QString TXmlNode::Text() const {
    QString text;
    for (const auto& child : children_)
        if (child->type_ == TXmlNodeType::Text || child->type_ == TXmlNodeType::CData)
            text += child->value_;
    return text;
}

void TXmlNode::SetText(const QString& text) {
    RemoveChildren();
    if (!text.isEmpty())
        AppendChild(std::make_unique<TXmlNode>(TXmlNodeType::Text, QString(), text));
}
