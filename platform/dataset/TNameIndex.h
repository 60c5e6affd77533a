#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <unordered_map>

// Names looked up without regard to case in constant time, so that finding each of a
// dataset's fields or definitions by name does not walk the list once per name. Values are
// filed under a hash of the case-folded name; the caller compares the names of the values
// filed there (several names may share a hash, and several values a name).
template <class T> class TNameIndex {
public:
    void Clear() { map_.clear(); }
    void Add(QStringView name, T value) { map_.emplace(Hash(name), value); }
    void Remove(QStringView name, T value) {
        auto [from, to] = map_.equal_range(Hash(name));
        for (auto it = from; it != to; ++it)
            if (it->second == value) {
                map_.erase(it);
                return;
            }
    }
    // Calls each(value) for every value filed under the name's hash.
    template <class F> void ForEach(QStringView name, F&& each) const {
        auto [from, to] = map_.equal_range(Hash(name));
        for (auto it = from; it != to; ++it)
            each(it->second);
    }

    static std::size_t Hash(QStringView name) {
        std::size_t h = 14695981039346656037ull;
        for (const QChar c : name)
            if (!c.isSurrogate()) // folded as pairs by the comparison; left out here
                h = (h ^ c.toCaseFolded().unicode()) * 1099511628211ull;
        return h;
    }

private:
    std::unordered_multimap<std::size_t, T> map_;
};
