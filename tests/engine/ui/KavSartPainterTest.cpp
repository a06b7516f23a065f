// The Kav and Sart painters: side offsets that let the centre reach under the edges, scale
// offsets that widen it, the centre picture shown once from its middle, transparent border
// strips, the Sart corner mask, and every transfer kept inside both images.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <limits>
#include <string>

#include "engine/lua/LuaVar.h"
#include "engine/render/ImageFrame.h"
#include "engine/resources/Mask.h"
#include "engine/ui/KavPainter.h"
#include "engine/ui/SartPainter.h"
#include "support/LuaFixture.h"
#include "tests/engine/ui/PainterTestSupport.h"

namespace QV {
namespace {

using namespace paintertest;

constexpr uint32_t kFill = 0xFF123456u;
constexpr uint32_t kStrip = kFill & 0x00FFFFFFu;  // the fill made transparent

// Exposes the border widths the painters compute.
template <typename P>
class Probe : public Given<P> {
public:
    using P::border;
    // Edge images of that thickness that have a size but no pixels, so they set the border
    // and leave the canvas as the centre painted it.
    void ghostEdges(int32_t thickness) {
        for (int32_t i : {1, 3, 5, 7}) {
            auto frame = boost::make_shared<ImageFrame>();
            frame->width = frame->fullWidth = thickness;
            frame->height = frame->fullHeight = thickness;
            this->give(i, frame);
        }
    }
};

class KavSartPainterTest : public testsupport::ApplicationLuaFixture {};

TEST_F(KavSartPainterTest, SideOffsetsThinTheBorder) {
    struct Case {
        const char* desc;
        int64_t left, top, right, bottom;
    };
    const Case cases[] = {
        {"{}", 20, 20, 20, 20},
        {"{ sides_offset_x = 4 }", 16, 20, 16, 20},
        {"{ sides_offset_y = 25 }", 20, 0, 20, 0},
        {"{ sides_offset_x = -3, sides_offset_y = 20 }", 23, 0, 23, 0},
        {"{ sides_offset_x = '4' }", 20, 20, 20, 20},
        {"{ sides_offset_x = -2147483648 }", 2147483668LL, 20, 2147483668LL, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        Probe<KavPainter> p;
        p.ghostEdges(20);
        p.readDescription(eval(c.desc));
        const auto b = p.border();
        EXPECT_EQ(b.left, c.left);
        EXPECT_EQ(b.top, c.top);
        EXPECT_EQ(b.right, c.right);
        EXPECT_EQ(b.bottom, c.bottom);
    }
}

TEST_F(KavSartPainterTest, TheCentreReachesUnderTheSideEdges) {
    Probe<KavPainter> p;
    p.giveNine(20, 20, false);
    Picture centre = picture(80, 50, [](int32_t x, int32_t y) { return coded(4, x, y); });
    p.give(4, centre.frame);
    p.readDescription(eval("{ sides_offset_x = 4 }"));
    // left = right = 16, top = bottom = 20: the area is 68 × 40 at (16, 20), so ox = 6, oy = 5.
    Canvas c(100, 80, kFill);
    ASSERT_TRUE(p.paintInto(c.frame));
    EXPECT_EQ(hex(c.at(20, 20)), hex(coded(4, 10, 5)));
    EXPECT_EQ(hex(c.at(79, 59)), hex(coded(4, 69, 44)));
    // The edges are drawn over the centre where it reaches under them, corners over all.
    EXPECT_EQ(hex(c.at(17, 30)), hex(Given<KavPainter>::nineColour(3)));
    EXPECT_EQ(hex(c.at(82, 30)), hex(Given<KavPainter>::nineColour(5)));
    EXPECT_EQ(hex(c.at(0, 0)), hex(Given<KavPainter>::nineColour(0)));
    EXPECT_EQ(hex(c.at(99, 79)), hex(Given<KavPainter>::nineColour(8)));
    EXPECT_EQ(c.touchedOutside(), 0);
}

TEST_F(KavSartPainterTest, TheCentrePictureIsShownOnceFromItsMiddle) {
    // Ghost edges 20 thick on a 100 × 80 canvas: the area is 60 × 40 at (20, 20).
    struct Case {
        const char* what;
        const char* desc;
        int32_t pictureW, pictureH;
        // Canvas x of the first and last picture column, and those columns; -1: not shown.
        int32_t firstX, firstColumn, lastX, lastColumn;
        int32_t firstY, firstRow;
    };
    const Case cases[] = {
        {"even difference", "{}", 80, 50, 20, 10, 79, 69, 20, 5},
        // 21 more: 10 cut at the start and 11 at the end.
        {"odd difference", "{}", 81, 51, 20, 10, 79, 69, 20, 5},
        // Smaller: ox = (55 - 60) / 2 = -2, toward zero; the copy is clipped to the picture.
        {"smaller picture", "{}", 55, 36, 22, 0, 76, 54, 22, 0},
        // Ten more columns to the right: ox = (80 - 70) / 2 = 5.
        {"scale offset x 10", "{ scale_offset_x = 10 }", 80, 50, 20, 5, 89, 74, 20, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe<KavPainter> p;
        p.ghostEdges(20);
        Picture centre = picture(c.pictureW, c.pictureH, [](int32_t x, int32_t y) { return coded(4, x, y); });
        p.give(4, centre.frame);
        p.readDescription(eval(c.desc));
        Canvas canvas(100, 80, kFill);
        ASSERT_TRUE(p.paintInto(canvas.frame));
        EXPECT_EQ(hex(canvas.at(c.firstX, c.firstY)), hex(coded(4, c.firstColumn, c.firstRow)));
        EXPECT_EQ(hex(canvas.at(c.lastX, c.firstY)), hex(coded(4, c.lastColumn, c.firstRow)));
        // Left of the picture: the left strip (transparent) or the untouched centre.
        const uint32_t before = canvas.at(c.firstX - 1, c.firstY);
        EXPECT_TRUE(before == kStrip || before == kFill) << hex(before);
        // The border strips lost their alpha and kept their colour.
        EXPECT_EQ(hex(canvas.at(0, 0)), hex(kStrip));
        EXPECT_EQ(hex(canvas.at(50, 79)), hex(kStrip));
        EXPECT_EQ(hex(canvas.at(99, 40)), hex(kStrip));
        EXPECT_EQ(canvas.touchedOutside(), 0);
    }
}

TEST_F(KavSartPainterTest, NoTopBorderMeansNoTopStripAndNoCentreCopy) {
    Probe<KavPainter> p;
    p.ghostEdges(20);
    Picture centre = flat(200, 200, 0xFF00FF00u);
    p.give(4, centre.frame);
    p.readDescription(eval("{ sides_offset_y = 30 }"));
    Canvas c(100, 80, kFill);
    ASSERT_TRUE(p.paintInto(c.frame));
    EXPECT_EQ(hex(c.at(50, 0)), hex(kFill));
    EXPECT_EQ(hex(c.at(50, 40)), hex(kFill));
    EXPECT_EQ(hex(c.at(0, 40)), hex(kStrip));
}

TEST_F(KavSartPainterTest, HugeOffsetsAreClippedToBothImages) {
    const char* descs[] = {
        "{ scale_offset_x = 100000, scale_offset_y = 100000 }",
        "{ scale_offset_x = -100000, scale_offset_y = 2147483647 }",
        "{ sides_offset_x = 2147483647, sides_offset_y = -2147483648 }",
        "{ sides_offset_x = -2147483648, scale_offset_x = 2147483647 }",
    };
    for (const char* desc : descs) {
        SCOPED_TRACE(desc);
        for (bool withPicture : {true, false}) {
            Probe<KavPainter> p;
            p.giveNine(20, 20, false);
            Picture centre = picture(30, 30, [](int32_t x, int32_t y) { return coded(4, x, y); });
            if (withPicture) p.give(4, centre.frame);
            p.readDescription(eval(desc));
            Canvas c(64, 48, kFill);
            ASSERT_TRUE(p.paintInto(c.frame));
            EXPECT_EQ(c.touchedOutside(), 0);
            EXPECT_EQ(hex(c.at(0, 0)), hex(Given<KavPainter>::nineColour(0)));
        }
    }
}

// ---- Sart

// A 64 × 64 mask whose quadrants have the alphas 0x10, 0x20, 0x30, 0x40 (row by row).
boost::shared_ptr<Mask> quadrantMask(int32_t size = 64) {
    Picture art = picture(size, size, [size](int32_t x, int32_t y) {
        const uint32_t quadrant = uint32_t(x >= size / 2) + 2u * uint32_t(y >= size / 2);
        return (0x10u * (quadrant + 1)) << 24 | 0x00FFFFFFu;
    });
    return boost::make_shared<Mask>(*art.frame, Mask::kBytes, 0.5f);
}

class SartProbe : public Probe<SartPainter> {
public:
    void giveMask(const boost::shared_ptr<Mask>& mask) { cornerMask = mask; }
};

TEST_F(KavSartPainterTest, SartMaskQuadrantsSitTenPixelsInExceptAtTheTop) {
    SartProbe p;
    p.giveMask(quadrantMask());
    // No images: the centre colour fills the whole frame, opaque.
    Canvas c(120, 100, kFill);
    ASSERT_TRUE(p.paintInto(c.frame));
    struct Probe {
        int32_t x, y;
        uint32_t alpha;
    };
    // Quadrants at (10, 0), (W - 42, 0), (10, H - 42), (W - 42, H - 42), each 32 × 32.
    const Probe probes[] = {
        {10, 0, 0x10},  {41, 31, 0x10}, {9, 0, 0xFF},   {42, 0, 0xFF},   {10, 32, 0xFF},  {78, 0, 0x20},
        {109, 31, 0x20}, {77, 0, 0xFF}, {110, 0, 0xFF}, {10, 58, 0x30},  {41, 89, 0x30},  {10, 57, 0xFF},
        {10, 90, 0xFF}, {78, 58, 0x40}, {109, 89, 0x40}, {110, 89, 0xFF}, {109, 90, 0xFF}, {60, 50, 0xFF},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(testing::Message() << "(" << probe.x << ", " << probe.y << ")");
        EXPECT_EQ(hex(c.at(probe.x, probe.y)), hex(probe.alpha << 24 | 0x00FFFFFFu));
    }
    EXPECT_EQ(c.touchedOutside(), 0);
}

TEST_F(KavSartPainterTest, SartIgnoresTheScaleOffsets) {
    SartProbe p;
    p.ghostEdges(20);
    Picture centre = picture(80, 50, [](int32_t x, int32_t y) { return coded(4, x, y); });
    p.give(4, centre.frame);
    p.readDescription(eval("{ scale_offset_x = 10, scale_offset_y = 10 }"));
    EXPECT_EQ(p.getScaleOffsetX(), 10);
    Canvas c(100, 80, kFill);
    ASSERT_TRUE(p.paintInto(c.frame));
    EXPECT_EQ(hex(c.at(20, 20)), hex(coded(4, 10, 5)));
    EXPECT_EQ(hex(c.at(80, 40)), hex(kStrip));
}

TEST_F(KavSartPainterTest, MaskLargerThanTheFrameIsClipped) {
    for (int32_t size : {20, 30, 52}) {
        SCOPED_TRACE(size);
        SartProbe p;
        p.giveMask(quadrantMask(64));
        Canvas c(size, size, kFill);
        ASSERT_TRUE(p.paintInto(c.frame));
        EXPECT_EQ(c.touchedOutside(), 0);
        EXPECT_EQ(c.data->lockCount, 0);
    }
}

TEST_F(KavSartPainterTest, CornerMaskNamingNothingGivesNoMask) {
    SartPainter p;
    p.readDescription(eval("{ cornermask = 'nothing', section = 'ui' }"));
    EXPECT_EQ(p.getCornerMaskName(), "nothing");
    EXPECT_EQ(p.getCornerMask(), nullptr);
    p.readDescription(eval("{ cornermask = 5 }"));
    EXPECT_EQ(p.getCornerMaskName(), "nothing");
}

}  // namespace
}  // namespace QV
