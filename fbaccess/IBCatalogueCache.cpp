/*
 * Caches which table columns are computed or have defaults, and counts the writes that may affect
 * watched relations and procedures. Learn picks a transaction that can see current metadata and
 * has Read fetch the unknown relations in batches, which ColumnsOf then serves. Forget empties the
 * cache and records the snapshot transactions that are too old to refill it. Separately,
 * NoteDataChange and NoteTransactionEnd move the change counter, using a write graph that is read
 * when first needed and dropped by Forget and Watch.
 */
#include "fbaccess/IBCatalogueCache.h"

#include "fbaccess/IBSQL.h"
#include "fbaccess/IBWriteReach.h"
#include "fbaccess/transactionscope.h"

namespace {

// Must equal the number of :R parameters in the statement below, as Read fills them by index.
constexpr int kRelationsPerRead = 8;

// Columns of the relations that have a computed expression or a default value. The column's
// own default (RDB$RELATION_FIELDS) counts as well as its domain's.
const char* const kRelationsSQL =
    "Select F.RDB$COMPUTED_BLR, coalesce(R.RDB$DEFAULT_VALUE, F.RDB$DEFAULT_VALUE), "
    "R.RDB$FIELD_NAME, R.RDB$RELATION_NAME from RDB$RELATION_FIELDS R, RDB$FIELDS F where "
    "R.RDB$RELATION_NAME in (:R0, :R1, :R2, :R3, :R4, :R5, :R6, :R7) and R.RDB$FIELD_SOURCE = "
    "F.RDB$FIELD_NAME and ((not F.RDB$COMPUTED_BLR is NULL) or (not F.RDB$DEFAULT_VALUE is "
    "NULL) or (not R.RDB$DEFAULT_VALUE is NULL)) ";

bool ReadsCommitted(const TIBTransaction* transaction) {
    // Such a transaction sees metadata committed after it started, so Forget does not list it as
    // an older snapshot.
    return transaction->Params()->IndexOf(QStringLiteral("read_committed")) >= 0;
}

quintptr HandleOf(TIBTransaction* transaction) {
    return quintptr(*transaction->Handle());
}

} // namespace

IBCatalogueCache::IBCatalogueCache(TIBDatabase* database) : database_(database) {}

IBCatalogueCache::~IBCatalogueCache() = default;

void IBCatalogueCache::Learn(const QStringList& relations, TIBTransaction* transaction) {
    QStringList unknown;
    for (const QString& relation : relations)
        if (!relations_.contains(relation) && !unknown.contains(relation))
            unknown << relation;
    if (unknown.isEmpty())
        return;
    // The caller's transaction is passed over if it is inactive or its snapshot predates the last
    // Forget, since it could put outdated facts back into the cache.
    if (transaction && transaction->InTransaction() && SeesTheLatest(transaction)) {
        Read(unknown, transaction);
        return;
    }
    TIBTransaction* internal = database_->InternalTransaction();
    TransactionScope scope(internal);
    Read(unknown, internal);
    scope.Commit();
}

// An unknown relation gives a shared empty set, the same answer as a known one with no such
// columns. The reference points into the cache, so do not keep it across Learn or Forget.
const IBCatalogueCache::Columns& IBCatalogueCache::ColumnsOf(const QString& relation) const {
    static const Columns none;
    const auto it = relations_.constFind(relation);
    return it != relations_.constEnd() ? *it : none;
}

// The statement stays: it reads only system tables, and a disconnect drops its handle.
void IBCatalogueCache::Forget() {
    relations_.clear();
    reach_.reset();
    // Besides informing callers, the new count lets ReadReach try again after a failure, because
    // reachFailedAt_ no longer matches.
    ++drops_;
    // The list is rebuilt from the transactions active now, so a snapshot that is still running
    // from an earlier drop is listed again.
    olderSnapshots_.clear();
    for (int i = 0; i < database_->TransactionSlots(); ++i) {
        TIBTransaction* transaction = database_->Transactions(i);
        if (transaction && transaction->InTransaction() && !ReadsCommitted(transaction))
            olderSnapshots_.append({transaction, HandleOf(transaction)});
    }
}

void IBCatalogueCache::Watch(const QStringList& relations, const QStringList& procedures) {
    for (const QString& relation : relations)
        if (!watchedRelations_.contains(relation))
            watchedRelations_ << relation;
    for (const QString& procedure : procedures)
        if (!watchedProcedures_.contains(procedure))
            watchedProcedures_ << procedure;
    // The reach was built for the previous watch lists, so the next write that needs it builds it
    // anew.
    reach_.reset();
}

