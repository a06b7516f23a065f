// Images: frame tables, grid layouts cut on attach, the built-for scale, frame lookups, hit bits
// and the pixel operations on frames.
#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "engine/render/ImageFrame.h"
#include "support/LuaFixture.h"
#include "support/Pixels.h"
#include "tests/engine/render/MemoryImageData.h"

namespace QV {
namespace {

using test::MemoryImageData;
using test::memoryImage;
using testsupport::hex;

// Builds images from Lua layout tables. A built-for size of 0 passes no size in that direction.
class ImageLayout : public testsupport::LuaStateFixture {
protected:
    boost::shared_ptr<Image> layout(const std::string& entry, int32_t builtForWidth = 0, int32_t builtForHeight = 0) {
        auto image = boost::make_shared<Image>();
        image->readLayout(eval(entry), builtForWidth, builtForHeight);
        return image;
    }
};

// Each case reads one frame table. Names and positions give the same rectangle, and fractions are
// cut: h = 4.9 gives 4. With a positive width, maxX = 100 gives x = 100 − 30 = 70. A negative size
// puts x or y on the far edge: minX = 5 with width −10 gives x = 15, and maxY = 50 with height −20
// gives y = 50. sw/sh set the size, ow/oh the full size, and rx/ry the offset.
TEST_F(ImageLayout, FrameTablesReadTheRectByNameOrPositionAndPlaceItByItsEdges) {
    struct Case {
        const char* table;
        Rectangle_t<int32_t> rect;
        int32_t width, height, fullWidth, fullHeight, offsetX, offsetY;
    };
    const Case cases[] = {
        {"{10, 20, 30, 40}", {10, 20, 30, 40}, 30, 40, 30, 40, 0, 0},
        {"{x = 1, y = 2, w = 3, h = 4.9}", {1, 2, 3, 4}, 3, 4, 3, 4, 0, 0},
        {"{maxX = 100, width = 30}", {70, 0, 30, 0}, 30, 0, 30, 0, 0, 0},
        {"{minX = 5, width = -10}", {15, 0, -10, 0}, -10, 0, -10, 0, 0, 0},
        {"{maxY = 50, height = -20}", {0, 50, 0, -20}, 0, -20, 0, -20, 0, 0},
        {"{0, 0, 8, 8, sw = 10, sh = 12, ow = 20, oh = 30, rx = 2, ry = 3}", {0, 0, 8, 8}, 10, 12, 20, 30, 2, 3},
    };
    for (const Case& c : cases) {
        ImageFrame f(eval(c.table));
        EXPECT_EQ(f.rect, c.rect) << c.table;
        EXPECT_EQ(f.width, c.width) << c.table;
        EXPECT_EQ(f.height, c.height) << c.table;
        EXPECT_EQ(f.fullWidth, c.fullWidth) << c.table;
        EXPECT_EQ(f.fullHeight, c.fullHeight) << c.table;
        EXPECT_EQ(f.offsetLeft, c.offsetX) << c.table;
        EXPECT_EQ(f.offsetTop, c.offsetY) << c.table;
        // Without image data there is no texture to measure against, so the frame spans the whole
        // texture in u.
        EXPECT_EQ(f.uSize, 1.0f) << "no image data yet";
    }
}

// Frames are counted from the table, and cells are cut only when image data is attached. Worked
// over 120 × 60: frames 5 and cols 3 make 2 rows of 40 × 30 cells, and frame 4 sits at column 1,
// row 1, that is (40, 30). Frames 2 with cols 4 grows to 4 frames in one row of 30 × 60 cells. An
// empty table gives one frame over the whole image.
TEST_F(ImageLayout, GridsCountTheirFramesAndCutTheirCellsOnAttach) {
    struct Case {
        const char* entry;
        int32_t frames, columns;
        Rectangle_t<int32_t> lastRect;  // over 120 x 60 image data
    };
    const Case cases[] = {
        {"{frames = 5, cols = 3}", 5, 3, {40, 30, 40, 30}},
        {"{cols = 4, rows = 2}", 8, 4, {90, 30, 30, 30}},
        {"{frames = 6, rows = 2}", 6, 3, {80, 30, 40, 30}},
        {"{frames = 2, cols = 4}", 4, 4, {90, 0, 30, 60}},
        {"{frames = 3, rows = 0}", 3, 3, {80, 0, 40, 60}},  // fewer than one row counts as one
        {"{frames = 3, rows = -2}", 3, 3, {80, 0, 40, 60}},
        {"{}", 1, 1, {0, 0, 120, 60}},
    };
    for (const Case& c : cases) {
        auto image = layout(c.entry);
        ASSERT_EQ(image->getFrameCount(), c.frames) << c.entry;
        EXPECT_EQ(image->columns, c.columns) << c.entry;
        image->attach(memoryImage(120, 60));
        EXPECT_EQ(image->getFrame(c.frames - 1)->rect, c.lastRect) << c.entry;
    }
    auto grid = layout("{frames = 5, cols = 3}");
    grid->attach(memoryImage(120, 60));
    EXPECT_EQ(grid->getFrame(3)->rect, (Rectangle_t<int32_t>{0, 30, 40, 30})) << "frame 3 starts the second row";
    // Indices outside 0 to count − 1 give null rather than a frame.
    EXPECT_FALSE(grid->getFrame(-1));
    EXPECT_FALSE(grid->getFrame(5));
    // The first element is frame 0. An image without frames, or a null image, gives null.
    EXPECT_EQ(firstSharedElement(grid), grid->getFrame(0));
    EXPECT_FALSE(firstSharedElement(boost::make_shared<Image>()));
    EXPECT_FALSE(firstSharedElement({}));
}

// A listed "f" wins over frames and cols, and columns becomes −1. Attaching 40 × 20 data sets each
// frame's coordinates from its own rectangle. For the third frame: u = 20 / 40 = 0.5 and vSize = 5
// / 20 = 0.25.
TEST_F(ImageLayout, ListedFramesKeepTheirRectsAndFullSizesWhileGridsLoseThem) {
    auto listed = layout("{f = {{0, 0, 10, 10}, {10, 0, 10, 10}, {20, 0, 5, 5}}, frames = 9, cols = 2, w = 40, h = 30}");
    ASSERT_EQ(listed->getFrameCount(), 3);
    EXPECT_EQ(listed->columns, -1);
    auto data = memoryImage(40, 20);
    listed->attach(data);
    const ImageFrame& third = *listed->getFrame(2);
    EXPECT_EQ(third.rect, (Rectangle_t<int32_t>{20, 0, 5, 5}));
    EXPECT_EQ(third.imageData, data);
    EXPECT_FLOAT_EQ(third.u, 0.5f);
    EXPECT_FLOAT_EQ(third.vSize, 0.25f);
    EXPECT_EQ(third.fullWidth, 40) << "\"w\" and \"h\" survive on listed frames";

    // A grid's cells take w and h when read, but attaching recuts them from the data: 40 / 2 = 20
    // wide, and the full 20 high.
    auto grid = layout("{cols = 2, w = 40, h = 30}");
    EXPECT_EQ(grid->getFrame(1)->fullWidth, 40);
    grid->attach(data);
    EXPECT_EQ(grid->getFrame(1)->fullWidth, 20) << "attaching resets a cell's full size";
    EXPECT_EQ(grid->getFrame(1)->fullHeight, 20);
}

TEST_F(ImageLayout, TheBuiltForSizeScalesSizesButNotRects) {
    // The scale is built-for width divided by created width: 1600 / 1024 = 1.5625. Cells are cut
    // from the data at 32 pixels and then sized 32 × 1.5625 = 50.
    auto grid = layout("{createdWidth = 1024, cols = 2}", 1600, 1200);
    EXPECT_FLOAT_EQ(grid->scale, 1.5625f);
    grid->attach(memoryImage(64, 32));
    const ImageFrame& cell = *grid->getFrame(1);
    EXPECT_EQ(cell.rect, (Rectangle_t<int32_t>{32, 0, 32, 32}));
    EXPECT_EQ(cell.width, 50) << "32 x 1.5625, scaled once";
    EXPECT_EQ(cell.fullHeight, 50);

    // The width decides when there is one; the height only without.
    EXPECT_FLOAT_EQ(layout("{createdHeight = 600}", 1600, 1200)->scale, 1.0f);
    EXPECT_FLOAT_EQ(layout("{createdHeight = 600}", 0, 1200)->scale, 2.0f);
    EXPECT_FLOAT_EQ(layout("{createdWidth = 0}", 1600, 1200)->scale, 1.0f);

    // Listed frames are scaled when read and again when attached.
    auto listed = layout("{createdWidth = 1000, f = {{0, 0, 10, 10, rx = 2}}}", 2000, 0);
    EXPECT_EQ(listed->getFrame(0)->width, 20);
    listed->attach(memoryImage(10, 10));
    EXPECT_EQ(listed->getFrame(0)->width, 40);
    EXPECT_EQ(listed->getFrame(0)->offsetLeft, 8);
    EXPECT_EQ(listed->getFrame(0)->rect.width, 10);
}

TEST_F(ImageLayout, CopiesShareFramesDataButNotFrames) {
    auto base = layout("{cols = 2}");
    // A copy gets frames of its own. Attaching data to the copy leaves the template's frames
    // without data.
    Image copy(*base);
    ASSERT_EQ(copy.getFrameCount(), 2);
    EXPECT_NE(copy.getFrame(0), base->getFrame(0));
    copy.attach(memoryImage(8, 8));
    EXPECT_FALSE(base->getFrame(0)->imageData) << "the template stays without image data";

    // 30 × 20 data cut into 6 frames in 3 columns gives 10 × 10 cells. Frame 5 is at column 2, row
    // 1, that is (20, 10).
    Image made(memoryImage(30, 20), 6, 3);
    EXPECT_EQ(made.getFrame(5)->rect, (Rectangle_t<int32_t>{20, 10, 10, 10}));
    Image huge;
    // Frame counts are clamped to `kMaxFrames`.
    huge.setFrameCount(Image::kMaxFrames + 5);
    EXPECT_EQ(huge.getFrameCount(), Image::kMaxFrames);
}

// A frame over the whole of `data`.
ImageFrame frameOver(const boost::shared_ptr<MemoryImageData>& data) { return ImageFrame(data, {}, 0, 0, 0, 0, 0, 0); }

// Until a mask is built, any point inside the rectangle hits and anything outside misses. The
// mask's threshold level comes from `thresholdLevel`: 0.5 gives 128, so alpha 127 misses and 128
// hits. (0, 4) is two pixels from the opaque (2, 2) along each axis, so radius 1 misses and radius
// 2 reaches it.
TEST(ImageFrameHits, HitBitsFollowTheThresholdAndTheRadiusReachesNearbyPixels) {
    // 5 x 5, one opaque pixel at (2, 2), alpha 127 at (0, 0), 128 at (4, 0).
    auto data = memoryImage(5, 5);
    data->at(2, 2) = 0xFF000000;
    data->at(0, 0) = 0x7F000000;
    data->at(4, 0) = 0x80000000;
    ImageFrame f = frameOver(data);
    EXPECT_TRUE(f.hitTest(0, 4, 0)) << "no bits: the whole rect hits";
    EXPECT_FALSE(f.hitTest(5, 0, 0));
    EXPECT_FALSE(f.hitTest(-1, 0, 0));

    ASSERT_TRUE(f.buildHitMask(0.5f));
    EXPECT_FALSE(f.hitTest(0, 0, 0)) << "alpha 127 misses at 0.5";
    EXPECT_TRUE(f.hitTest(4, 0, 0)) << "alpha 128 hits";
    EXPECT_TRUE(f.hitTest(2, 2, 0));
    EXPECT_FALSE(f.hitTest(0, 4, 1));
    EXPECT_TRUE(f.hitTest(0, 4, 2)) << "two pixels away, within radius 2";

    ASSERT_TRUE(f.buildHitMask(0.0f));
    // The bits are row-major, highest bit first. At level 0 all 25 are set: three full bytes plus
    // 0x80 for bit 24.
    EXPECT_EQ(*f.hitBits, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x80})) << "25 bits, all set";
    ASSERT_TRUE(f.buildHitMask(1.0f));
    // At level 255 only (2, 2) passes. It is index 2 × 5 + 2 = 12, which is byte 12 / 8 = 1,
    // shifted 12 % 8 = 4 from the top, giving 0x08.
    EXPECT_EQ(*f.hitBits, (std::vector<uint8_t>{0x00, 0x08, 0x00, 0x00})) << "only pixel 12: byte 1, bit 3";

