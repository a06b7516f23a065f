// A nine-slice sprite drawn on GL under a display and read back: a 30 × 30 texture of nine
// flat 10 × 10 blocks stretched over a larger sprite keeps its corner blocks at 10 × 10 and
// stretches the others; a clip rectangle across the sprite cuts it, one away from it hides it.
// Probes stay a few pixels away from every edge, where filtering and rasterisation may go either
// way. Frames are also written to <build>/test-frames/. Skipped without a display.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/SmartPtr.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageData.h"
#include "engine/ui/BorderSprite.h"
#include "support/Pixels.h"
#include "tests/engine/render/RendererTestSupport.h"
#include "tests/engine/ui/TextPixelStage.h"

namespace {

using QV::BorderSprite;
using QV::Graphics;
using QV::SmartPtr;
using testsupport::hex;

constexpr int32_t kWidth = 160;  // 4:3, one pixel per unit
constexpr int32_t kHeight = 120;
constexpr uint32_t kBackground = 0xFF000000;

// The block colours, row by row: corners, edges and the centre all differ.
constexpr uint32_t kBlocks[3][3] = {
    {0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
    {0xFFFFFF00, 0xFFFFFFFF, 0xFF00FFFF},
    {0xFFFF00FF, 0xFF808080, 0xFFFF8000},
};

bool near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d > 8 || d < -8) return false;
    }
    return true;
}

class BorderSpritePixels : public testing::Test {
protected:
    void SetUp() override {
        const std::string why = fonttest::TextPixelStage::skipReason();
        if (!why.empty()) GTEST_SKIP() << why;
        stage.open("border sprite pixels");
        if (HasFatalFailure()) return;
        auto data = stage.getRenderer()->createImageData("nine", 0, 30, 30, false, true);
        ASSERT_TRUE(data);
        ASSERT_TRUE(QV::test::fillImage(*data, [](int32_t x, int32_t y) { return kBlocks[y / 10][x / 10]; }));
        // A sprite from (20, 10) to (140, 100): columns 20–30, 30–130, 130–140; rows 10–20,
        // 20–90, 90–100.
        sprite = new BorderSprite(20, 10, boost::make_shared<QV::Image>(data, 1, 1));
        sprite->setBorders(10, 10, 10, 10);
        sprite->setSize(120, 90);
    }

    std::vector<uint32_t> frame(const QV::Rectangle_t<float>* clip, const std::string& name) {
        return stage.frame(
            [&](Graphics& g) {
                if (clip) g.pushClipRect(*clip);
                sprite->draw(g);
                if (clip) g.popClip();
            },
            name);
    }

    // The block a pixel of the unclipped sprite shows, or the background outside it; -1 for
    // pixels within 3 of an edge of the sprite, a corner cell or the clip, and within 6 inside a
    // stretched cell, where linear filtering blends in half a texel of the next block (a texel
    // is 7 to 10 pixels wide there).
    static int64_t expected(int32_t x, int32_t y, const QV::Rectangle_t<float>* clip) {
        struct Edge {
            int32_t at, before, after;  // pixels left out before and after it
        };
        const Edge columns[4] = {{20, 3, 3}, {30, 3, 6}, {130, 6, 3}, {140, 3, 3}};
        const Edge rows[4] = {{10, 3, 3}, {20, 3, 6}, {90, 6, 3}, {100, 3, 3}};
        auto band = [](const Edge (&edges)[4], int32_t p) {
            for (const Edge& e : edges) {
                if (p >= e.at - e.before && p < e.at + e.after) return -2;
            }
            if (p < edges[0].at || p >= edges[3].at) return -1;
            return p < edges[1].at ? 0 : p < edges[2].at ? 1 : 2;
        };
        if (clip) {
            const int32_t x0 = int32_t(clip->x), x1 = int32_t(clip->x + clip->width);
            const int32_t y0 = int32_t(clip->y), y1 = int32_t(clip->y + clip->height);
            if ((x >= x0 - 3 && x < x0 + 3) || (x >= x1 - 3 && x < x1 + 3) || (y >= y0 - 3 && y < y0 + 3) ||
                (y >= y1 - 3 && y < y1 + 3)) {
                return -1;
            }
            if (x < x0 || x >= x1 || y < y0 || y >= y1) return kBackground;
        }
        const int column = band(columns, x);
        const int row = band(rows, y);
        if (column == -2 || row == -2) return -1;
        if (column == -1 || row == -1) return kBackground;
        return kBlocks[row][column];
    }

    // Counts the probes that show what they should; fails for the first few that do not.
    void compare(const std::vector<uint32_t>& pixels, const QV::Rectangle_t<float>* clip) {
        ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
        int wrong = 0;
        int probed = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const int64_t want = expected(x, y, clip);
                if (want < 0) continue;
                ++probed;
                const uint32_t got = pixels[size_t(y) * kWidth + x];
                if (!near(got, uint32_t(want)) && ++wrong <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << hex(got) << ", expected "
                                  << hex(uint32_t(want));
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << probed << " probes";
    }

    fonttest::TextPixelStage stage{kWidth, kHeight, kBackground};
    SmartPtr<BorderSprite> sprite;
};

TEST_F(BorderSpritePixels, CornersKeepTheirSizeAndTheRestStretches) {
    compare(frame(nullptr, "border_sprite_whole"), nullptr);
}

TEST_F(BorderSpritePixels, AClipAcrossTheSpriteCutsItAndOneAwayHidesIt) {
    struct Case {
        const char* name;
        QV::Rectangle_t<float> clip;
    };
    const Case cases[] = {
        {"border_sprite_clipped", {60, 0, 100, 50}},  // the right half of the top rows
        {"border_sprite_hidden", {0, 105, 160, 15}},  // below the sprite
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        compare(frame(&c.clip, c.name), &c.clip);
    }
}

}  // namespace
