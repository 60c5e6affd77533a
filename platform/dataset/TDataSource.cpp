#include "platform/dataset/TDataSource.h"

#include "platform/dataset/DBError.h"
#include "platform/dataset/TDataLink.h"
#include "platform/dataset/TDataSet.h"

#include <algorithm>
#include <set>

TDataSource::TDataSource(QObject* owner) : QObject(owner) {
    RegisterDataSetEventTypes();
}

// Leaves quietly: the links learn they are inactive, no event of this object is raised.
TDataSource::~TDataSource() {
    LeaveDataSet();
    dataSet_ = nullptr;
    state_ = dsInactive;
    NotifyLinks(deUpdateState, 0);
    for (TDataLink* link : links_)
        link->dataSource_ = nullptr;
    links_.clear();
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_)
        return;
    if (dataSet && IsLinkedTo(dataSet))
        DatabaseError(SCircularDataLink());
    LeaveDataSet();
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->dataSources_.push_back(this);
    UpdateState();
}

// Takes this source off its dataset's list of sources.
void TDataSource::LeaveDataSet() {
    if (!dataSet_)
        return;
    auto& list = dataSet_->dataSources_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TDataSource::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    UpdateState();
}

void TDataSource::Edit() {
    if (autoEdit_ && dataSet_ && dataSet_->State() == dsBrowse)
        dataSet_->Edit();
}

// True when the dataset, or a master it leads to, takes its master records from here.
bool TDataSource::IsLinkedTo(const TDataSet* dataSet) const {
    std::set<const TDataSet*> seen;
    for (const TDataSet* d = dataSet; d && seen.insert(d).second;) {
        const TDataSource* master = d->GetDataSource();
        if (!master)
            return false;
        if (master == this)
            return true;
        d = master->DataSet();
    }
    return false;
}

void TDataSource::DoStateChange() {
    if (OnStateChange)
        OnStateChange(this);
}

void TDataSource::DoDataChange(TField* field) {
    if (OnDataChange)
        OnDataChange(this, field);
}

void TDataSource::DoUpdateData() {
    if (OnUpdateData)
        OnUpdateData(this);
}

// A link's handler may destroy other links (a window closing): those still waiting for
// this notification are skipped.
void TDataSource::NotifyLinks(TDataEvent event, qintptr info) {
    const std::vector<TDataLink*> links(links_);
    for (TDataLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end())
            link->DataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, qintptr info) {
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (state_ == dsInactive)
        return;
    const QPointer<TDataSource> alive(this);
    NotifyLinks(event, info);
    if (!alive)
        return; // a link's handler destroyed this source
    switch (event) {
    case deFieldChange:
        DoDataChange(reinterpret_cast<TField*>(info));
        break;
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        DoDataChange(nullptr);
        break;
    case deUpdateRecord:
        DoUpdateData();
        break;
    default:
        break;
    }
}

// Takes the dataset's state (inactive when disabled or without a dataset); the links
// learn of activity and editing changes, then OnStateChange is raised.
void TDataSource::UpdateState() {
    const TDataSetState state = (enabled_ && dataSet_) ? dataSet_->State() : dsInactive;
    if (state == state_)
        return;
    state_ = state;
    const QPointer<TDataSource> alive(this);
    NotifyLinks(deUpdateState, 0);
    if (alive)
        DoStateChange();
}

void TDataSource::AddDataLink(TDataLink* link) {
    links_.push_back(link);
}

void TDataSource::RemoveDataLink(TDataLink* link) {
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}
