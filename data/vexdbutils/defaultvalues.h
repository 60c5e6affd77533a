#pragma once

#include "base/collection.h"

#include <QString>
#include <QVariant>

// Field name and value pairs that a framework table writes into every record it inserts.

class TIBFBDefaultValue : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(QVariant FieldValue READ FieldValue WRITE SetFieldValue)

public:
    Q_INVOKABLE explicit TIBFBDefaultValue(TCollection* collection);

    QString FieldName() const { return fieldName_; }
    // The same name again is no change.
    void SetFieldName(const QString& value);
    QVariant FieldValue() const { return fieldValue_; }
    void SetFieldValue(const QVariant& value) { fieldValue_ = value; }

    // From another pair: name and value in one change of the collection. Anything else
    // raises the run time's "Cannot assign" error.
    void Assign(const TCollectionItem* source) override;

private:
    QString fieldName_;
    QVariant fieldValue_;
};

// The pairs of one owner (the collection's parent). Keeps the names of its pairs joined
// with "-", rebuilt whenever the collection reports a change.
class TIBFBDefaultValues : public TCollection {
    Q_OBJECT

public:
    Q_INVOKABLE explicit TIBFBDefaultValues(QObject* owner);

    QObject* Owner() const { return parent(); }
    TIBFBDefaultValue* Add();
    TIBFBDefaultValue* Items(int index) const;
    // Copies the pair into the one at that index.
    void SetItems(int index, const TIBFBDefaultValue* value);
    QString FieldNames() const { return fieldNames_; }

protected:
    TCollectionItem* CreateItem() override;
    void Update(TCollectionItem* item) override;

private:
    QString fieldNames_;
};
