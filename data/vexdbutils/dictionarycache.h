#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class TDicInterno;
class TIBDatabase;
class TIBFBTable;
class TRels;
class TStringList;

// The dictionaries loaded through one connection, by a text of everything that decides
// what a load gives (the dataset's class, statement, names and owner), so that a dataset
// opened again, or the same dataset of another window, is not read again; the foreign-key
// relations of its tables; and the descriptions of tables and procedures that editable
// datasets are made from (whose virtual keys are data, so they age as a dictionary). A
// dictionary is old once the connection's catalogue facts were dropped (disconnect, a change
// of metadata) or the program may have changed the tables a load reads through the connection
// since the load began (IBCatalogueCache::WatchedChanges: a write the catalogue can't follow
// counts); relations, read from the catalogue alone, once the facts were dropped. A change
// made by another connection is seen after reconnecting.
class DictionaryCache {
public:
    // When a load began, by the connection's counts.
    struct Stamp {
        quint64 drops = 0;
        quint64 watchedChanges = 0;
        bool operator==(const Stamp&) const = default;
    };

    // The connection's cache, made on first use and freed with the connection.
    static DictionaryCache& Of(TIBDatabase* database);
    // Drops the entries of every connection.
    static void ForgetAll();

    Stamp Now() const;
    // Fills the emptied dic from a fresh entry (its entries borrowed from the kept copy, see
    // TDicInterno::Borrow), and keyFields when the load filled them; false when there is none.
    bool Take(const QString& key, TDicInterno* dic, TStringList* keyFields);
    // Keeps a copy of a load that began at loadedAt; keys are the key fields it filled.
    void Keep(const QString& key, Stamp loadedAt, const TDicInterno& dic,
              const std::optional<QStringList>& keys);

    // Fills the emptied rels with the table's relations when they are known.
    bool TakeRelations(const QString& table, TRels* rels);
    // Keeps a copy of the relations read since the facts were dropped that many times.
    void KeepRelations(const QString& table, quint64 drops, const TRels& rels);

    // The named description when a fresh one is kept, else null.
    std::shared_ptr<const TIBFBTable> TakeTable(const QString& name);
    // Keeps a description whose reading began at readAt.
    void KeepTable(const QString& name, Stamp readAt, std::shared_ptr<const TIBFBTable> table);

    explicit DictionaryCache(TIBDatabase* database);
    ~DictionaryCache();

private:
    struct Entry;
    struct Relations;
    struct Table;

    TIBDatabase* database_;
    std::map<QString, Entry> entries_;
    std::map<QString, Relations> relations_;
    std::map<QString, Table> tables_;
};
