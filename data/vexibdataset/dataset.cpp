#include "data/vexibdataset/dataset.h"

TVexIBDataSet::TVexIBDataSet(QObject* owner) : TIBDataSet(owner) {}

TVexIBDataSet::~TVexIBDataSet() {
    Close();
}