    ImageFrame copy(f);
    EXPECT_EQ(copy.hitBits, f.hitBits) << "copies share the bits";

    // When the lock fails, the build fails and the earlier mask is dropped. A frame without image
    // data cannot build one either.
    data->failLocks = true;
    EXPECT_FALSE(f.buildHitMask(0.5f));
    EXPECT_FALSE(f.hitBits);
    EXPECT_FALSE(ImageFrame().buildHitMask(0.5f));
}

TEST(ImageFrameHits, TheOffsetComesOffBeforeTheTest) {
    ImageFrame trimmed = frameOver(memoryImage(4, 4, 0xFF000000));
    // The rectangle is 4 × 4 within a full 10 × 10, offset by (3, 3). Hits are therefore tested at
    // 3 to 6, with the offset subtracted first.
    trimmed.setRects({0, 0, 4, 4}, 10, 10, 3, 3, 0, 0);
    EXPECT_FALSE(trimmed.hitTest(1, 1, 0)) << "in the trimmed margin";
    EXPECT_TRUE(trimmed.hitTest(3, 3, 0));
    EXPECT_FALSE(trimmed.hitTest(7, 7, 0));
}

// The level is the threshold times 255, rounded and clamped to 0..255. For example, 0.5 × 255 =
// 127.5 gives 128, 0.003 × 255 ≈ 0.77 gives 1, and 0.001 × 255 ≈ 0.26 gives 0.
TEST(ImageFrameHits, ThresholdLevels) {
    const std::pair<float, int32_t> cases[] = {{0.0f, 0}, {0.5f, 128}, {1.0f, 255}, {2.0f, 255}, {-1.0f, 0},
                                               {0.001f, 0}, {0.003f, 1}};
    for (auto [threshold, level] : cases) EXPECT_EQ(ImageFrame::thresholdLevel(threshold), level) << threshold;
}

