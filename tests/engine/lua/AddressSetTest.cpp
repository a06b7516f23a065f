#include "engine/lua/AddressSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

namespace QV {
namespace {

const void* at(std::uintptr_t n) { return reinterpret_cast<const void*>(n); }

// Random inserts and removals against std::set, over addresses packed closely (objects of one
// size side by side) and a few far apart, so that probe runs form, wrap around the end of the
// table and lose members from their middle; checked through several growths.
TEST(AddressSetTest, AgreesWithAnOrderedSetThroughGrowthAndRemovals) {
    std::mt19937 random(7);
    std::vector<const void*> pool;
    for (std::uintptr_t i = 1; i <= 3000; ++i) pool.push_back(at(0x10000 + 48 * i));
    for (std::uintptr_t i = 1; i <= 200; ++i) pool.push_back(at(i * 0x100000000ULL + 8));
    AddressSet set;
    std::set<const void*> reference;
    for (int step = 0; step < 40000; ++step) {
        const void* address = pool[random() % pool.size()];
        // Mostly inserts early, mostly removals late: the set grows, then empties out.
        const bool insert = static_cast<int>(random() % 40000) >= step;
        if (insert) {
            ASSERT_EQ(set.insert(address), reference.insert(address).second) << "step " << step;
        } else {
            ASSERT_EQ(set.erase(address), reference.erase(address) == 1) << "step " << step;
        }
        if (step % 997 == 0) {
            for (const void* a : pool) ASSERT_EQ(set.contains(a), reference.count(a) == 1) << "step " << step;
        }
    }
    ASSERT_EQ(set.size(), reference.size());
    for (const void* a : pool) EXPECT_EQ(set.contains(a), reference.count(a) == 1);
}

TEST(AddressSetTest, NullIsNeverAMember) {
    AddressSet set;
    EXPECT_FALSE(set.contains(nullptr));
    EXPECT_FALSE(set.erase(at(16)));  // nothing allocated yet
    EXPECT_FALSE(set.insert(nullptr));
    EXPECT_TRUE(set.insert(at(16)));
    EXPECT_FALSE(set.insert(at(16)));
    EXPECT_FALSE(set.contains(nullptr));
    EXPECT_FALSE(set.erase(nullptr));
    EXPECT_EQ(set.size(), 1u);
}

}  // namespace
}  // namespace QV
