/*
 * Wraps the Firebird client's C handles in owners: constructors acquire a handle and pass the
 * status vector to CheckStatus, and destructors release it and ignore the status, so nothing is
 * thrown during clean-up. The attachment must be built first and outlive the transactions and
 * statements that work through its handle. Prepare needs a live transaction as well.
 */
#include "firebird.h"

#include <stdexcept>
#include <string>

void CheckStatus(const ISC_STATUS* status, const char* call) {
    // An error vector starts with 1 followed by a nonzero code; a zero code means success, even if
    // warnings follow.
    if (status[0] != 1 || status[1] == 0)
        return;
    std::string message = std::string(call) + " failed:";
    const ISC_STATUS* vector = status;
    char line[512];
    // Each call formats one message and advances the pointer, so a copy is walked until 0 marks
    // the end.
    while (fb_interpret(line, sizeof line, &vector) > 0)
        message += std::string("\n  ") + line;
    throw std::runtime_error(message);
}

Attachment::Attachment(const QString& path, const QString& user) {
    const QByteArray name = user.toUtf8();
    QByteArray dpb;
    dpb += char(isc_dpb_version1);
    dpb += char(isc_dpb_user_name);
    // Each item is a tag, a one-byte length and the value; the length counts UTF-8 bytes, not
    // characters.
    dpb += char(name.size());
    dpb += name;
    dpb += char(isc_dpb_lc_ctype);
    dpb += char(4);
    dpb += "UTF8";
    const QByteArray file = path.toUtf8();
    ISC_STATUS_ARRAY status;
    isc_attach_database(status, short(file.size()), file.constData(), &db_, short(dpb.size()),
                        dpb.constData());
    CheckStatus(status, "isc_attach_database");
}

Attachment::~Attachment() {
    ISC_STATUS_ARRAY status;
    if (db_)
        isc_detach_database(status, &db_);
}

Transaction::Transaction(Attachment& db) {
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &tr_, 1, db.Handle(), 0, nullptr);
    CheckStatus(status, "isc_start_transaction");
}

Transaction::~Transaction() {
    ISC_STATUS_ARRAY status;
    if (tr_)
        isc_rollback_transaction(status, &tr_);
}

Statement::Statement(Attachment& db) : sqlda_(new char[XSQLDA_LENGTH(1)]()) {
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, db.Handle(), &stmt_);
    CheckStatus(status, "isc_dsql_allocate_statement");
    auto* out = reinterpret_cast<XSQLDA*>(sqlda_.get());
    out->version = SQLDA_VERSION1;
    // Room for one column is enough: the server still reports the full number in sqld, which
    // Prepare returns.
    out->sqln = 1;
}

Statement::~Statement() {
    ISC_STATUS_ARRAY status;
    if (stmt_)
        isc_dsql_free_statement(status, &stmt_, DSQL_drop);
}

int Statement::Prepare(Transaction& tr, const QByteArray& sql) {
    ISC_STATUS_ARRAY status;
    auto* out = reinterpret_cast<XSQLDA*>(sqlda_.get());
    // Length 0 tells the client to read up to the terminating zero, which QByteArray supplies.
    isc_dsql_prepare(status, tr.Handle(), &stmt_, 0, sql.constData(), 3, out);
    CheckStatus(status, "isc_dsql_prepare");
    return out->sqld;
}
