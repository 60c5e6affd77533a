#include "data/vexibdataset/fields.h"

TVexIBStringField::TVexIBStringField(QObject* owner) : TIBStringField(owner) {}
