#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// A sequence where inserting at a place, removing an item, reading item i and finding the
// place of an item each take O(log n): a treap ordered by place, each node counting its
// subtree. Callers keep the node of an item as its handle; a handle stays valid until its
// item is erased or the sequence is assigned or cleared. Reading items one after another
// follows the last one read, so a walk costs O(1) per item.
template <class T> class IndexedSequence {
public:
    struct Node {
        T value;
        Node* left = nullptr;
        Node* right = nullptr;
        Node* parent = nullptr;
        int size = 1;
        std::uint32_t priority = 0;
    };

    IndexedSequence() = default;
    IndexedSequence(const IndexedSequence&) = delete;
    IndexedSequence& operator=(const IndexedSequence&) = delete;
    ~IndexedSequence() { clear(); }

    int size() const { return SizeOf(root_); }
    bool empty() const { return root_ == nullptr; }

    // Item i (0 <= i < size).
    Node* At(int i) const {
        if (last_ && i == lastIndex_ + 1)
            last_ = Next(last_);
        else if (!last_ || i != lastIndex_)
            last_ = Descend(i);
        lastIndex_ = i;
        return last_;
    }
    T& operator[](int i) const { return At(i)->value; }

    // The place of an item.
    static int IndexOf(const Node* node) {
        int index = SizeOf(node->left);
        for (; node->parent; node = node->parent)
            if (node == node->parent->right)
                index += SizeOf(node->parent->left) + 1;
        return index;
    }

    Node* Insert(int index, T value) {
        Forget();
        Node* node = new Node{std::move(value)};
        node->priority = NextPriority();
        auto [left, right] = Split(root_, index);
        root_ = Merge(Merge(left, node), right);
        root_->parent = nullptr;
        return node;
    }
    Node* push_back(T value) { return Insert(size(), std::move(value)); }

    void Erase(Node* node) {
        Forget();
        Node* joined = Merge(node->left, node->right);
        Node* parent = node->parent;
        if (joined)
            joined->parent = parent;
        if (!parent)
            root_ = joined;
        else if (parent->left == node)
            parent->left = joined;
        else
            parent->right = joined;
        for (; parent; parent = parent->parent)
            --parent->size;
        delete node;
    }

    void clear() {
        Forget();
        std::vector<Node*> pending;
        if (root_)
            pending.push_back(root_);
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            if (node->left)
                pending.push_back(node->left);
            if (node->right)
                pending.push_back(node->right);
            delete node;
        }
        root_ = nullptr;
    }

    // Replaces the items by these, in order, in O(n); the nodes come back in the same order.
    std::vector<Node*> Assign(std::vector<T> values) {
        clear();
        std::vector<Node*> nodes;
        nodes.reserve(values.size());
        std::vector<Node*> spine; // the right spine of the tree built so far
        for (T& value : values) {
            Node* node = new Node{std::move(value)};
            node->priority = NextPriority();
            Node* lastPopped = nullptr;
            while (!spine.empty() && spine.back()->priority < node->priority) {
                lastPopped = spine.back();
                spine.pop_back();
            }
            node->left = lastPopped;
            if (lastPopped)
                lastPopped->parent = node;
            if (!spine.empty()) {
                spine.back()->right = node;
                node->parent = spine.back();
            }
            spine.push_back(node);
            nodes.push_back(node);
        }
        root_ = spine.empty() ? nullptr : spine.front();
        // Sizes bottom-up: a node's subtree holds nodes on both sides of it in order, so
        // summing children after every descendant is done is a post-order pass.
        for (Node* node : PostOrder())
            node->size = 1 + SizeOf(node->left) + SizeOf(node->right);
        return nodes;
    }

    // The item after a node in order, null after the last.
    static Node* Next(Node* node) {
        if (node->right) {
            node = node->right;
            while (node->left)
                node = node->left;
            return node;
        }
        while (node->parent && node == node->parent->right)
            node = node->parent;
        return node->parent;
    }
    Node* First() const {
        Node* node = root_;
        while (node && node->left)
            node = node->left;
        return node;
    }

private:
    static int SizeOf(const Node* node) { return node ? node->size : 0; }
    static void Update(Node* node) {
        node->size = 1 + SizeOf(node->left) + SizeOf(node->right);
        if (node->left)
            node->left->parent = node;
        if (node->right)
            node->right->parent = node;
    }

    Node* Descend(int i) const {
        Node* node = root_;
        while (node) {
            const int left = SizeOf(node->left);
            if (i < left) {
                node = node->left;
            } else if (i == left) {
                return node;
            } else {
                i -= left + 1;
                node = node->right;
            }
        }
        return nullptr;
    }

    // The first count items and the rest.
    static std::pair<Node*, Node*> Split(Node* node, int count) {
        if (!node)
            return {nullptr, nullptr};
        if (SizeOf(node->left) >= count) {
            auto [left, right] = Split(node->left, count);
            node->left = right;
            Update(node);
            if (left)
                left->parent = nullptr;
            return {left, node};
        }
        auto [left, right] = Split(node->right, count - SizeOf(node->left) - 1);
        node->right = left;
        Update(node);
        if (right)
            right->parent = nullptr;
        return {node, right};
    }

    static Node* Merge(Node* left, Node* right) {
        if (!left || !right)
            return left ? left : right;
        if (left->priority > right->priority) {
            left->right = Merge(left->right, right);
            Update(left);
            return left;
        }
        right->left = Merge(left, right->left);
        Update(right);
        return right;
    }

    std::vector<Node*> PostOrder() const {
        std::vector<Node*> order;
        std::vector<Node*> pending;
        if (root_)
            pending.push_back(root_);
        while (!pending.empty()) {
            Node* node = pending.back();
            pending.pop_back();
            order.push_back(node);
            if (node->left)
                pending.push_back(node->left);
            if (node->right)
                pending.push_back(node->right);
        }
        return {order.rbegin(), order.rend()}; // children before their parents
    }

    std::uint32_t NextPriority() {
        seed_ ^= seed_ << 13;
        seed_ ^= seed_ >> 17;
        seed_ ^= seed_ << 5;
        return seed_;
    }
    void Forget() const { last_ = nullptr; }

    Node* root_ = nullptr;
    std::uint32_t seed_ = 2463534242u;
    mutable Node* last_ = nullptr;
    mutable int lastIndex_ = -1;
};
