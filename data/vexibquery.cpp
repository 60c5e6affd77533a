#include "data/vexibquery.h"

TVexIBQuery::TVexIBQuery(QObject* owner) : TIBQuery(owner) {}

TVexIBQuery::~TVexIBQuery() {
    Close();
}
