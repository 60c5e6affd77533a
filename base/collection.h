#pragma once

#include <QObject>

#include <vector>

class TCollection;

// One item of a TCollection. Creating an item with a collection appends it there; the
// collection owns it from then on. Deleting an item takes it out of its collection first.
class TCollectionItem : public QObject {
    Q_OBJECT

public:
    explicit TCollectionItem(TCollection* collection);
    ~TCollectionItem() override;

    TCollection* Collection() const { return collection_; }
    // Position in the collection; -1 without one.
    int Index() const;

    // Copies what the item knows how to copy from a source; others are ignored.
    virtual void Assign(const TCollectionItem* source) = 0;

protected:
    // Tells the collection that this item, or with allItems the list as a whole, changed;
    // nothing is said while the collection is inside an update bracket.
    void Changed(bool allItems = false);

private:
    TCollection* collection_;
};

// The run time's collection: an owning, ordered container of items of one kind, which it
// creates itself (Add) and copies item by item (Assign). Changes reach the virtual Update:
// an item's own change, an item added through Add (once it is built) or removed, and the
// end of the outermost update bracket, which stands for everything changed inside it.
class TCollection : public QObject {
    Q_OBJECT

public:
    ~TCollection() override;

    int Count() const {
        TakeOwnItems();
        return static_cast<int>(items_.size());
    }
    // Raises EListError "List index (n) out of bounds" outside 0 .. Count - 1.
    TCollectionItem* Items(int index) const;

    TCollectionItem* Add();
    void Delete(int index);
    virtual void Clear();

    // A new item per source item, each filled by its own Assign, after a Clear. Assigning
    // a collection to itself changes nothing; a null source does nothing here.
    virtual void Assign(const TCollection* source);

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

protected:
    explicit TCollection(QObject* parent = nullptr);
    // A new item of the collection's kind, already joined to it.
    virtual TCollectionItem* CreateItem() = 0;
    // Hears every change outside an update bracket: the item that changed, or null when the
    // list as a whole did. Nothing listens here.
    virtual void Update(TCollectionItem* item);
    // The list as a whole changed.
    void Changed();

    // A collection whose items are, for now, another's that it reads through: the first
    // reach for its own items (Count, Items, Add, Assign) makes them, through
    // MakeOwnItems.
    void SetItemsBorrowed(bool borrowed) { itemsBorrowed_ = borrowed; }
    void TakeOwnItems() const {
        if (!itemsBorrowed_)
            return;
        auto* self = const_cast<TCollection*>(this);
        self->itemsBorrowed_ = false;
        self->MakeOwnItems();
    }
    // Fills the collection with its own copies of the borrowed items; called once, with
    // the borrowed mark already off.
    virtual void MakeOwnItems() {}

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* item) { items_.push_back(item); }
    void RemoveItem(TCollectionItem* item);

    std::vector<TCollectionItem*> items_;
    int updateCount_ = 0;
    bool itemsBorrowed_ = false;
};

// Keeps a collection inside BeginUpdate/EndUpdate for a scope, also when the scope raises.
class TCollectionUpdate {
public:
    explicit TCollectionUpdate(TCollection* collection) : collection_(collection) {
        if (collection_)
            collection_->BeginUpdate();
    }
    ~TCollectionUpdate() {
        if (collection_)
            collection_->EndUpdate();
    }
    TCollectionUpdate(const TCollectionUpdate&) = delete;
    TCollectionUpdate& operator=(const TCollectionUpdate&) = delete;

private:
    TCollection* collection_;
};
