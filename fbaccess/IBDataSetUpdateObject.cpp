/*
 * Keeps the update object's own copy of the refresh SQL, allocated at construction and freed with
 * it.
 */
#include "fbaccess/IBDataSetUpdateObject.h"

TIBDataSetUpdateObject::TIBDataSetUpdateObject(QObject* owner)
    : QObject(owner), refreshSQL_(std::make_unique<TStringList>()) {}

TIBDataSetUpdateObject::~TIBDataSetUpdateObject() = default;

void TIBDataSetUpdateObject::SetRefreshSQL(const TStringList& lines) {
    refreshSQL_->Assign(lines);
}
