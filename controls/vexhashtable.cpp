/*
 * Places each text by two hashes: the first picks a primary slot, and the second picks one of 16
 * buckets once that slot has had to hold a second entry. Add and Find must compute both hashes
 * alike, or a stored entry could not be found again. Add, Clear and the iteration share one stored
 * position, so a table supports a single walk at a time, and changing its contents ends that walk.
 * A slot that has split stays split, even after Clear.
 */
#include "controls/vexhashtable.h"

namespace {

// A fixed permutation of 0..255 that spreads the text's bytes; fixed so that the iteration
// order, and every message that lists entries in it, is the same in every run.
constexpr std::array<quint8, 256> kPermutation = {
    0,   228, 79,  23,  123, 178, 90,  147, 11,  141, 122, 158, 101, 93,  108, 112, 14,  216, 227,
    143, 57,  138, 76,  166, 38,  105, 242, 39,  188, 29,  86,  109, 209, 218, 214, 102, 135, 97,
    33,  92,  44,  129, 77,  67,  40,  202, 246, 197, 62,  251, 107, 51,  189, 168, 46,  183, 203,
    151, 164, 50,  72,  142, 233, 155, 177, 98,  219, 192, 238, 161, 211, 224, 237, 140, 172, 2,
    114, 41,  137, 186, 250, 139, 78,  18,  53,  160, 63,  132, 4,   80,  73,  152, 121, 37,  111,
    234, 201, 179, 212, 30,  245, 87,  100, 82,  210, 239, 118, 35,  47,  55,  154, 49,  199, 225,
    126, 163, 217, 128, 120, 99,  119, 25,  19,  165, 130, 198, 75,  176, 20,  36,  66,  244, 174,
    159, 117, 148, 131, 144, 187, 94,  171, 84,  194, 83,  32,  5,   22,  157, 240, 68,  247, 191,
    1,   220, 28,  134, 206, 43,  185, 162, 74,  115, 91,  127, 3,   170, 195, 167, 241, 89,  235,
    88,  253, 184, 196, 13,  175, 149, 95,  124, 182, 226, 208, 146, 70,  207, 125, 230, 54,  60,
    9,   34,  65,  150, 200, 213, 85,  26,  236, 145, 45,  24,  249, 181, 21,  16,  252, 221, 48,
    243, 215, 69,  58,  15,  42,  110, 180, 133, 204, 136, 71,  248, 6,   254, 8,   113, 103, 173,
    229, 59,  153, 169, 156, 106, 255, 10,  104, 56,  7,   193, 64,  231, 27,  222, 190, 12,  116,
    52,  232, 31,  96,  61,  81,  17,  223, 205};

// The permutation of a byte's upper-case form (ASCII letters only).
quint8 UpperPermuted(quint8 b) {
    return kPermutation[b >= 'a' && b <= 'z' ? b - ('a' - 'A') : b];
}

// The bytes of a character: its low byte, then its high byte when there is one.
template <class Fn> void ForEachByte(const QString& key, Fn&& fn) {
    // U+0141 yields 0x41 and then 0x01, while a plain A yields only 0x41.
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        fn(quint8(u & 0xFF));
        if (u > 0xFF)
            fn(quint8(u >> 8));
    }
}

quint8 FirstByte(const QString& key) {
    return quint8(key.front().unicode() & 0xFF);
}

// Takes the byte ForEachByte would deliver last, so U+0141 gives 0x01. Like FirstByte, it needs a
// non-empty text.
quint8 LastByte(const QString& key) {
    const char16_t u = key.back().unicode();
    return quint8(u > 0xFF ? u >> 8 : u & 0xFF);
}

} // namespace

THashTable::THashTable() = default;

THashTable::~THashTable() {
    Clear();
}

// Mixes in each permuted byte four bits at a time, low half first, shifting the hash right and
// filling its top four bits, so it never exceeds 16 bits. From 0, a permuted byte 0x5A gives
// 0xA000, then 0x5A00.
quint16 THashTable::PrimaryHash(const QString& key) {
    unsigned h = 0;
    ForEachByte(key, [&h](quint8 b) {
        const unsigned t = kPermutation[b];
        h = (((t ^ h) & 15u) << 12) ^ (h >> 4);
        h = ((((t >> 4) ^ h) & 15u) << 12) ^ (h >> 4);
    });
    // Zero is replaced by a value from 1 to 8 taken from the length; an empty text gives 1.
    if (h == 0)
        h = unsigned(key.size() % 8) + 1;
    return quint16(h);
}