void IBCatalogueCache::NoteDataChange(const TIBTransaction* transaction,
                                      const QStringList& written) {
    if (!MayChangeWatched(written))
        return;
    ++watchedChanges_;
    // Each writer is listed once, so its rollback moves the counter once however many statements
    // it ran.
    if (transaction && !writers_.contains(transaction))
        writers_.append(transaction);
}

void IBCatalogueCache::NoteTransactionEnd(const TIBTransaction* transaction, bool rollback) {
    // removeOne comes first so that a commit also takes the writer off the list. One counted write
    // moves the counter from 0 to 1; a rollback then makes it 2, while a commit leaves it at 1.
    if (writers_.removeOne(transaction) && rollback)
        ++watchedChanges_;
}

bool IBCatalogueCache::MayChangeWatched(const QStringList& written) {
    // Doubt counts as a change: an empty list means that the written objects are unknown.
    if (written.isEmpty() || (watchedRelations_.isEmpty() && watchedProcedures_.isEmpty()))
        return true;
    if (!reach_)
        reach_ = ReadReach();
    return !reach_ || reach_->MayChange(written);
}

// Read once per drop of the facts, in a transaction that sees the latest metadata; while it
// can't be read, every write counts.
std::unique_ptr<IBWriteReach> IBCatalogueCache::ReadReach() {
    TIBTransaction* internal = database_->InternalTransaction();
    // After a failure nothing is read until the next Forget, which saves a failing query on every
    // write. An internal transaction already running on an older snapshot is refused too, but
    // without recording a failure.
    if (reachFailedAt_ == drops_ || !internal ||
        (internal->InTransaction() && !SeesTheLatest(internal)))
        return nullptr;
    try {
        TransactionScope scope(internal);
        auto reach = std::make_unique<IBWriteReach>(IBWriteGraph::Read(internal), watchedRelations_,
                                                    watchedProcedures_);
        scope.Commit();
        return reach;
    } catch (const std::exception&) {
        reachFailedAt_ = drops_;
        return nullptr;
    }
}

// A snapshot taken before the last drop may not show the change that caused it; one
// started since then has another handle.
bool IBCatalogueCache::SeesTheLatest(TIBTransaction* transaction) const {
    return !olderSnapshots_.contains({transaction, HandleOf(transaction)});
}

TIBSQL& IBCatalogueCache::Statement() {
    if (!statement_) {
        statement_ = std::make_unique<TIBSQL>(nullptr);
        statement_->SetDatabase(database_);
        // The loop in Read fetches every row with Next, the first one included.
        statement_->GoToFirstRecordOnExecute = false;
        statement_->SQL()->SetText(QString::fromLatin1(kRelationsSQL));
    }
    return *statement_;
}

void IBCatalogueCache::Read(const QStringList& relations, TIBTransaction* transaction) {
    TIBSQL& statement = Statement();
    // Set on every read, because the one kept statement serves different transactions.
    statement.SetTransaction(transaction);
    // With 10 relations the second batch starts at 8: places 0 and 1 take relations 8 and 9, and
    // places 2 to 7 repeat relation 8, which adds no rows to the result of the "in" list.
    for (qsizetype first = 0; first < relations.size(); first += kRelationsPerRead) {
        // Unused places repeat the first relation of the batch.
        for (int k = 0; k < kRelationsPerRead; ++k)
            statement.Params()->Vars(k)->SetAsString(
                relations[first + k < relations.size() ? first + k : first]);
        QHash<QString, Columns> read;
        ++reads_;
        try {
            statement.ExecQuery();
            // The indexes follow the select list: computed expression, default, column name,
            // relation name. Names in the system tables are padded with blanks, so they are
            // trimmed to match the keys used for lookup.
            while (const TIBSQLDA* row = statement.Next())
                read[row->Vars(3)->AsString().trimmed()].insert(
                    row->Vars(2)->AsString().trimmed(),
                    {!row->Vars(0)->IsNull(), !row->Vars(1)->IsNull()});
            statement.Close();
        } catch (...) {
            try {
                statement.Close();
            } catch (...) {
                // the error of the read is the one to report
            }
            throw;
        }
        // Every relation of the batch gets an entry, even an empty one when no row came back, so
        // Learn does not ask for it again. A batch that throws stores nothing, while earlier
        // batches stay.
        for (qsizetype k = first; k < relations.size() && k < first + kRelationsPerRead; ++k)
            relations_.insert(relations[k], read.value(relations[k]));
    }
}
