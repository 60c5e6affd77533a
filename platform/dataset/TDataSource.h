#pragma once

#include "platform/dataset/DBTypes.h"

#include <QObject>
#include <QPointer>

#include <vector>

class TDataLink;

// The point where controls meet a dataset: it passes the dataset's notifications to its
// data links and raises OnStateChange, OnDataChange and OnUpdateData itself. A data source
// that is not Enabled makes its links inactive.
class TDataSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(TDataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool AutoEdit READ AutoEdit WRITE SetAutoEdit)
    Q_PROPERTY(TNotifyEvent OnStateChange READ GetOnStateChange WRITE SetOnStateChange)
    Q_PROPERTY(TDataChangeEvent OnDataChange READ GetOnDataChange WRITE SetOnDataChange)
    Q_PROPERTY(TNotifyEvent OnUpdateData READ GetOnUpdateData WRITE SetOnUpdateData)

public:
    explicit TDataSource(QObject* owner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    // Raises EDatabaseError when the dataset leads back to this data source (a detail
    // dataset of this source, directly or through its masters).
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool on) { autoEdit_ = on; }
    // The dataset's state as this source last reported it (inactive when disabled).
    TDataSetState State() const { return state_; }
    // Puts a browsing dataset into edit state when AutoEdit is on.
    void Edit();
    bool IsLinkedTo(const TDataSet* dataSet) const;

    int DataLinkCount() const { return static_cast<int>(links_.size()); }
    TDataLink* DataLinks(int index) const { return links_.at(static_cast<size_t>(index)); }

    TNotifyEvent OnStateChange;
    TDataChangeEvent OnDataChange;
    TNotifyEvent OnUpdateData;
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnStateChange)
    VEX_EVENT_ACCESSORS(TDataChangeEvent, OnDataChange)
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnUpdateData)

protected:
    virtual void DoStateChange();
    virtual void DoDataChange(TField* field);
    virtual void DoUpdateData();
    // Sends one notification to every data link (subclasses use it to have the controls
    // show the data again).
    void NotifyLinks(TDataEvent event, qintptr info);

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent event, qintptr info);
    void AddDataLink(TDataLink* link);
    void RemoveDataLink(TDataLink* link);
    void UpdateState();
    void LeaveDataSet();

    QPointer<TDataSet> dataSet_;
    std::vector<TDataLink*> links_;
    bool enabled_ = true;
    bool autoEdit_ = true;
    TDataSetState state_ = dsInactive;
};
