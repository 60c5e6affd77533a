/*
 * Opens one connection and owns the transactions made on it, so callers hold plain pointers that
 * are valid as long as the session. Statements are local to a call and gone when it returns. A
 * result is therefore handed back as a value.
 */
#include "tests/support/db/dbsession.h"

#include "base/variants.h"
#include "fbaccess/IBSQL.h"

DbSession::DbSession(const TestDatabase& db) : db_(std::make_unique<TIBDatabase>()) {
    db_->LoginPrompt = false;
    db_->SetDatabaseName(db.Path());
    db_->Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    db_->Open();
}

DbSession::~DbSession() {
    // Transactions are ended and destroyed while the database they point to is still open.
    for (auto& tr : transactions_)
        if (tr->InTransaction())
            tr->EndTransaction(TARollback, true);
    transactions_.clear();
    db_->Close();
}

TIBTransaction* DbSession::NewTransaction() {
    auto tr = std::make_unique<TIBTransaction>();
    tr->SetDefaultDatabase(db_.get());
    tr->SetDefaultAction(TARollback);
    transactions_.push_back(std::move(tr));
    return transactions_.back().get();
}

void DbSession::Exec(TIBTransaction* tr, const QString& sql) {
    TIBSQL query;
    query.ParamCheck = false; // the text as it is: array bounds such as [1:10] are no parameters
    query.SetTransaction(tr);
    query.SQL()->SetText(sql);
    query.ExecQuery();
}

QVariant DbSession::Scalar(TIBTransaction* tr, const QString& sql) {
    TIBSQL query;
    query.SetTransaction(tr);
    query.SQL()->SetText(sql);
    query.ExecQuery();
    return query.GetEOF() ? Unassigned() : query.GetFields(0)->GetAsVariant();
}

QVariant DbSession::ScalarElsewhere(const QString& sql) {
    // The session keeps this transaction too: if the query throws, the destructor rolls it back.
    TIBTransaction* tr = NewTransaction();
    tr->StartTransaction();
    const QVariant value = Scalar(tr, sql);
    tr->Rollback();
    return value;
}
