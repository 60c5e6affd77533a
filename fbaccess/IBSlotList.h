#pragma once

#include <vector>

// Registrations that keep their index while they live: removing one empties its slot and
// the next addition takes the first empty one. Registered objects remember their index, so
// indexes never shift. Slot is T* or QPointer<T> (which empties itself when T goes).
template <class T, class Slot = T*> class TSlotList {
public:
    int Add(T* item) {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (!At(int(i))) {
                slots_[i] = item;
                return int(i);
            }
        }
        slots_.emplace_back(item);
        return int(slots_.size()) - 1;
    }

    // Empties the slot; gives what was there (nullptr for an empty or unknown slot).
    T* Take(int index) {
        T* item = At(index);
        if (item)
            slots_[index] = nullptr;
        return item;
    }

    T* At(int index) const {
        return index >= 0 && index < Slots() ? static_cast<T*>(slots_[index]) : nullptr;
    }

    int Find(const T* item) const {
        if (!item)
            return -1;
        for (int i = 0; i < Slots(); ++i)
            if (At(i) == item)
                return i;
        return -1;
    }

    int Slots() const { return int(slots_.size()); }

    int Count() const {
        int count = 0;
        for (int i = 0; i < Slots(); ++i)
            count += At(i) != nullptr;
        return count;
    }

    // Calls f on every entry by index, so entries may leave or join while it runs.
    template <class F> void ForEach(F f) const {
        for (int i = 0; i < Slots(); ++i)
            if (T* item = At(i))
                f(item);
    }

private:
    std::vector<Slot> slots_;
};
