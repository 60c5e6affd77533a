/*
 * Keeps properties of the parent object and a list of named values as attributes of one element in
 * an XML file. Restore reads the element and hands its values to the properties and the stored
 * values. Save gathers them again, with the overrides set during OnSavingProperties, and writes
 * them through WriteElement. The Read and Write methods go straight to the file and leave the
 * stored values alone. Nothing is read or written unless the storage is active and has both a file
 * name and a node path.
 */
#include "platform/propstorage/TXMLPropStorage.h"

#include "base/exception.h"
#include "platform/xml/xmldocument.h"

#include <QFileInfo>
#include <QMetaEnum>
#include <QMetaProperty>

namespace {

const QString kRootName = QStringLiteral("CONFIG");

// A file of zero bytes holds no document yet.
bool HasContent(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.isFile() && info.size() > 0;
}

// Names are compared exactly, case included, and -1 means the name is absent.
int IndexOfName(const QList<QPair<QString, QString>>& values, const QString& name) {
    for (int i = 0; i < values.size(); ++i)
        if (values.at(i).first == name)
            return i;
    return -1;
}

// Replacing in place keeps each name once in the list, so the last value set for a name is the one
// written.
void SetValue(QList<QPair<QString, QString>>& values, const QString& name, const QString& value) {
    const int i = IndexOfName(values, name);
    if (i < 0)
        values.append({name, value});
    else
        values[i].second = value;
}

// Only the given values are compared; other attributes of the element do not matter. A missing
// attribute counts as different even when the value to store is empty.
bool Holds(const TXmlNode& element, const QList<QPair<QString, QString>>& values) {
    for (const auto& [name, value] : values)
        if (!element.HasAttribute(name) || element.AttributeValue(name) != value)
            return false;
    return true;
}

} // namespace

// The whole path becomes one element name, not a chain of nested ones: "Forms/Main" gives
// "Forms_Main" and "2nd.Grid" gives "_2nd.Grid". Paths that differ only in replaced characters,
// such as "a/b" and "a b", share one element.
QString XmlNodeName(const QString& path) {
    QString name = path;
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.')
            c = u'_';
    // A name may not begin with a digit, "-" or ".".
    if (!name.isEmpty() && !name.at(0).isLetter() && name.at(0) != u'_')
        name.prepend(u'_');
    return name;
}

// The owner is also the object whose properties are saved and restored, as both go through
// parent().
TXMLPropStorage::TXMLPropStorage(QObject* owner) : QObject(owner) {}

void TXMLPropStorage::AddStoredValue(const QString& name, const QString& defaultValue) {
    // Adding a name again puts its value back to the given default.
    SetValue(storedValues_, name, defaultValue);
}

QString TXMLPropStorage::StoredValue(const QString& name) const {
    const int i = IndexOfName(storedValues_, name);
    return i < 0 ? QString() : storedValues_.at(i).second;
}

void TXMLPropStorage::SetStoredValue(const QString& name, const QString& value) {
    const int i = IndexOfName(storedValues_, name);
    // A name must be declared with AddStoredValue before it is set, while StoredValue returns an
    // empty string for an unknown one.
    if (i < 0)
        throw Exception(QStringLiteral("Stored value \"%1\" not found").arg(name));
    storedValues_[i].second = value;
}

void TXMLPropStorage::OverrideProperty(const QString& name, const QString& value) {
    // An override lasts for one Save and has to be set from OnSavingProperties, since Save clears
    // the list just before that event.
    SetValue(overrides_, name, value);
}

bool TXMLPropStorage::Usable() const {
    return Active && !FileName.isEmpty() && !RootNodePath.isEmpty();
}

// The file is loaded anew on each call. A missing or empty file, root or element gives an empty
// list, which callers treat as nothing stored.
TXMLPropStorage::Values TXMLPropStorage::ReadElement() const {
    Values result;
    if (!HasContent(FileName))
        return result;
    TXmlDocument doc;
    doc.LoadFromFile(FileName);
    const TXmlNode* root = doc.DocumentElement();
    const TXmlNode* element = root ? root->FirstChildElement(XmlNodeName(RootNodePath)) : nullptr;
    if (element)
        for (const TXmlNode::Attribute& attribute : element->Attributes())
            result.append({attribute.Name, attribute.Value});
    return result;
}

void TXMLPropStorage::WriteElement(const Values& values) {
    // Read fresh: the options tree and other windows write the same file.
    TXmlDocument doc;
    if (HasContent(FileName))
        doc.LoadFromFile(FileName);
    TXmlNode* root = doc.DocumentElement();
    // The root is named only when it is created here; an existing root is used under whatever name
    // it has.
    if (!root)
        root = doc.CreateDocumentElement(kRootName);
    const QString node = XmlNodeName(RootNodePath);
    TXmlNode* element = root->FirstChildElement(node);
    // A window closed as it was opened writes nothing: the file is left as it is.
    if (element && Holds(*element, values))
        return;
    if (!element)
        element = root->AppendElement(node);
    // Only the given attributes are set, so others already on the element, and other elements
    // under the root, are kept.
    for (const auto& [name, value] : values)
        element->SetAttribute(name, value);
    doc.SaveToFile(FileName);
}

