#pragma once

#include "platform/dataset/TDataLink.h"

#include <QPointer>
#include <QString>

#include <vector>

// The link a detail dataset keeps to its master's data source.
class TDetailDataLink : public TDataLink {
public:
    virtual TDataSet* DetailDataSet() const { return nullptr; }
};

// Follows the master record for a detail dataset: OnMasterChange when the master becomes
// active or its record (or one of the master Fields) changes, OnMasterDisable when it
// becomes inactive. Both are raised with the detail dataset as sender, and only while the
// detail dataset is active. Before the master moves, the detail dataset checks its browse
// mode (its pending edit is posted or cancelled).
class TMasterDataLink : public TDetailDataLink {
public:
    explicit TMasterDataLink(TDataSet* detail);

    TDataSet* DetailDataSet() const override { return detail_; }
    // The master's fields that drive the detail, ";"-separated.
    const QString& FieldNames() const { return fieldNames_; }
    void SetFieldNames(const QString& names);
    // Resolved while the link is active.
    const std::vector<TField*>& Fields() const { return fields_; }

    TNotifyEvent OnMasterChange;
    TNotifyEvent OnMasterDisable;

protected:
    void ActiveChanged() override;
    void CheckBrowseMode() override;
    void LayoutChanged() override { ActiveChanged(); }
    void RecordChanged(TField* field) override;

private:
    bool DetailActive() const;
    void Raise(const TNotifyEvent& event);

    QPointer<TDataSet> detail_;
    QString fieldNames_;
    std::vector<TField*> fields_;
};