TEST(ImageFramePixels, BlendFollowsTheAlphaRules) {
    struct Case {
        uint32_t source, target;
        float opacity;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x80123456, 0x00000000, 1.0f, 0x80123456},  // transparent target: the source as it is
        {0x80123456, 0xFF0000FF, 0.0f, 0xFF0000FF},  // opacity 0: nothing
        {0xFEAABBCC, 0x80000000, 1.0f, 0xFEAABBCC},  // a >= 254 replaces
        {0x80FF0000, 0xFF0000FF, 1.0f, 0xFF5400A9},  // a 128, f 85
        {0x00FFFFFF, 0xFF0000FF, 1.0f, 0xFF0000FF},  // a 0: target stays
        {0x80FF0000, 0xFF0000FF, -1.0f, 0xFF0000FF}, // negative: nothing
    };
    // Each case blends a 1 × 1 source onto a 1 × 1 target. Only the target pixel is compared.
    for (const Case& c : cases) {
        auto from = memoryImage(1, 1, c.source), to = memoryImage(1, 1, c.target);
        EXPECT_TRUE(ImageFrame::blendRect(frameOver(from), 0, 0, 1, 1, frameOver(to), 0, 0, c.opacity));
        EXPECT_EQ(hex(to->at(0, 0)), hex(c.expected)) << hex(c.source) << " over " << hex(c.target) << " at " << c.opacity;
    }
}

