/*
 * Keeps loaded dictionaries, relations and table descriptions in memory per connection, so that a
 * repeated load can skip its reads. Of finds or makes the connection's cache in a registry shared
 * by the process, whose mutex guards the map of caches and not a later Take or Keep. A loader
 * notes Now before it reads and hands that stamp to the Keep call, which refuses the result if the
 * counts have moved meanwhile. The Take calls compare the stored stamp with the current one and
 * erase what no longer matches.
 */
#include "data/vexdbutils/dictionarycache.h"

#include "base/stringlist.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/metadata.h"
#include "fbaccess/IBCatalogueCache.h"
#include "fbaccess/IBDatabase.h"

#include <QMutex>

namespace {

// A program opens a bounded set of datasets; past this many something composes statements
// freely, and the oldest loads are not worth keeping.
constexpr std::size_t kMaxEntries = 512;

// What a load reads beyond the system tables (dicloader.cpp, metadatareader.cpp); the
// catalogue follows what the procedures read.
const QStringList kDictionaryRelations{
    QStringLiteral("Z_DIC_TABLAS"),         QStringLiteral("Z_DIC_CAMPOS"),
    QStringLiteral("Z_CAMPOS_PROTEGIDOS"),  QStringLiteral("Z_FORM_CAMPO"),
    QStringLiteral("Z_FORM_CAMPO_USUARIO"), QStringLiteral("USUARIO"),
    QStringLiteral("Z_CONEXION"),           QStringLiteral("Z_TABLAS_TEMPORALES"),
    QStringLiteral("TABLA_DINAMICA_CAB"),   QStringLiteral("TABLA_DINAMICA"),
    QStringLiteral("Z_FKS_VIRTUALES")};
const QStringList kDictionaryProcedures{QStringLiteral("Z_GET_DIC_CAMPOS_EXT"),
                                        QStringLiteral("Z_SINC_CAMPOS_RO")};

struct Registry {
    QMutex lock;
    std::map<TIBDatabase*, std::unique_ptr<DictionaryCache>> caches;
};

// Never freed: a connection that outlives the program's static objects still signs off.
Registry& TheRegistry() {
    static auto* registry = new Registry;
    return *registry;
}

// The entry kept under the key when it has the stamp; null when none, an old one dropped.
template <class Map, class Stamp>
typename Map::mapped_type* Fresh(Map& map, const QString& key, const Stamp& now) {
    // The pointer returned leads into the map, so it holds only until the entry is erased or the
    // map cleared; callers copy or share what they need at once.
    const auto found = map.find(key);
    if (found == map.end())
        return nullptr;
    if (!(found->second.stamp == now)) {
        map.erase(found);
        return nullptr;
    }
    return &found->second;
}

} // namespace

struct DictionaryCache::Entry {
    Stamp stamp;
    std::shared_ptr<const TDicInterno> dic; // lent to the datasets that take it
    // Without a value when the load gave no key fields; Take then leaves the caller's list as it
    // was.
    std::optional<QStringList> keys;
};

struct DictionaryCache::Relations {
    quint64 drops = 0;
    std::unique_ptr<TRels> rels;
};

struct DictionaryCache::Table {
    Stamp stamp;
    std::shared_ptr<const TIBFBTable> table;
};

DictionaryCache::DictionaryCache(TIBDatabase* database) : database_(database) {
    database->Catalogue().Watch(kDictionaryRelations, kDictionaryProcedures);
}

// Defined here because the header only declares Entry, Relations and Table, and destroying the
// maps needs the complete types.
DictionaryCache::~DictionaryCache() = default;

DictionaryCache& DictionaryCache::Of(TIBDatabase* database) {
    Registry& registry = TheRegistry();
    QMutexLocker locker(&registry.lock);
    auto& cache = registry.caches[database];
    if (!cache) {
        cache = std::make_unique<DictionaryCache>(database);
        // When destroyed is emitted the TIBDatabase part of the object is already gone, so the
        // pointer serves only as the map's key. Erasing it also keeps a later connection at the
        // same address from inheriting these entries.
        QObject::connect(database, &QObject::destroyed, [database] {
            Registry& r = TheRegistry();
            QMutexLocker l(&r.lock);
            r.caches.erase(database);
        });
    }
    return *cache;
}

void DictionaryCache::ForgetAll() {
    Registry& registry = TheRegistry();
    QMutexLocker locker(&registry.lock);
    // Empties the caches but leaves them registered, so references given out by Of stay valid.
    for (auto& [database, cache] : registry.caches) {
        cache->entries_.clear();
        cache->relations_.clear();
        cache->tables_.clear();
    }
}

DictionaryCache::Stamp DictionaryCache::Now() const {
    IBCatalogueCache& catalogue = database_->Catalogue();
    return {catalogue.Drops(), catalogue.WatchedChanges()};
}

bool DictionaryCache::Take(const QString& key, TDicInterno* dic, TStringList* keyFields) {
    const Entry* entry = Fresh(entries_, key, Now());
    if (!entry)
        return false;
    dic->Borrow(entry->dic);
    if (keyFields && entry->keys) {
        keyFields->Clear();
        keyFields->AddStrings(*entry->keys);
    }
    return true;
}

void DictionaryCache::Keep(const QString& key, Stamp loadedAt, const TDicInterno& dic,
                           const std::optional<QStringList>& keys) {
    // A load that began at {2, 5} and ends at {2, 6} may mix data from before and after the
    // change, so it is not kept.
    if (!(loadedAt == Now()))
        return;
    // Clears the whole map instead of choosing a victim: with 512 entries held, the next Keep
    // leaves just its own, even if the key was already there.
    if (entries_.size() >= kMaxEntries)
        entries_.clear();
    // Copied so that later changes to the caller's dictionary do not reach the kept one.
    auto copy = std::make_shared<TDicInterno>();
    copy->Assign(&dic);
    entries_[key] = Entry{loadedAt, std::move(copy), keys};
}

bool DictionaryCache::TakeRelations(const QString& table, TRels* rels) {
    const auto found = relations_.find(table);
    if (found == relations_.end())
        return false;
    if (found->second.drops != Now().drops) {
        relations_.erase(found);
        return false;
    }
    rels->Assign(found->second.rels.get());
    return true;
}

void DictionaryCache::KeepRelations(const QString& table, quint64 drops, const TRels& rels) {
    if (drops != Now().drops)
        return;
    if (relations_.size() >= kMaxEntries)
        relations_.clear();
    auto copy = std::make_unique<TRels>();
    copy->Assign(&rels);
    relations_[table] = Relations{drops, std::move(copy)};
}

std::shared_ptr<const TIBFBTable> DictionaryCache::TakeTable(const QString& name) {
    const Table* kept = Fresh(tables_, name, Now());
    return kept ? kept->table : nullptr;
}

void DictionaryCache::KeepTable(const QString& name, Stamp readAt,
                                std::shared_ptr<const TIBFBTable> table) {
    if (!(readAt == Now()))
        return;
    if (tables_.size() >= kMaxEntries)
        tables_.clear();
    tables_[name] = Table{readAt, std::move(table)};
}
