#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QV {

// A set of addresses in one flat array (open addressing, linear probing, at most half full),
// so that asking whether an address is in it reads one or two neighbouring slots and never
// allocates. Null is never a member. Grows, never shrinks. Not thread-safe: its owner decides
// who may touch it.
class AddressSet {
public:
    bool contains(const void* address) const {
        if (!address || slots.empty()) return false;
        for (std::size_t i = home(address);; i = (i + 1) & mask) {
            const void* at = slots[i];
            if (at == address) return true;
            if (!at) return false;
        }
    }
    // False when the address is null or already a member.
    bool insert(const void* address);
    // False when the address is not a member.
    bool erase(const void* address);
    std::size_t size() const { return count; }

private:
    // Fibonacci hashing: the top bits of the product, so that addresses a fixed stride apart
    // (objects of one size) spread over the table.
    std::size_t home(const void* address) const {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> shift);
    }
    void grow();

    std::vector<const void*> slots;  // null: free
    std::size_t mask = 0;
    unsigned shift = 64;
    std::size_t count = 0;
};

}  // namespace QV
