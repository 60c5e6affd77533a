#pragma once

#include "base/properties.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

// The element name a RootNodePath is stored under: every character other than a letter, a
// digit, "_", "-" or "." becomes "_", and a name that would begin with anything but a letter
// or "_" gets a leading "_", so any window's path gives a well-formed file.
QString XmlNodeName(const QString& path);

// Keeps properties of its owner (a window) and named values in an XML file: one element
// named after RootNodePath (XmlNodeName) directly under the file's root element, one attribute per
// value.
//
// Every read and every write opens the file afresh, and a write changes only that element
// before saving the whole document, so other writers of the same file (the options tree,
// other windows) never lose what they wrote. A write of values the element holds already
// leaves the file alone.
class TXMLPropStorage : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName MEMBER FileName)
    Q_PROPERTY(QString RootNodePath MEMBER RootNodePath)
    Q_PROPERTY(bool Active MEMBER Active)
    Q_PROPERTY(
        TNotifyEvent OnRestoreProperties READ onRestoreProperties WRITE setOnRestoreProperties)
    Q_PROPERTY(TNotifyEvent OnSavingProperties READ onSavingProperties WRITE setOnSavingProperties)
    Q_PROPERTY(TNotifyEvent OnSaveProperties READ onSaveProperties WRITE setOnSaveProperties)

public:
    // The owner is the object whose properties are stored.
    explicit TXMLPropStorage(QObject* owner = nullptr);

    QString FileName;
    QString RootNodePath;
    bool Active = true;
    // The owner's properties stored, by name ("WindowState;Top;Width;Height;Left").
    QStringList StoredProperties;
    TNotifyEvent OnRestoreProperties;
    TNotifyEvent OnSavingProperties; // before the element is written
    TNotifyEvent OnSaveProperties;   // after it is written

    // Named values kept beside the properties; only the names declared are read and written.
    void AddStoredValue(const QString& name, const QString& defaultValue = QString());
    QString StoredValue(const QString& name) const;
    // Raises for a name never declared.
    void SetStoredValue(const QString& name, const QString& value);

    // When active: reads the properties and stored values present in the file, then runs
    // OnRestoreProperties.
    void Restore();
    // When active: runs OnSavingProperties, writes the properties and stored values, then
    // runs OnSaveProperties.
    void Save();
    // For the save under way (a handler of OnSavingProperties): the text written for that
    // property instead of its current value.
    void OverrideProperty(const QString& name, const QString& value);

    // Single named values ("PanelCab.Height"), read and written at once. Reading gives the
    // default when inactive, when the file or the value is missing, or when it is no number.
    QString ReadString(const QString& ident, const QString& defaultValue) const;
    int ReadInteger(const QString& ident, int defaultValue) const;
    void WriteString(const QString& ident, const QString& value);
    void WriteInteger(const QString& ident, int value);
    // Several named values in one read-modify-write of the file.
    using Values = QList<QPair<QString, QString>>;
    void WriteValues(const Values& values);

private:
    TNotifyEvent onRestoreProperties() const { return OnRestoreProperties; }
    void setOnRestoreProperties(const TNotifyEvent& e) { OnRestoreProperties = e; }
    TNotifyEvent onSavingProperties() const { return OnSavingProperties; }
    void setOnSavingProperties(const TNotifyEvent& e) { OnSavingProperties = e; }
    TNotifyEvent onSaveProperties() const { return OnSaveProperties; }
    void setOnSaveProperties(const TNotifyEvent& e) { OnSaveProperties = e; }

    bool Usable() const;
    // The attributes of the element in the file; empty when there is none.
    Values ReadElement() const;
    void WriteElement(const Values& values);
    Values PropertyValues() const;
    void ApplyProperty(const QString& name, const QString& text);

    Values storedValues_;
    Values overrides_;
};
