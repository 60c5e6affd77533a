#pragma once

#include "base/objectlist.h"

#include <QObject>
#include <QString>

#include <memory>
#include <type_traits>
#include <utility>

// The base of the parse tree that the SELECT analyser builds. Every node belongs to one
// owner list, which alone frees it, so freeing that list releases the whole tree.
//
// A node joins its owner list only once it is fully built: nodes are made through
// NewParserObject, which builds the node first and appends it afterwards. A constructor
// that raises therefore leaves nothing behind in the list. The key that every constructor
// takes can only be made there, so no node escapes its owner list.

class TParserBaseObject;
class TIBQuery;
class TIBDatabase;
class TIBTransaction;
using TParserOwnerList = TObjectList<TParserBaseObject>;

class TParserObjectKey {
    template <class T, class... Args>
    friend T* NewParserObject(TParserOwnerList& owner, Args&&... args);
    TParserObjectKey() = default;
};

// Builds a node of class T from the arguments and appends it to the owner list.
template <class T, class... Args> T* NewParserObject(TParserOwnerList& owner, Args&&... args) {
    static_assert(std::is_base_of_v<TParserBaseObject, T>);
    T* node = std::make_unique<T>(TParserObjectKey(), std::forward<Args>(args)...).release();
    owner.Add(node); // frees the node when the list cannot grow
    return node;
}

class TParserBaseObject {
public:
    explicit TParserBaseObject(TParserObjectKey) {}
    virtual ~TParserBaseObject() = default;
    TParserBaseObject(const TParserBaseObject&) = delete;
    TParserBaseObject& operator=(const TParserBaseObject&) = delete;
};

// A list of nodes that does not own them (each belongs to its owner list) and is itself a
// node. Entries may be null.
class TParserObjectList : public TParserBaseObject {
public:
    explicit TParserObjectList(TParserObjectKey key) : TParserBaseObject(key) {}

    int Count() const { return items_.Count(); }
    // Raises EListError "List index (n) out of bounds" outside 0 .. Count - 1.
    TParserBaseObject* Items(int index) const { return items_.Items(index); }
    int Add(TParserBaseObject* node) { return items_.Add(node); }
    // Appends the entries of the other list in order; null adds nothing. A list appended
    // to itself ends up with its entries twice.
    void AddList(const TParserObjectList* other);

private:
    TObjectList<TParserBaseObject> items_{false};
};

// The text of an identifier or variable token.
class TParserVar : public TParserBaseObject {
public:
    TParserVar(TParserObjectKey key, const QString& value)
        : TParserBaseObject(key), value_(value) {}

    const QString& Value() const { return value_; }

private:
    QString value_;
};

// The query a database-bound node runs its statements through.
using TParserQuery = TIBQuery;

// A parse node bound to a database: built from a query (used as it is, not owned), from a
// connection (its default transaction and a query of the node's own) or from a
// transaction (its default database and a query of the node's own). Anything missing
// raises a plain Exception that names what.
class TParserIBDBObject : public TParserBaseObject {
public:
    TParserIBDBObject(TParserObjectKey key, QObject* aIBDBObject);
    ~TParserIBDBObject() override;

    bool OwnsQuery() const { return ownQuery_ != nullptr; }
    TIBTransaction* Transaction() const { return transaction_; }
    TIBDatabase* Database() const { return database_; }
    TParserQuery* Query() const { return query_; }

private:
    void UseQuery(TParserQuery* query);
    void UseDatabase(TIBDatabase* database);
    void UseTransaction(TIBTransaction* transaction);
    void CreateQuery();

    TIBTransaction* transaction_ = nullptr;
    TIBDatabase* database_ = nullptr;
    TParserQuery* query_ = nullptr;
    std::unique_ptr<TParserQuery> ownQuery_; // the query made here, when query_ is it
};
