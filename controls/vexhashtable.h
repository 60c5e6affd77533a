#pragma once

#include <QString>

#include <array>
#include <memory>
#include <vector>

// What a THashTable holds: any object with a virtual destructor, so that the table can free
// the ones it was given to own.
class THashObject {
public:
    virtual ~THashObject() = default;
};

// A map from non-empty texts to objects (exact, case-sensitive comparison). The same text
// may be added more than once; a search gives the first one added. The layout fixes the
// iteration order: a primary array indexed by a 16-bit hash of the text, where a slot holds
// one entry or a second level of 16 slots chosen by a second hash, each of those holding one
// entry or a list in insertion order. Iteration walks the primary slots, the second-level
// slots and the lists in that order.
class THashTable {
public:
    THashTable();
    ~THashTable();
    THashTable(const THashTable&) = delete;
    THashTable& operator=(const THashTable&) = delete;

    // Adds the text's entry; an owned object is freed by Clear and by the destructor.
    void Add(const QString& key, THashObject* object, bool owned);
    // The first object added under the text; null when there is none.
    THashObject* Find(const QString& key) const;
    // Drops every entry, freeing the owned objects. The slots keep their room, so that
    // filling the table again with much the same texts allocates next to nothing.
    void Clear();
    // The number of additions since the last Clear.
    int Count() const { return count_; }

    // Iteration over all objects in the table's order: First starts it, Next goes on; both
    // give null at the end. Adding or clearing ends an iteration.
    THashObject* First();
    THashObject* Next();

    // The hashes, exposed for the tests of the layout.
    static quint16 PrimaryHash(const QString& key);
    static int SecondaryHash(const QString& key); // 0..15

private:
    struct Entry {
        QString key;
        THashObject* object;
        bool owned;
    };
    using Bucket = std::vector<Entry>; // one entry, or several in insertion order
    struct Slot {
        Bucket single;                                  // used while the slot holds one text
        std::unique_ptr<std::array<Bucket, 16>> second; // used once a second text arrives
    };
    static void FreeOwned(Bucket& bucket);
    THashObject* IterationAt();
    bool AdvanceIteration();

    std::vector<Slot> slots_;
    int count_ = 0;
    // Iteration position: primary slot, second-level slot (-1: the single bucket), entry.
    int itSlot_ = -1;
    int itSecond_ = -1;
    int itEntry_ = -1;
};
