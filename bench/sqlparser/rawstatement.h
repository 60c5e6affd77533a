/*
 * Prepares statements on a connection and transaction owned by the caller, which must be open and
 * started beforehand. The constructor allocates one statement handle and one descriptor area, and
 * Prepare reuses both on every call, so repeated calls measure the prepare and not the allocation.
 */
#pragma once

#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabase.h"

#include <QByteArray>

#include <vector>

// The server's prepare through the raw client API, on the connection's own handles.
class RawStatement {
public:
    explicit RawStatement(TIBDatabase& db) : area_(XSQLDA_LENGTH(1), 0) {
        Check("isc_dsql_alloc_statement2",
              IBClient().isc_dsql_alloc_statement2(StatusVector(), db.Handle(), &stmt_));
        Area()->version = SQLDA_VERSION1;
        // One descriptor slot is enough to count columns: with 30 columns, sqld still becomes 30.
        Area()->sqln = 1;
    }
    ~RawStatement() { IBClient().isc_dsql_free_statement(StatusVector(), &stmt_, DSQL_drop); }
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;

    // Prepares the text (dialect 3); returns the number of output columns.
    int Prepare(TIBTransaction& tr, const QByteArray& sql) {
        Check("isc_dsql_prepare", IBClient().isc_dsql_prepare(StatusVector(), tr.Handle(), &stmt_,
                                                              0, sql.constData(), 3, Area()));
        return Area()->sqld;
    }

private:
    static void Check(const char* call, ISC_STATUS status) {
        // Any nonzero status counts as failure and is reported under the name of the call.
        if (status)
            IBDataBaseError(65001, call);
    }
    // The buffer is never resized after construction, so version and sqln stay set between
    // prepares.
    XSQLDA* Area() { return reinterpret_cast<XSQLDA*>(area_.data()); }

    isc_stmt_handle stmt_ = 0;
    std::vector<char> area_;
};
