/*
 * Brings up connection, transaction and parameters, in that order, before the base class opens the
 * cursor.
 */
#include "fbaccess/IBDataSet.h"

TIBDataSet::TIBDataSet(QObject* owner) : TIBCustomDataSet(owner) {}

TIBDataSet::~TIBDataSet() {
    // Closing here still reaches this class's overrides; from the base destructor virtual calls
    // would not.
    Close();
}

void TIBDataSet::SetStatementSQL(TIBSQL* statement, const TStringList& lines) {
    if (statement->SQL()->Text() == lines.Text())
        return;
    Disconnect();
    statement->SQL()->Assign(lines);
}

void TIBDataSet::SetFiltered(bool value) {
    SetFilteredReopening(value);
}

void TIBDataSet::InternalOpen() {
    ActivateConnection();
    ActivateTransaction();
    InternalSetParamsFromCursor();
    TIBCustomDataSet::InternalOpen();
}
