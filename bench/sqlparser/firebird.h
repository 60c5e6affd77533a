#pragma once

#include <ibase.h>

#include <QByteArray>
#include <QString>

#include <memory>

// Just enough of the raw client API for the benchmark: one attachment, one transaction and
// one statement handle, each released by its owner; a failing call raises std::runtime_error
// with the server's lines.

void CheckStatus(const ISC_STATUS* status, const char* call);

class Attachment {
public:
    Attachment(const QString& path, const QString& user);
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;
    isc_db_handle* Handle() { return &db_; }

private:
    isc_db_handle db_ = 0;
};

class Transaction {
public:
    explicit Transaction(Attachment& db);
    ~Transaction(); // rolls back
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    isc_tr_handle* Handle() { return &tr_; }

private:
    isc_tr_handle tr_ = 0;
};

class Statement {
public:
    explicit Statement(Attachment& db);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Prepares the text (dialect 3); returns the number of output columns.
    int Prepare(Transaction& tr, const QByteArray& sql);

private:
    isc_stmt_handle stmt_ = 0;
    std::unique_ptr<char[]> sqlda_;
};
