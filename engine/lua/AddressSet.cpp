#include "engine/lua/AddressSet.h"

namespace QV {

bool AddressSet::insert(const void* address) {
    if (!address || contains(address)) return false;
    if ((count + 1) * 2 > slots.size()) grow();
    std::size_t i = home(address);
    while (slots[i]) i = (i + 1) & mask;
    slots[i] = address;
    ++count;
    return true;
}

bool AddressSet::erase(const void* address) {
    if (!address || slots.empty()) return false;
    std::size_t hole = home(address);
    while (slots[hole] != address) {
        if (!slots[hole]) return false;
        hole = (hole + 1) & mask;
    }
    // Later members of the run move back into the hole when their home lies at or before it,
    // so that every member stays reachable from its home without a gap (no tombstones).
    for (std::size_t j = (hole + 1) & mask; slots[j]; j = (j + 1) & mask) {
        if (((j - home(slots[j])) & mask) >= ((j - hole) & mask)) {
            slots[hole] = slots[j];
            hole = j;
        }
    }
    slots[hole] = nullptr;
    --count;
    return true;
}

void AddressSet::grow() {
    const std::size_t capacity = slots.empty() ? 64 : slots.size() * 2;
    std::vector<const void*> old(capacity, nullptr);  // when this throws, the set is as it was
    old.swap(slots);
    mask = capacity - 1;
    shift = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift;
    for (const void* address : old) {
        if (!address) continue;
        std::size_t i = home(address);
        while (slots[i]) i = (i + 1) & mask;
        slots[i] = address;
    }
}

}  // namespace QV