TXMLPropStorage::Values TXMLPropStorage::PropertyValues() const {
    Values result;
    const QObject* target = parent();
    if (!target)
        return result;
    for (const QString& name : StoredProperties) {
        const QMetaObject* meta = target->metaObject();
        // Names the parent has no property for are skipped, here and in ApplyProperty.
        const int index = meta->indexOfProperty(name.toLatin1().constData());
        if (index < 0)
            continue;
        const QMetaProperty prop = meta->property(index);
        const QVariant value = prop.read(target);
        // Enumerations are stored by key name, so a saved setting still fits if their numbers
        // change. Other values are stored as text, such as "120" for a width of 120.
        result.append({name, prop.isEnumType()
                                 ? QString::fromLatin1(prop.enumerator().valueToKey(value.toInt()))
                                 : value.toString()});
    }
    return result;
}

// Needs a parent, which Restore checks before calling.
void TXMLPropStorage::ApplyProperty(const QString& name, const QString& text) {
    QObject* target = parent();
    const QMetaObject* meta = target->metaObject();
    const int index = meta->indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        return;
    const QMetaProperty prop = meta->property(index);
    if (prop.isEnumType()) {
        bool ok = false;
        const int value = prop.enumerator().keyToValue(text.toLatin1().constData(), &ok);
        // keyToValue returns -1 for an unknown key, which could also be a real value, so ok
        // decides. An unknown key leaves the property as it is.
        if (ok)
            prop.write(target, value);
        return;
    }
    QVariant value(text);
    // A value that no longer fits the property (edited by hand) is left out.
    if (value.convert(prop.metaType()))
        prop.write(target, value);
}

void TXMLPropStorage::Restore() {
    if (!Usable())
        return;
    // One read serves both the properties and the stored values. Names the file lacks keep their
    // present value, and so stored values keep their defaults.
    const Values values = ReadElement();
    if (parent())
        for (const QString& name : StoredProperties) {
            const int i = IndexOfName(values, name);
            if (i >= 0)
                ApplyProperty(name, values.at(i).second);
        }
    for (auto& [name, value] : storedValues_) {
        const int i = IndexOfName(values, name);
        if (i >= 0)
            value = values.at(i).second;
    }
    // The event comes last, so its handler sees the restored properties and stored values.
    if (OnRestoreProperties)
        OnRestoreProperties(this);
}

void TXMLPropStorage::Save() {
    if (!Usable())
        return;
    overrides_.clear();
    if (OnSavingProperties)
        OnSavingProperties(this);
    // The properties are read after the event, so changes its handler makes to them are saved too.
    Values values = PropertyValues();
    // Later sources win for the same name: an override of 280 replaces a Width property of 300,
    // and a stored value called Width would replace both.
    for (const auto& [name, value] : overrides_)
        SetValue(values, name, value);
    overrides_.clear();
    for (const auto& [name, value] : storedValues_)
        SetValue(values, name, value);
    WriteElement(values);
    // This runs even when WriteElement found the values unchanged and left the file alone.
    if (OnSaveProperties)
        OnSaveProperties(this);
}

QString TXMLPropStorage::ReadString(const QString& ident, const QString& defaultValue) const {
    if (!Usable())
        return defaultValue;
    const Values values = ReadElement();
    const int i = IndexOfName(values, ident);
    // The default stands in only for an absent attribute; one that is present but empty is
    // returned as an empty string.
    return i < 0 ? defaultValue : values.at(i).second;
}

int TXMLPropStorage::ReadInteger(const QString& ident, int defaultValue) const {
    bool ok = false;
    // The empty default does not parse as a number, so a missing attribute and a text such as
    // "12a" both end in defaultValue.
    const int value = ReadString(ident, QString()).toInt(&ok);
    return ok ? value : defaultValue;
}

void TXMLPropStorage::WriteString(const QString& ident, const QString& value) {
    // Each call loads the file again and may save it, so several values are better passed together
    // to WriteValues.
    WriteValues({{ident, value}});
}

void TXMLPropStorage::WriteValues(const Values& values) {
    // An empty list stops here, because WriteElement would otherwise add an element without
    // attributes and save the file.
    if (Usable() && !values.isEmpty())
        WriteElement(values);
}

void TXMLPropStorage::WriteInteger(const QString& ident, int value) {
    WriteString(ident, QString::number(value));
}
