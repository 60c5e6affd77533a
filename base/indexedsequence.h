#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// A sequence of items (pointers) where inserting at a place, removing an item, reading item
// i and finding the place of an item each take O(log n): a B-tree whose inner nodes count
// the items under each child, with up to 64 items in a leaf and 64 children in an inner
// node, so that a search touches a few contiguous arrays rather than a chain of scattered
// nodes. Each item keeps, in a member named at construction, the leaf it is in (null when
// it is in none); the sequence sets it. Reading items one after another follows the leaf
// read last, so a walk costs O(1) per item.
template <class Item> class IndexedSequence {
public:
    static constexpr int LeafItems = 64;
    static constexpr int InnerChildren = 64;

    struct Inner;
    struct Leaf {
        Inner* parent = nullptr;
        int count = 0;
        Item* items[LeafItems + 1]; // one over, until the split
    };
    using Home = Leaf* Item::*;

    explicit IndexedSequence(Home home) : home_(home) {}
    IndexedSequence(const IndexedSequence&) = delete;
    IndexedSequence& operator=(const IndexedSequence&) = delete;
    ~IndexedSequence() { clear(); }

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Item i (0 <= i < size).
    Item* operator[](int i) const {
        if (!lastLeaf_ || i < lastStart_ || i >= lastStart_ + lastLeaf_->count)
            Locate(i);
        return lastLeaf_->items[i - lastStart_];
    }

    // The place of an item that is in the sequence.
    int IndexOf(const Item* item) const {
        const Leaf* leaf = item->*home_;
        int index =
            static_cast<int>(std::find(leaf->items, leaf->items + leaf->count, item) - leaf->items);
        if (leaf == lastLeaf_)
            return lastStart_ + index;
        const void* node = leaf;
        for (const Inner* up = leaf->parent; up; node = up, up = up->parent)
            index += CountBefore(up, ChildPlace(up, node));
        return index;
    }

    void Insert(int index, Item* item) {
        Forget();
        if (!root_) {
            root_ = new Leaf;
            height_ = 0;
        }
        Path path;
        int at = index;
        void* node = root_;
        for (int level = 0; level < height_; ++level) {
            Inner* inner = static_cast<Inner*>(node);
            int k = 0;
            while (k < inner->count - 1 && at >= inner->counts[k])
                at -= inner->counts[k++];
            ++inner->counts[k];
            path.steps[level] = {inner, k};
            node = inner->children[k];
        }
        Leaf* leaf = static_cast<Leaf*>(node);
        std::copy_backward(leaf->items + at, leaf->items + leaf->count,
                           leaf->items + leaf->count + 1);
        leaf->items[at] = item;
        ++leaf->count;
        item->*home_ = leaf;
        ++size_;
        if (leaf->count > LeafItems)
            SplitLeaf(leaf, path);
    }
    void push_back(Item* item) { Insert(size_, item); }

    void Erase(Item* item) {
        Forget();
        Leaf* leaf = item->*home_;
        Item** place = std::find(leaf->items, leaf->items + leaf->count, item);
        std::copy(place + 1, leaf->items + leaf->count, place);
        --leaf->count;
        item->*home_ = nullptr;
        --size_;
        void* node = leaf;
        for (Inner* up = leaf->parent; up; node = up, up = up->parent)
            --up->counts[ChildPlace(up, node)];
        if (leaf->count == 0)
            RemoveEmpty(leaf);
    }

    // Forgets every item (their leaf members are left as they are).
    void clear() {
        Forget();
        if (root_)
            Free(root_, height_);
        root_ = nullptr;
        height_ = 0;
        size_ = 0;
    }

    // Replaces the items by these, in order, in O(n).
    void Assign(const std::vector<Item*>& items) {
        clear();
        if (items.empty())
            return;
        constexpr int fill = LeafItems * 3 / 4; // room to insert before a split
        std::vector<void*> level;
        std::vector<int> counts;
        for (std::size_t at = 0; at < items.size(); at += fill) {
            Leaf* leaf = new Leaf;
            const std::size_t end = std::min(items.size(), at + fill);
            for (std::size_t i = at; i < end; ++i) {
                leaf->items[leaf->count++] = items[i];
                items[i]->*home_ = leaf;
            }
            level.push_back(leaf);
            counts.push_back(leaf->count);
        }
        height_ = 0;
        while (level.size() > 1) {
            std::vector<void*> upper;
            std::vector<int> upperCounts;
            for (std::size_t at = 0; at < level.size(); at += fill) {
                Inner* inner = new Inner;
                const std::size_t end = std::min(level.size(), at + fill);
                int total = 0;
                for (std::size_t i = at; i < end; ++i) {
                    AddChild(inner, inner->count, level[i], counts[i], height_ == 0);
                    total += counts[i];
                }
                upper.push_back(inner);
                upperCounts.push_back(total);
            }
            level = std::move(upper);
            counts = std::move(upperCounts);
            ++height_;
        }
        root_ = level.front();
        size_ = static_cast<int>(items.size());
    }

    // Every item, in order.
    template <class F> void ForEach(F&& f) const {
        if (root_)
            Walk(root_, height_, f);
    }
    std::vector<Item*> Items() const {
        std::vector<Item*> items;
        items.reserve(static_cast<std::size_t>(size_));
        ForEach([&](Item* item) { items.push_back(item); });
        return items;
    }

    struct Inner {
        Inner* parent = nullptr;
        int count = 0;
        void* children[InnerChildren + 1]; // leaves or inner nodes, by level
        int counts[InnerChildren + 1];     // the items under each child
    };

private:
    struct Step {
        Inner* node;
        int child;
    };
    struct Path {
        Step steps[16]; // from the root; 64^16 items is far beyond reach
    };

    static int CountBefore(const Inner* inner, int child) {
        int sum = 0;
        for (int k = 0; k < child; ++k)
            sum += inner->counts[k];
        return sum;
    }
    static int ChildPlace(const Inner* inner, const void* child) {
        return static_cast<int>(std::find(inner->children, inner->children + inner->count, child) -
                                inner->children);
    }
    static void SetParent(void* child, Inner* parent, bool leafLevel) {
        if (leafLevel)
            static_cast<Leaf*>(child)->parent = parent;
        else
            static_cast<Inner*>(child)->parent = parent;
    }
    static void AddChild(Inner* inner, int k, void* child, int count, bool leafLevel) {
        std::copy_backward(inner->children + k, inner->children + inner->count,
                           inner->children + inner->count + 1);
        std::copy_backward(inner->counts + k, inner->counts + inner->count,
                           inner->counts + inner->count + 1);
        inner->children[k] = child;
        inner->counts[k] = count;
        ++inner->count;
        SetParent(child, inner, leafLevel);
    }

    // The leaf holding item i, and the place of its first item.
    void Locate(int i) const {
        const void* node = root_;
        int start = 0;
        for (int level = 0; level < height_; ++level) {
            const Inner* inner = static_cast<const Inner*>(node);
            int k = 0;
            while (k < inner->count - 1 && i - start >= inner->counts[k])
                start += inner->counts[k++];
            node = inner->children[k];
        }
        lastLeaf_ = static_cast<const Leaf*>(node);
        lastStart_ = start;
    }

    // A leaf one over its room gives its upper half to a new leaf after it; a full parent
    // splits in turn, up to a new root.
    void SplitLeaf(Leaf* leaf, const Path& path) {
        Leaf* right = new Leaf;
        const int keep = leaf->count / 2;
        right->count = leaf->count - keep;
        std::copy(leaf->items + keep, leaf->items + leaf->count, right->items);
        leaf->count = keep;
        for (int i = 0; i < right->count; ++i)
            right->items[i]->*home_ = right;
        AddSibling(leaf, keep, right, right->count, path, height_ - 1);
    }

    // Places a new node after its left sibling (at the given level of the path; -1: the
    // sibling is the root), their counts now those given.
    void AddSibling(void* left, int leftCount, void* right, int rightCount, const Path& path,
                    int level) {
        if (level < 0) {
            Inner* root = new Inner;
            AddChild(root, 0, left, leftCount, height_ == 0);
            AddChild(root, 1, right, rightCount, height_ == 0);
            root_ = root;
            ++height_;
            return;
        }
        Inner* parent = path.steps[level].node;
        const int k = path.steps[level].child;
        const bool leafLevel = level == height_ - 1;
        parent->counts[k] = leftCount;
        AddChild(parent, k + 1, right, rightCount, leafLevel);
        if (parent->count <= InnerChildren)
            return;
        Inner* upper = new Inner;
        const int keep = parent->count / 2;
        int leftTotal = 0;
        for (int c = 0; c < keep; ++c)
            leftTotal += parent->counts[c];
        int rightTotal = 0;
        for (int c = keep; c < parent->count; ++c) {
            upper->children[upper->count] = parent->children[c];
            upper->counts[upper->count++] = parent->counts[c];
            rightTotal += parent->counts[c];
            SetParent(parent->children[c], upper, leafLevel);
        }
        parent->count = keep;
        AddSibling(parent, leftTotal, upper, rightTotal, path, level - 1);
    }

    // Takes an emptied leaf out of its parent, and the parent too when that leaves it
    // empty; a root left with one child gives way to it.
    void RemoveEmpty(Leaf* leaf) {
        Inner* parent = leaf->parent;
        int k = parent ? ChildPlace(parent, leaf) : 0;
        delete leaf;
        while (parent) {
            std::copy(parent->children + k + 1, parent->children + parent->count,
                      parent->children + k);
            std::copy(parent->counts + k + 1, parent->counts + parent->count, parent->counts + k);
            --parent->count;
            if (parent->count > 0 || parent == root_)
                break;
            Inner* up = parent->parent;
            k = ChildPlace(up, parent);
            delete parent;
            parent = up;
        }
        if (!parent) { // the leaf was the root
            root_ = nullptr;
            height_ = 0;
            return;
        }
        while (height_ > 0 && static_cast<Inner*>(root_)->count == 1) {
            Inner* old = static_cast<Inner*>(root_);
            root_ = old->children[0];
            --height_;
            SetParent(root_, nullptr, height_ == 0);
            delete old;
        }
        if (height_ > 0 && static_cast<Inner*>(root_)->count == 0) {
            delete static_cast<Inner*>(root_);
            root_ = nullptr;
            height_ = 0;
        }
    }

    void Free(void* node, int height) {
        if (height > 0) {
            Inner* inner = static_cast<Inner*>(node);
            for (int k = 0; k < inner->count; ++k)
                Free(inner->children[k], height - 1);
            delete inner;
        } else {
            delete static_cast<Leaf*>(node);
        }
    }

    template <class F> static void Walk(void* node, int height, F& f) {
        if (height > 0) {
            Inner* inner = static_cast<Inner*>(node);
            for (int k = 0; k < inner->count; ++k)
                Walk(inner->children[k], height - 1, f);
            return;
        }
        Leaf* leaf = static_cast<Leaf*>(node);
        for (int i = 0; i < leaf->count; ++i)
            f(leaf->items[i]);
    }

    void Forget() const { lastLeaf_ = nullptr; }

    Home home_;
    void* root_ = nullptr;
    int height_ = 0; // inner levels above the leaves
    int size_ = 0;
    mutable const Leaf* lastLeaf_ = nullptr;
    mutable int lastStart_ = 0;
};
