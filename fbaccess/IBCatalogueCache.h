#pragma once

#include <QHash>
#include <QString>

#include <memory>

class TIBDatabase;
class TIBSQL;

// What the Firebird dataset needs to know of a table column beyond the select's
// description: whether it is computed, and whether it has a default (its own or its
// domain's).
struct IBColumnFacts {
    bool computed = false;
    bool hasDefault = false;
};

// Kept by a connection (TIBDatabase::Catalogue): the facts of each table's columns, read
// once per table through one catalogue statement that is prepared once, in the
// connection's internal transaction (started for the read when it is inactive). The
// connection drops it when it disconnects and when a statement of the program changes
// metadata; a change made by another connection is seen after reconnecting.
class IBCatalogueCache {
public:
    using Columns = QHash<QString, IBColumnFacts>;

    explicit IBCatalogueCache(TIBDatabase* database);
    ~IBCatalogueCache();
    IBCatalogueCache(const IBCatalogueCache&) = delete;
    IBCatalogueCache& operator=(const IBCatalogueCache&) = delete;

    // The columns of the relation that are computed or have a default, by name; the
    // others are missing. Reads the catalogue on the first question about the relation.
    const Columns& ColumnsOf(const QString& relation);
    // Catalogue statements run so far (for the benchmarks).
    int Reads() const { return reads_; }

private:
    Columns Read(const QString& relation);

    TIBDatabase* database_;
    std::unique_ptr<TIBSQL> statement_;
    QHash<QString, Columns> relations_;
    int reads_ = 0;
};
