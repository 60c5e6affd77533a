#pragma once

#include "platform/dataset/DBTypes.h"

class TDataSource;

// A control's (or a detail dataset's) connection to a data source. The data source calls
// the protected notifications; a subclass overrides those it cares about. Defaults:
// DataSetChanged -> RecordChanged(nullptr); DataSetScrolled and LayoutChanged ->
// DataSetChanged. Nothing but ActiveChanged/EditingChanged reaches an inactive link.
//
// Rows for grids: RowCount/FetchRows/CurrentRow and TRowScope (TDataSet.h) read any row
// without moving the cursor; the dataset fetches more only when asked to.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* dataSource);
    // A link whose data source the owner fixed (controls skip assignments while loading).
    bool DataSourceFixed() const { return dataSourceFixed_; }
    void SetDataSourceFixed(bool on) { dataSourceFixed_ = on; }
    TDataSet* DataSet() const;
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);

    // Asks the data source to put the dataset into edit state; whether the link edits now.
    bool Edit();
    // Has this link write its pending input (UpdateData), once.
    void UpdateRecord();

    // Rows: fetched so far, fetch up to a row, the cursor's row (-1 none).
    int RowCount() const;
    bool AllRowsFetched() const;
    int FetchRows(int upToRow) const;
    int CurrentRow() const;

protected:
    virtual void ActiveChanged() {}
    virtual void CheckBrowseMode() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) {
        Q_UNUSED(distance);
        DataSetChanged();
    }
    virtual void FocusControl(TField** field) { Q_UNUSED(field); }
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* field) { Q_UNUSED(field); }
    virtual void UpdateData() {}
    // Whether the link counts as editing when the dataset is (read-only links never do).
    virtual bool EditingAllowed() const { return !readOnly_; }
    // Re-evaluates Active and Editing, calling ActiveChanged / EditingChanged on change.
    void UpdateState();
    bool Updating() const { return updating_; }

private:
    friend class TDataSource;
    void DataEvent(TDataEvent event, qintptr info);
    TDataSet* ActiveDataSet() const; // null while inactive

    TDataSource* dataSource_ = nullptr;
    bool dataSourceFixed_ = false;
    bool active_ = false;
    bool editing_ = false;
    bool readOnly_ = false;
    bool updating_ = false;
};
