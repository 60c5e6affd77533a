/*
 * Finds the open dataset behind a report's link, following the data source afresh at each call.
 */
#include "platform/reports/datalinks.h"

#include "base/trace.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"

TfrDBDataSet::TfrDBDataSet(QObject* owner) : QObject(owner) {}

TDataSet* TfrDBDataSet::OpenDataSet() const {
    // dataSource_ is a QPointer, so a destroyed source reads as null here.
    TDataSet* dataSet = dataSource_ ? dataSource_->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active()) {
        Trace(tlWarning,
              QStringLiteral("El enlace de datos %1 del informe no tiene datos").arg(objectName()));
        return nullptr;
    }
    return dataSet;
}
