#pragma once

#include "platform/dataset/TDataSet.h"

#include <QPointer>
#include <QString>
#include <QTimer>

class TField;

// The look-up settings of a dataset's filter field (the dictionary's CampoFiltrar): the
// look-up table, its key column, this dataset's fields and the table's matching columns.
struct TFiltroLookUp {
    TField* field = nullptr;
    QString tabla, campo, datos, excluir;

    // Filtering needs as many fields as columns.
    bool SameWordCounts() const;
};

// Empty when the dataset has no filter field or the field has no look-up settings.
TFiltroLookUp LookUpOf(TDataSet* dataSet);

// A filter panel's timer: it remembers the filter dataset that scrolled last; while it
// applies the filter the dataset's scrolls do not restart it.
class TFiltroTimer : public QTimer {
    Q_OBJECT

public:
    using QTimer::QTimer;
    QPointer<TDataSet> DataSet;
    bool Working = false;
};
