#pragma once

#include "fbaccess/IBDataSet.h"

// The framework's editable dataset: a TIBDataSet whose data dictionary the data layer
// loads (LeeDicInterno) and reads.
class TVexIBDataSet : public TIBDataSet {
    Q_OBJECT

public:
    Q_INVOKABLE explicit TVexIBDataSet(QObject* owner = nullptr);
    ~TVexIBDataSet() override;
};
