#pragma once

#include "fbaccess/IBFields.h"

// The framework's text field. Codigo marks a code column: filters compare it as typed,
// never through the accent- and case-insensitive form.
class TVexIBStringField : public TIBStringField {
    Q_OBJECT
    Q_PROPERTY(bool Codigo READ Codigo WRITE SetCodigo)

public:
    Q_INVOKABLE explicit TVexIBStringField(QObject* owner = nullptr);

    bool Codigo() const { return codigo_; }
    void SetCodigo(bool on) { codigo_ = on; }

private:
    bool codigo_ = false;
};
