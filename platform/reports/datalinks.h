#pragma once

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"

#include <QObject>
#include <QPointer>
#include <QString>

class TField;

// A report's way to a data source, offered to designs by its component name.
class TfrDBDataSet : public QObject {
    Q_OBJECT
    Q_PROPERTY(TDataSource* DataSource READ DataSource WRITE SetDataSource)

public:
    explicit TfrDBDataSet(QObject* owner = nullptr);

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source) { dataSource_ = source; }
    // The open dataset behind the link, or none (traced at tlWarning): such a link has no rows.
    TDataSet* OpenDataSet() const;

private:
    QPointer<TDataSource> dataSource_;
};

// "link.field" (or a bare field on the link of the band being printed) among the links of
// the owner of the report being prepared; names without regard to case, each optionally in
// double quotes. False when either is missing.
bool frGetDataSetAndField(const QString& text, TfrDBDataSet*& link, TField*& field);
