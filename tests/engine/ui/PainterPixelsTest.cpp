// The painters' clipping: a transfer cut to what lies inside both images is exactly the pixels a
// pixel-by-pixel check keeps, for every small placement, and large offsets do not overflow.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/ui/PainterPixels.h"

namespace QV {
namespace {

using painter::Transfer;

// The columns i of [0, w) whose source column sx + i and target column tx + i both lie inside.
struct Span {
    int64_t first = -1;
    int64_t count = 0;
};
Span bruteForce(int64_t sx, int64_t tx, int64_t w, int64_t sourceW, int64_t targetW) {
    Span s;
    for (int64_t i = 0; i < w; ++i) {
        if (sx + i >= 0 && sx + i < sourceW && tx + i >= 0 && tx + i < targetW) {
            if (s.count == 0) s.first = i;
            ++s.count;
        }
    }
    return s;
}

TEST(PainterPixels, ClippingKeepsExactlyThePixelsInsideBothImages) {
    // The axes are cut alike, so every placement along one axis is tried, the other axis kept
    // trivially inside.
    for (int64_t sx = -6; sx <= 6; ++sx) {
        for (int64_t tx = -6; tx <= 6; ++tx) {
            for (int64_t w = -2; w <= 8; ++w) {
                for (int64_t sourceW = 0; sourceW <= 5; ++sourceW) {
                    for (int64_t targetW = 0; targetW <= 5; ++targetW) {
                        const Span expected = bruteForce(sx, tx, w, sourceW, targetW);
                        Transfer t{sx, 0, tx, 0, w, 1};
                        const bool left = painter::clip(t, sourceW, 1, targetW, 1);
                        ASSERT_EQ(left, expected.count > 0)
                            << "sx " << sx << " tx " << tx << " w " << w << " in " << sourceW << " / " << targetW;
                        if (!left) continue;
                        ASSERT_EQ(t.w, expected.count);
                        ASSERT_EQ(t.sx, sx + expected.first);
                        ASSERT_EQ(t.tx, tx + expected.first);
                        ASSERT_EQ(t.h, 1);
                    }
                }
            }
        }
    }
}

TEST(PainterPixels, ClippingHugeOffsetsStaysInRange) {
    constexpr int64_t kBig = std::numeric_limits<int32_t>::max();
    struct Case {
        Transfer t;
        bool left;
        Transfer expected;
    };
    const Case cases[] = {
        {{kBig, kBig, -3, -2, 2 * kBig, 2 * kBig}, true, {kBig + 3, kBig + 2, 0, 0, 16, 8}},
        // The source's first pixel would land far beyond the target.
        {{-kBig, -kBig, 0, 0, 2 * kBig, 2 * kBig}, false, {}},
        {{0, 0, -kBig, 3, kBig + 5, 4}, true, {kBig, 0, 0, 3, 5, 4}},
        {{3 * kBig, 0, 0, 0, 10, 10}, false, {}},
        {{2, 2, kBig, kBig, kBig, kBig}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sx " << c.t.sx << " tx " << c.t.tx);
        Transfer t = c.t;
        ASSERT_EQ(painter::clip(t, 3 * kBig, 3 * kBig, 16, 8), c.left);
        if (!c.left) continue;
        EXPECT_EQ(t.sx, c.expected.sx);
        EXPECT_EQ(t.sy, c.expected.sy);
        EXPECT_EQ(t.tx, c.expected.tx);
        EXPECT_EQ(t.ty, c.expected.ty);
        EXPECT_EQ(t.w, c.expected.w);
        EXPECT_EQ(t.h, c.expected.h);
    }
}

}  // namespace
}  // namespace QV
