/*
 * Turns what happens to the master's data source into OnMasterChange or OnMasterDisable for the
 * detail dataset. ActiveChanged resolves the field names into the pointers that RecordChanged
 * later compares with.
 */
#include "platform/dataset/TMasterDataLink.h"

#include "platform/dataset/TDataSet.h"

#include <algorithm>

TMasterDataLink::TMasterDataLink(TDataSet* detail) : detail_(detail) {}

void TMasterDataLink::SetFieldNames(const QString& names) {
    if (names == fieldNames_)
        return;
    fieldNames_ = names;
    ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
    // Emptied before any test, so pointers from an earlier layout do not survive, even while the
    // detail is closed.
    fields_.clear();
    if (Active() && !fieldNames_.isEmpty())
        fields_ = DataSet()->GetFieldList(fieldNames_);
    if (!DetailActive())
        return;
    if (Active() && !fields_.empty())
        Raise(OnMasterChange);
    else
        Raise(OnMasterDisable);
}

void TMasterDataLink::CheckBrowseMode() {
    if (DetailActive())
        detail_->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field) {
    if (fields_.empty() || !DetailActive())
        return;
    // A null field counts as a change of the whole record.
    if (!field || std::find(fields_.begin(), fields_.end(), field) != fields_.end())
        Raise(OnMasterChange);
}

bool TMasterDataLink::DetailActive() const {
    return detail_ && detail_->Active();
}

void TMasterDataLink::Raise(const TNotifyEvent& event) {
    if (event)
        event(detail_);
}
