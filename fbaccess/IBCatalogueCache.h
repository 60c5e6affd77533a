#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

class IBWriteReach;
class TIBDatabase;
class TIBSQL;
class TIBTransaction;

// What the Firebird dataset needs to know of a table column beyond the select's
// description: whether it is computed, and whether it has a default (its own or its
// domain's).
struct IBColumnFacts {
    bool computed = false;
    bool hasDefault = false;
};

// Kept by a connection (TIBDatabase::Catalogue): the facts of each table's columns, read in
// the caller's transaction by one statement, prepared once per attachment, that takes eight
// relations at a time. The connection drops them (Forget) when it disconnects and when a
// statement of the program changes metadata; a change made by another connection is seen
// after reconnecting.
class IBCatalogueCache {
public:
    using Columns = QHash<QString, IBColumnFacts>;

    explicit IBCatalogueCache(TIBDatabase* database);
    ~IBCatalogueCache();
    IBCatalogueCache(const IBCatalogueCache&) = delete;
    IBCatalogueCache& operator=(const IBCatalogueCache&) = delete;

    // Reads the facts of the relations not known yet, in the transaction when it is active
    // and sees the latest metadata (else in the connection's internal one, started for the
    // read).
    void Learn(const QStringList& relations, TIBTransaction* transaction);
    // The columns of a relation given to Learn that are computed or have a default, by
    // name; the others are missing.
    const Columns& ColumnsOf(const QString& relation) const;
    // Drops every fact.
    void Forget();
    // How many times the facts were dropped: a statement prepared before the last drop may
    // describe metadata that has changed since.
    quint64 Drops() const { return drops_; }
    // Catalogue statements run so far (for the benchmarks).
    int Reads() const { return reads_; }

    // Watches relations, and what the procedures read: WatchedChanges counts the statements
    // of the program that may have changed one of them (what the catalogue says each writes,
    // see IBWriteReach; every write while nothing is watched or the catalogue could not be
    // read), and the rollbacks of the transactions that ran one: what was read of them before
    // the count moved may be old.
    void Watch(const QStringList& relations, const QStringList& procedures);
    quint64 WatchedChanges() const { return watchedChanges_; }
    // A statement of the transaction that may have written (WrittenObjects: none when it
    // can't be told).
    void NoteDataChange(const TIBTransaction* transaction, const QStringList& written);
    void NoteTransactionEnd(const TIBTransaction* transaction, bool rollback);

private:
    void Read(const QStringList& relations, TIBTransaction* transaction);
    TIBSQL& Statement();
    bool SeesTheLatest(TIBTransaction* transaction) const;
    bool MayChangeWatched(const QStringList& written);
    std::unique_ptr<IBWriteReach> ReadReach();

    TIBDatabase* database_;
    std::unique_ptr<TIBSQL> statement_;
    QHash<QString, Columns> relations_;
    // The snapshot transactions active at the last drop, by handle: they may not see the
    // change that caused it.
    QList<std::pair<const TIBTransaction*, quintptr>> olderSnapshots_;
    quint64 drops_ = 0;
    int reads_ = 0;
    QStringList watchedRelations_;
    QStringList watchedProcedures_;
    std::unique_ptr<IBWriteReach> reach_;
    std::optional<quint64> reachFailedAt_; // the drop count when the catalogue could not be read
    QList<const TIBTransaction*> writers_;
    quint64 watchedChanges_ = 0;
};
