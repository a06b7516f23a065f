#include "engine/core/Rand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
constexpr unsigned __int128 kModulus = static_cast<unsigned __int128>(1) << 48;

// State after one step from seed 0, in wide arithmetic so it does not share the generator's
// wrap-and-mask shortcut.
uint64_t firstStateFromSeedZero() {
    unsigned __int128 m = kMultiplier;
    return static_cast<uint64_t>((m * m + 11) % kModulus);
}

// The seed whose first step lands on `state`: undoes the xor and the affine step, using the
// multiplier's inverse mod 2^48 (Newton's iteration; the multiplier is odd).
int64_t seedLeadingTo(uint64_t state) {
    const uint64_t mask = (1ULL << 48) - 1;
    uint64_t inverse = kMultiplier;
    for (int i = 0; i < 6; ++i) inverse *= 2 - kMultiplier * inverse;
    uint64_t before = ((state - 11) * inverse) & mask;
    return static_cast<int64_t>(before ^ kMultiplier);
}

TEST(Rand, EqualSeedsGiveEqualSequences) {
    const int64_t seeds[] = {0, 1, -1, 42, std::numeric_limits<int64_t>::min(),
                             std::numeric_limits<int64_t>::max()};
    for (int64_t seed : seeds) {
        SCOPED_TRACE(seed);
        QV::Rand a(seed);
        QV::Random b(seed);  // the global generator's class draws the same numbers
        for (int i = 0; i < 200; ++i) {
            int bits = 1 + i % 32;
            ASSERT_EQ(a.next(bits), b.next(bits)) << "draw " << i;
        }
    }
    QV::Rand zero(0), one(1);
    EXPECT_NE(zero.next(32), one.next(32));
}

TEST(Rand, FirstDrawAfterSeedZeroIsTheTopOfTheFirstState) {
    const uint64_t state = firstStateFromSeedZero();
    for (int bits : {1, 8, 24, 31, 32}) {
        SCOPED_TRACE(bits);
        QV::Rand rand(0);
        auto expected = static_cast<int32_t>(static_cast<uint32_t>(state >> (48 - bits)));
        EXPECT_EQ(rand.next(bits), expected);
    }
    // The top bit of this state is set, so next(32) comes out negative.
    QV::Rand rand(0);
    EXPECT_LT(rand.next(32), 0);
}

TEST(Rand, BitCountsOutsideTheRangeAreClamped) {
    const struct {
        int asked;
        int used;
    } cases[] = {{0, 1}, {-100, 1}, {33, 32}, {64, 32}, {1000, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        QV::Rand a(7), b(7);
        EXPECT_EQ(a.next(c.asked), b.next(c.used));
        EXPECT_EQ(a.next(32), b.next(32));
    }
}

TEST(Rand, NextFloatStaysBelowOne) {
    // The largest 24-bit draw is the worst case: it must give 1 - 2^-24, not round to 1.
    QV::Rand top(seedLeadingTo(0xFFFFFF000000ULL));
    float largest = top.nextFloat();
    EXPECT_LT(largest, 1.0f);
    EXPECT_EQ(largest, 1.0f - 1.0f / 16777216.0f);

    QV::Rand zero(seedLeadingTo(0));
    EXPECT_EQ(zero.nextFloat(), 0.0f);

    QV::Rand a(12345), b(12345);
    for (int i = 0; i < 10000; ++i) {
        float f = a.nextFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        ASSERT_EQ(f, static_cast<float>(b.next(24)) / 16777216.0f);
    }
}

TEST(Rand, NextBytesFillsExactlyTheLengthLowByteFirst) {
    const struct {
        int length;
        int drawsUsed;
    } cases[] = {{0, 0}, {-3, 0}, {1, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        QV::Rand rand(99), twin(99);
        std::vector<uint8_t> buffer(20, 0xAA);
        rand.nextBytes(buffer.data() + 2, c.length);

        std::vector<uint8_t> expected(20, 0xAA);
        for (int d = 0; d < c.drawsUsed; ++d) {
            auto r = static_cast<uint32_t>(twin.next(32));
            for (int k = 0; k < 4 && d * 4 + k < c.length; ++k) {
                expected[2 + d * 4 + k] = static_cast<uint8_t>(r >> (8 * k));
            }
        }
        EXPECT_EQ(buffer, expected);                // guard bytes on both sides untouched
        EXPECT_EQ(rand.next(32), twin.next(32));    // and exactly drawsUsed draws consumed
    }
    QV::Rand rand(1);
    rand.nextBytes(nullptr, 8);  // refused, not a crash
}

}  // namespace
