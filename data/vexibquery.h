#pragma once

#include "fbaccess/IBQuery.h"

// The framework's read-only query.
class TVexIBQuery : public TIBQuery {
    Q_OBJECT

public:
    Q_INVOKABLE explicit TVexIBQuery(QObject* owner = nullptr);
    ~TVexIBQuery() override;
};
