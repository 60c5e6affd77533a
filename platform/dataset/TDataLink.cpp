/*
 * Connects a data-aware client to a data source and tells it what happens there. UpdateState
 * compares the source's state with the cached active and editing flags and calls a hook only when
 * one of them changes. DataEvent passes the other events to their hooks, but only while the link
 * is active.
 */
#include "platform/dataset/TDataLink.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"

#include <QScopedValueRollback>

TDataLink::~TDataLink() {
    if (dataSource_)
        dataSource_->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* dataSource) {
    if (dataSource == dataSource_)
        return;
    // Leaves the old source before joining the new one, so the link is never registered with two.
    if (dataSource_)
        dataSource_->RemoveDataLink(this);
    dataSource_ = dataSource;
    if (dataSource_)
        dataSource_->AddDataLink(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const {
    return dataSource_ ? dataSource_->DataSet() : nullptr;
}

void TDataLink::SetReadOnly(bool readOnly) {
    if (readOnly == readOnly_)
        return;
    readOnly_ = readOnly;
    UpdateState();
}

bool TDataLink::Edit() {
    if (!readOnly_ && dataSource_)
        dataSource_->Edit();
    // Returns the cached flag, which UpdateState maintains, so it tells whether editing really
    // began rather than whether it was asked for.
    return editing_;
}

void TDataLink::UpdateRecord() {
    // While the flag is set, DataEvent drops field and record changes, so the link's own writes do
    // not come back as RecordChanged. The previous value returns even if UpdateData throws.
    const QScopedValueRollback<bool> scope(updating_, true);
    UpdateData();
}

TDataSet* TDataLink::ActiveDataSet() const {
    return active_ ? DataSet() : nullptr;
}

int TDataLink::RowCount() const {
    TDataSet* ds = ActiveDataSet();
    return ds ? ds->FetchedRowCount() : 0;
}

bool TDataLink::AllRowsFetched() const {
    TDataSet* ds = ActiveDataSet();
    // Without an active dataset there is nothing left to fetch, so the answer is true.
    return !ds || ds->AllRowsFetched();
}

int TDataLink::FetchRows(int upToRow) const {
    TDataSet* ds = ActiveDataSet();
    return ds ? ds->FetchRows(upToRow) : 0;
}

int TDataLink::CurrentRow() const {
    TDataSet* ds = ActiveDataSet();
    return ds ? ds->CurrentRow() : -1;
}

void TDataLink::UpdateState() {
    const TDataSetState state = dataSource_ ? dataSource_->State() : dsInactive;
    const bool active = state != dsInactive;
    if (active != active_) {
        // Stored before the hook runs, so a handler that calls ActiveDataSet already sees the new
        // state.
        active_ = active;
        ActiveChanged();
    }
    const bool editing =
        active_ && EditingAllowed() && (state == dsEdit || state == dsInsert || state == dsSetKey);
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

void TDataLink::DataEvent(TDataEvent event, qintptr info) {
    // Handled ahead of the active check, because this event is what wakes an inactive link.
    if (event == deUpdateState) {
        UpdateState();
        return;
    }
    if (!active_)
        return;
    // The event decides what info holds: a field pointer, an int, or for deFocusControl the
    // address of a field pointer.
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        if (!updating_)
            RecordChanged(reinterpret_cast<TField*>(info));
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(static_cast<int>(info));
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(reinterpret_cast<TField**>(info));
        break;
    default:
        break;
    }
}