TEST(ImageFramePixels, CopyFillMaskAndEdgesWorkOnTheFramesRects) {
    auto data = memoryImage(4, 4, 0xFF101010);
    ImageFrame right(data, {2, 0, 2, 4}, 0, 0, 0, 0, 0, 0);
    ImageFrame left(data, {0, 0, 2, 4}, 0, 0, 0, 0, 0, 0);
    // Coordinates are relative to the frame's rectangle: (0, 1) in `right` is pixel (2, 1) of the
    // data. The neighbouring pixel of `left` stays untouched.
    ASSERT_TRUE(ImageFrame::fillRect(right, 0, 1, 2, 1, 0xFF00FF00));
    EXPECT_EQ(hex(data->at(2, 1)), "ff00ff00");
    EXPECT_EQ(hex(data->at(1, 1)), "ff101010");
    ASSERT_TRUE(ImageFrame::copyRect(right, 0, 1, 2, 1, left, 0, 3));
    EXPECT_EQ(hex(data->at(1, 3)), "ff00ff00");

    // Mask bits pick channels. Here 4 | 8 writes red and alpha, and 1 afterwards writes blue only;
    // all other channels keep their old values.
    ASSERT_TRUE(ImageFrame::fillRectMasked(left, 0, 0, 1, 1, 4 | 8, 0x80AB0000));
    EXPECT_EQ(hex(data->at(0, 0)), "80ab1010") << "red and alpha only";
    ASSERT_TRUE(ImageFrame::fillRectMasked(left, 0, 0, 1, 1, 1, 0xFFFFFF77));
    EXPECT_EQ(hex(data->at(0, 0)), "80ab1077") << "blue only";

    const uint8_t mask[] = {0x40, 0xFF, 0x10, 0x90};  // 2 x 2
    // The mask has a stride of 2 bytes. Each pixel's alpha drops to the mask's where the mask is
    // lower: 0x40 and 0x90 apply, while 0xFF leaves 0xFF.
    ASSERT_TRUE(ImageFrame::applyMaskAlpha(mask, 2, 0, 0, 2, 2, right, 0, 0));
    EXPECT_EQ(hex(data->at(2, 0)), "40101010");
    EXPECT_EQ(hex(data->at(3, 0)), "ff101010") << "a higher mask alpha leaves the pixel";
    EXPECT_EQ(hex(data->at(3, 1)), "9000ff00");

    // A rectangle reaching past the frame fails: x 1 plus width 2 exceeds `right`'s width of 2,
    // and height 5 exceeds 4. An empty rectangle succeeds without doing anything.
    EXPECT_FALSE(ImageFrame::fillRect(right, 1, 0, 2, 1, 0)) << "past the image data";
    EXPECT_FALSE(ImageFrame::copyRect(right, 0, 0, 1, 5, left, 0, 0));
    EXPECT_TRUE(ImageFrame::fillRect(right, 0, 0, 0, 3, 0)) << "nothing to do";
    data->failLocks = true;
    EXPECT_FALSE(ImageFrame::fillRect(right, 0, 0, 1, 1, 0));
    // A failed lock leaves no lock held behind.
    EXPECT_EQ(data->getLockCount(), 0);

    // Edges: a 2 x 2 block at (1, 1) of a 4 x 4 area, copied out with alpha at most 0x80.
    std::vector<uint32_t> area(16, 0);
    area[5] = 0xFF000001, area[6] = 0xFF000002, area[9] = 0x40000003, area[10] = 0xFF000004;
    // The area is 4 × 4 pixels, 16 bytes per row. Each edge pixel of the block is copied outward
    // with its alpha capped at 0x80: (1, 1) goes to area[1], (2, 2) to area[14] and area[11], and
    // (1, 2) with alpha 0x40 to area[8] unchanged.
    ImageFrame::extendEdges(reinterpret_cast<uint8_t*>(area.data()), 16, 1, 1, 2, 2, 15, 0x80);
    EXPECT_EQ(hex(area[1]), "80000001");
    EXPECT_EQ(hex(area[14]), "80000004");
    EXPECT_EQ(hex(area[8]), "40000003") << "below the limit: kept";
    EXPECT_EQ(hex(area[11]), "80000004");
    EXPECT_EQ(area[0], 0u) << "corners stay";
}

}  // namespace
}  // namespace QV
