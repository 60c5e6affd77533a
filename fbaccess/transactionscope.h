#pragma once

class TIBTransaction;

// Guards a routine that needs its caller's transaction active. The transaction is started
// only when it is inactive on entry, and only then does the scope end it: the routine says
// how after success (Commit after work, Rollback after a read); a scope left without that,
// by an exception, rolls back what it started. A transaction active on entry is never
// touched, whatever happens.
//
//   TransactionScope scope(tr);  // starts tr when it is inactive
//   ...                          // work that may raise
//   scope.Commit();              // ends tr when the scope started it
//
// The destructor never throws: an error of that rollback is traced at tlError, so the
// first error goes on to the caller.
class TransactionScope {
public:
    explicit TransactionScope(TIBTransaction* tr);
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    // Whether the scope started the transaction (and has not yet ended it).
    bool Started() const { return started_; }
    // End a transaction the scope started; nothing otherwise. An error raises and leaves
    // the rollback to the destructor.
    void Commit();
    void Rollback();

private:
    TIBTransaction* tr_;
    bool started_ = false;
};