// Depends only on the length and the first and last bytes, ignoring ASCII case, so "abc" and "ABC"
// share a bucket and Find's exact comparison tells them apart.
int THashTable::SecondaryHash(const QString& key) {
    if (key.isEmpty())
        return 0;
    unsigned r = unsigned(key.size());
    // Each step leaves r in 1..16: a length of 3 and a permuted byte of 14 give 17 % 16 + 1 = 2.
    // The final subtraction makes it a valid bucket index.
    r = (r + UpperPermuted(LastByte(key))) % 16 + 1;
    r = (r + UpperPermuted(FirstByte(key))) % 16 + 1;
    return int(r - 1);
}

void THashTable::Add(const QString& key, THashObject* object, bool owned) {
    const quint16 h = PrimaryHash(key);
    if (h >= slots_.size())
        slots_.resize(std::size_t(h) + 1); // the array grows to the largest hash seen
    Slot& slot = slots_[h];
    if (!slot.second && slot.single.empty()) {
        slot.single.push_back({key, object, owned});
    } else {
        // The slot's lone entry moves to its own bucket before the new one is appended. This keeps
        // the single bucket empty once a second level exists, which Find relies on, and keeps
        // equal texts in insertion order.
        if (!slot.second) {
            slot.second = std::make_unique<std::array<Bucket, 16>>();
            Entry first = std::move(slot.single.front());
            slot.single.clear();
            (*slot.second)[std::size_t(SecondaryHash(first.key))].push_back(std::move(first));
        }
        (*slot.second)[std::size_t(SecondaryHash(key))].push_back({key, object, owned});
    }
    ++count_;
    itSlot_ = -1;
}

THashObject* THashTable::Find(const QString& key) const {
    const quint16 h = PrimaryHash(key);
    if (h >= slots_.size())
        return nullptr;
    const Slot& slot = slots_[h];
    const Bucket& bucket =
        slot.second ? (*slot.second)[std::size_t(SecondaryHash(key))] : slot.single;
    for (const Entry& entry : bucket)
        if (entry.key == key)
            return entry.object;
    return nullptr;
}

// Frees the bucket's owned objects and empties it, keeping its room.
void THashTable::FreeOwned(Bucket& bucket) {
    // An object must be owned by at most one entry, because every owned entry deletes its object.
    for (Entry& entry : bucket)
        if (entry.owned)
            delete entry.object;
    bucket.clear();
}

void THashTable::Clear() {
    for (Slot& slot : slots_) {
        FreeOwned(slot.single);
        if (slot.second)
            for (Bucket& bucket : *slot.second)
                FreeOwned(bucket);
    }
    count_ = 0;
    itSlot_ = -1;
}

THashObject* THashTable::IterationAt() {
    if (itSlot_ < 0 || itSlot_ >= int(slots_.size()))
        return nullptr;
    const Slot& slot = slots_[std::size_t(itSlot_)];
    const Bucket& bucket = itSecond_ < 0 ? slot.single : (*slot.second)[std::size_t(itSecond_)];
    return itEntry_ < int(bucket.size()) ? bucket[std::size_t(itEntry_)].object : nullptr;
}

// Moves to the next entry in the table's order; false at the end.
bool THashTable::AdvanceIteration() {
    ++itEntry_;
    // Expects a slot position of 0 or more, which First sets and Next checks.
    while (itSlot_ < int(slots_.size())) {
        const Slot& slot = slots_[std::size_t(itSlot_)];
        const Bucket* bucket = nullptr;
        if (itSecond_ < 0 && !slot.second)
            bucket = &slot.single;
        else if (slot.second && itSecond_ >= 0 && itSecond_ < 16)
            bucket = &(*slot.second)[std::size_t(itSecond_)];
        if (bucket && itEntry_ < int(bucket->size()))
            return true;
        // Next bucket: the second level's slots in order, then the next primary slot.
        itEntry_ = 0;
        // A split slot goes from -1 through buckets 0 to 15 before the next primary slot; an
        // unsplit one moves on at once.
        if (slot.second && itSecond_ < 15) {
            ++itSecond_;
        } else {
            ++itSlot_;
            itSecond_ = -1;
        }
    }
    itSlot_ = -1;
    return false;
}

THashObject* THashTable::First() {
    itSlot_ = 0;
    itSecond_ = -1;
    itEntry_ = -1;
    return AdvanceIteration() ? IterationAt() : nullptr;
}

THashObject* THashTable::Next() {
    if (itSlot_ < 0)
        return nullptr;
    return AdvanceIteration() ? IterationAt() : nullptr;
}
