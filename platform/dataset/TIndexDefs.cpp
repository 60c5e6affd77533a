/*
 * Keeps a dataset's index definitions as an owned list that is searched in order, by name or by
 * field list. The pointers handed out still belong to the list and dangle after Delete, Clear or
 * Assign. Searches read the list as it stands, so a caller that needs current definitions runs
 * Update first.
 */
#include "platform/dataset/TIndexDefs.h"

#include "base/objectlist.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TDataSet.h"

TIndexDef* TIndexDefs::Items(int index) const {
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    return items_[index].get();
}

TIndexDef* TIndexDefs::Add(const QString& name, const QString& fields, TIndexOptions options) {
    items_.push_back(std::make_unique<TIndexDef>(name, fields, options));
    return items_.back().get();
}

void TIndexDefs::Delete(int index) {
    // Called for its bounds check alone: a bad index raises here, before erase could be given an
    // invalid iterator.
    Items(index);
    items_.erase(items_.begin() + index);
}

void TIndexDefs::Clear() {
    items_.clear();
}

void TIndexDefs::Assign(const TIndexDefs& source) {
    Clear();
    for (const auto& def : source.items_)
        items_.push_back(std::make_unique<TIndexDef>(*def));
}

int TIndexDefs::IndexOf(const QString& name) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i]->Name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TIndexDef* TIndexDefs::Find(const QString& name) const {
    const int i = IndexOf(name);
    if (i < 0)
        DatabaseError(SIndexNotFound(name));
    return items_[i].get();
}

TIndexDef* TIndexDefs::GetIndexForFields(const QString& fields, bool caseInsensitive) const {
    for (const auto& def : items_) {
        if (def->Fields().compare(fields, Qt::CaseInsensitive) != 0)
            continue;
        // When caseInsensitive is false the options are not looked at, so a case-insensitive index
        // may be returned too.
        if (!caseInsensitive || def->Options().testFlag(ixCaseInsensitive))
            return def.get();
    }
    return nullptr;
}

TIndexDef* TIndexDefs::FindIndexForFields(const QString& fields) const {
    TIndexDef* def = GetIndexForFields(fields, false);
    if (!def)
        DatabaseError(SIndexNotFound(fields));
    return def;
}

void TIndexDefs::Update() {
    // The flag is not set here; until SetUpdated(true) is called, each Update asks the dataset
    // again.
    if (!updated_ && dataSet_)
        dataSet_->UpdateIndexDefs();
}
