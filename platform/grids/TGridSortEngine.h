#pragma once

#include <QList>
#include <QString>

#include <functional>

class TDataSet;
struct QMetaObject;

// One field of a sort order.
struct TSortField {
    QString FieldName;
    bool Descending = false;
};

// Sorts a dataset on fields; the grid's object name identifies the sort it set.
using TSortEngine = std::function<void(TDataSet* DataSet, const QList<TSortField>& Fields,
                                       const QString& GridName)>;

// Sort engines per dataset class: a dataset sorts through the engine of its nearest
// registered class. The memory dataset's engine is built in.
void RegisterSortEngine(const QMetaObject* dataSetClass, TSortEngine engine);
// The engine for a dataset (null: the dataset cannot be sorted).
const TSortEngine* FindSortEngine(const TDataSet* dataSet);
