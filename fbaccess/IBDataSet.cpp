#include "fbaccess/IBDataSet.h"

TIBDataSet::TIBDataSet(QObject* owner) : TIBCustomDataSet(owner) {}

TIBDataSet::~TIBDataSet() {
    Close();
}

void TIBDataSet::SetStatementSQL(TIBSQL* statement, const TStringList& lines) {
    if (statement->SQL()->Text() == lines.Text())
        return;
    Disconnect();
    statement->SQL()->Assign(lines);
}

void TIBDataSet::SetFiltered(bool value) {
    const bool changed = value != Filtered();
    TIBCustomDataSet::SetFiltered(value);
    if (changed && Active()) {
        Close();
        Open();
    }
}

void TIBDataSet::InternalOpen() {
    ActivateConnection();
    ActivateTransaction();
    InternalSetParamsFromCursor();
    TIBCustomDataSet::InternalOpen();
}
