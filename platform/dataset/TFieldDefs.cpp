/*
 * Keeps a dataset's column definitions and builds fields from them. The list owns its definitions;
 * CreateField turns one into a field of the class the dataset gives for its type and attaches it.
 * Two flags tell what is stale: a cleared updated_ makes Update ask the dataset to fill the
 * definitions, and a cleared indexed_ makes the next name search rebuild its index.
 */
#include "platform/dataset/TFieldDefs.h"

#include "base/objectlist.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

TFieldDef::TFieldDef(TFieldDefs* owner, const QString& name, TFieldType type, int size,
                     bool required, int fieldNo)
    : owner_(owner), name_(name), dataType_(type), size_(size), fieldNo_(fieldNo) {
    SetRequired(required);
}

void TFieldDef::SetName(const QString& name) {
    name_ = name;
    if (owner_)
        owner_->NamesChanged();
}

int TFieldDef::Index() const {
    for (int i = 0; i < owner_->Count(); ++i)
        if (owner_->Items(i) == this)
            return i;
    return -1;
}

TField* TFieldDef::CreateField(QObject* owner) {
    TDataSet* dataSet = owner_->DataSet();
    const QMetaObject* cls = dataSet ? dataSet->GetFieldClass(dataType_) : nullptr;
    if (!cls)
        DatabaseError(SUnknownFieldType(name_));
    // newInstance needs a Q_INVOKABLE constructor taking a QObject*; without one it returns null
    // and the cast below ends in the same error.
    QObject* obj = cls->newInstance(Q_ARG(QObject*, owner ? owner : dataSet));
    auto* field = qobject_cast<TField*>(obj);
    if (!field) {
        delete obj;
        DatabaseError(SUnknownFieldType(name_));
    }
    field->SetFieldName(name_);
    if (size_ > 0)
        field->SetSize(size_); // classes without a declared size keep their own
    field->SetRequired(Required());
    field->SetReadOnly(attributes_.testFlag(faReadonly));
    if (internalCalc_)
        field->SetFieldKind(fkInternalCalc);
    field->InitFromDef(*this);
    // Attaching comes after the name is set, because SetDataSet checks it for duplicates and files
    // the field under it. It raises while the dataset is open.
    field->SetDataSet(dataSet);
    return field;
}

// The owner is not copied, so the definition stays in its own list; the field number is, replacing
// the one AddFieldDef gave.
void TFieldDef::Assign(const TFieldDef& source) {
    SetName(source.name_);
    dataType_ = source.dataType_;
    size_ = source.size_;
    precision_ = source.precision_;
    attributes_ = source.attributes_;
    internalCalc_ = source.internalCalc_;
    fieldNo_ = source.fieldNo_;
    codePage_ = source.codePage_;
}

TFieldDef* TFieldDefs::Items(int index) const {
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    return items_[index].get();
}

TFieldDef* TFieldDefs::AddFieldDef() {
    // Count() is read before the item goes in, so with two definitions present the new one gets
    // number 3. Each is a separate heap object, so pointers handed out stay good as the list
    // grows.
    items_.push_back(
        std::make_unique<TFieldDef>(this, QString(), ftUnknown, 0, false, Count() + 1));
    updated_ = false;
    indexed_ = false;
    return items_.back().get();
}

TFieldDef* TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required) {
    TFieldDef* def = AddFieldDef();
    def->SetName(name);
    def->SetDataType(type);
    def->SetSize(size);
    def->SetRequired(required);
    return def;
}

void TFieldDefs::Delete(int index) {
    // Called for its range check alone, which raises before anything is erased.
    Items(index);
    items_.erase(items_.begin() + index);
    updated_ = false;
    indexed_ = false;
}

void TFieldDefs::Clear() {
    items_.clear();
    updated_ = false;
    indexed_ = false;
}

void TFieldDefs::Assign(const TFieldDefs& source) {
    Clear();
    for (const auto& def : source.items_)
        AddFieldDef()->Assign(*def);
}

int TFieldDefs::IndexOf(const QString& name) const {
    // The index maps names to positions, which a deletion shifts, so it is rebuilt whole at the
    // first search after a change.
    if (!indexed_) {
        names_.Clear();
        for (int i = 0; i < Count(); ++i)
            names_.Add(items_[i]->Name(), i);
        indexed_ = true;
    }
    int found = -1; // the first of several alike
    names_.ForEach(name, [&](int i) {
        if ((found < 0 || i < found) && items_[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            found = i;
    });
    return found;
}

TFieldDef* TFieldDefs::Find(const QString& name) const {
    const int i = IndexOf(name);
    if (i < 0)
        DatabaseError(SFieldNotFound(name));
    return items_[i].get();
}

void TFieldDefs::Update() {
    if (!updated_ && dataSet_)
        dataSet_->InitFieldDefs();
}
