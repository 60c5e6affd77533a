/*
 * Stores field name and value pairs in an ordered collection whose typed accessors cast down to
 * the class that CreateItem builds.
 */
#include "data/vexdbutils/defaultvalues.h"

#include "base/properties.h"

#include <QStringList>

TIBFBDefaultValue::TIBFBDefaultValue(TCollection* collection) : TCollectionItem(collection) {}

// A new name is reported through Changed, because the collection's joined text depends on names;
// values are not part of it.
void TIBFBDefaultValue::SetFieldName(const QString& value) {
    if (value == fieldName_)
        return;
    fieldName_ = value;
    Changed();
}

void TIBFBDefaultValue::Assign(const TCollectionItem* source) {
    const auto* from = qobject_cast<const TIBFBDefaultValue*>(source);
    // A null source fails the cast as well, so from is non-null below only because
    // RaiseAssignError throws.
    if (!from)
        RaiseAssignError(source, this);
    TCollectionUpdate update(Collection());
    SetFieldName(from->fieldName_);
    SetFieldValue(from->fieldValue_);
}

TIBFBDefaultValues::TIBFBDefaultValues(QObject* owner) : TCollection(owner) {}

TIBFBDefaultValue* TIBFBDefaultValues::Add() {
    return static_cast<TIBFBDefaultValue*>(TCollection::Add());
}

TIBFBDefaultValue* TIBFBDefaultValues::Items(int index) const {
    return static_cast<TIBFBDefaultValue*>(TCollection::Items(index));
}

void TIBFBDefaultValues::SetItems(int index, const TIBFBDefaultValue* value) {
    Items(index)->Assign(value);
}

TCollectionItem* TIBFBDefaultValues::CreateItem() {
    return new TIBFBDefaultValue(this);
}

void TIBFBDefaultValues::Update(TCollectionItem*) {
    // Rebuilt from scratch: names COD and TIPO give "COD-TIPO", and an empty collection gives
    // empty text.
    QStringList names;
    names.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        names << Items(i)->FieldName();
    fieldNames_ = names.join(u'-');
}
