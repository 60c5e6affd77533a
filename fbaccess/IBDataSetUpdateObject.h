#pragma once

#include "base/stringlist.h"
#include "platform/dataset/DBTypes.h"

#include <QObject>

#include <memory>

// An object that applies a dataset's changes in its own way; it serves one dataset at a
// time (TIBCustomDataSet::SetUpdateObject keeps the pairing). Abstract: no class of the
// system implements it.
class TIBDataSetUpdateObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(TStringList* RefreshSQL READ RefreshSQL)

public:
    explicit TIBDataSetUpdateObject(QObject* owner = nullptr);
    ~TIBDataSetUpdateObject() override;

    TStringList* RefreshSQL() const { return refreshSQL_.get(); }
    void SetRefreshSQL(const TStringList& lines); // copies the lines

    virtual TDataSet* GetDataSet() const = 0;
    virtual void SetDataSet(TDataSet* dataSet) = 0;
    virtual void Apply(TUpdateKind kind, TRecordBuffer buffer) = 0;
    virtual TStringList* GetSQL(TUpdateKind kind) = 0;

private:
    std::unique_ptr<TStringList> refreshSQL_;
};
