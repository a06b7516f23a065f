// The nine-image frame painter: fitting sizes to whole tiles, reading its description, painting
// corners, edges and centre (copied or blended, tiled or centred), the repaint mark, and the
// background image it creates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Lockable.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/ui/DialogPainter.h"
#include "engine/ui/KavPainter.h"
#include "engine/ui/ReadField.h"
#include "engine/ui/SartPainter.h"
#include "engine/window/GameWindowWin32.h"
#include "support/LuaFixture.h"
#include "tests/engine/ui/PainterTestSupport.h"

namespace QV {
namespace {

using namespace paintertest;

// Each test here gets the application Lua fixture, so descriptions are written as Lua table text
// and read back with eval.
class DialogPainterTest : public testsupport::ApplicationLuaFixture {};

// ---- Fitting

TEST_F(DialogPainterTest, FittingAddsWholeTilesToTheCorners) {
    // One setup per case: every image is square, so the same expected size is checked on both
    // axes.
    struct Case {
        const char* what;
        int32_t corner;   // corners are corner × corner; 0: none
        int32_t edge;     // edges are edge × edge; 0: none
        int32_t centre;   // 0: none
        float wanted;
        float width;
    };
    // Worked case: two 16-pixel corners make 32, leaving 100 − 32 = 68; 68 / 16 = 4.25 rounds up
    // to 5 tiles, so 32 + 80 = 112. With no edge tile the 10-pixel centre tile gives 32 + 7 × 10 =
    // 102. With no tile at all, or no image at all, the wanted size comes back unchanged.
    const Case cases[] = {
        {"nine 16-pixel images, wanted 100", 16, 16, 16, 100.0f, 112.0f},
        {"wanted 20: no tile fits beyond the corners", 16, 16, 16, 20.0f, 32.0f},
        {"wanted exactly corners and tiles", 16, 16, 16, 48.0f, 48.0f},
        {"wanted below the corners", 16, 16, 16, 10.0f, 32.0f},
        {"no edge tile: the centre tile counts", 16, 0, 10, 100.0f, 102.0f},
        {"no tile at all: the wanted size", 16, 0, 0, 100.0f, 100.0f},
        // Below the corners with a tile below the wanted size the count would turn negative
        // and the result (32) fall below the corners.
        {"32-pixel corners, 16-pixel tile, wanted 20", 32, 16, 16, 20.0f, 64.0f},
        {"no image at all", 0, 0, 0, 75.5f, 75.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh painter per case, so images given in an earlier case cannot carry over.
        Given<DialogPainter> p;
        // The nine slots run in reading order: 0, 2, 6 and 8 are corners, 1, 3, 5 and 7 the edges,
        // and 4 the centre.
        for (int32_t i : {0, 2, 6, 8})
            if (c.corner) p.give(i, flat(c.corner, c.corner, 0xFF000000u).frame);
        for (int32_t i : {1, 3, 5, 7})
            if (c.edge) p.give(i, flat(c.edge, c.edge, 0xFF000000u).frame);
        if (c.centre) p.give(4, flat(c.centre, c.centre, 0xFF000000u).frame);
        // Square images make the horizontal and vertical fit agree, and one expected value serves
        // both.
        EXPECT_EQ(p.fitWidth(c.wanted), c.width);
        EXPECT_EQ(p.fitHeight(c.wanted), c.width);
    }
}

TEST_F(DialogPainterTest, FittingReadsEachAxisFromItsOwnImages) {
    // Every side gets its own size, so reading an image from the wrong axis would change a result.
    Given<DialogPainter> p;
    // Left corners 10 wide, right ones 6; top and bottom corners 8 and 4 high; edge tiles
    // 5 wide (top and bottom) and 7 high (left and right).
    p.give(0, flat(10, 8, 0xFF000000u).frame);
    p.give(2, flat(6, 8, 0xFF000000u).frame);
    p.give(6, flat(10, 4, 0xFF000000u).frame);
    p.give(8, flat(6, 4, 0xFF000000u).frame);
    p.give(1, flat(5, 8, 0xFF000000u).frame);
    p.give(7, flat(5, 4, 0xFF000000u).frame);
    p.give(3, flat(10, 7, 0xFF000000u).frame);
    p.give(5, flat(6, 7, 0xFF000000u).frame);
    // The 10- and 6-wide corners sum to 16, leaving 14 for 5-wide tiles; 2.8 rounds up to 3.
    EXPECT_EQ(p.fitWidth(30.0f), 31.0f);   // 16 + 3 × 5
    // The 8- and 4-high corners sum to 12, leaving 18 for 7-high tiles; about 2.57 rounds up to 3.
    EXPECT_EQ(p.fitHeight(30.0f), 33.0f);  // 12 + 3 × 7
    // Fitting uses the nominal size, not the pixels.
    p.getImage(1)->fullWidth = 8;
    p.getImage(7)->fullWidth = 8;
    EXPECT_EQ(p.fitWidth(30.0f), 32.0f);  // 16 + 2 × 8
}

// Both subclasses get nine 16-pixel images, yet the wanted size comes back untouched, fractions
// such as 20.5 included.
TEST_F(DialogPainterTest, KavAndSartNeverFit) {
    Given<KavPainter> kav;
    Given<SartPainter> sart;
    kav.giveNine(16, 16);
    sart.giveNine(16, 16);
    EXPECT_EQ(kav.fitWidth(100.0f), 100.0f);
    EXPECT_EQ(kav.fitHeight(20.5f), 20.5f);
    EXPECT_EQ(sart.fitWidth(7.0f), 7.0f);
}

// ---- Description

TEST_F(DialogPainterTest, DescriptionKeys) {
    DialogPainter p;
    p.readDescription(eval(R"({ section = "ui", images = { "a", "", "c" }, clearImageOnLock = true,
        clearColor = 0xFF102030, centerColor = { 1, 0, 1, 0 }, centerAlpha = 0.5, centerImages = true,
        useCopyToDrawBorder = false })"));
    // Each key read here lands in its own getter: section, image names, both flags, both colours.
    EXPECT_EQ(p.getSection(), "ui");
    ASSERT_EQ(p.getImageNames().size(), 3);
    EXPECT_EQ(p.getImageNames()[0], "a");
    // An empty name keeps its slot, so the names after it stay at their indices.
    EXPECT_EQ(p.getImageNames()[1], "");
    EXPECT_EQ(p.getImageNames()[2], "c");
    EXPECT_TRUE(p.getClearImageOnLock());
    EXPECT_EQ(hex(p.getClearColor().getPacked()), hex(0xFF102030u));
    // The top byte 0x80 comes from centerAlpha 0.5, not from the alpha the colour table gives.
    EXPECT_EQ(hex(p.getCenterColor().getPacked()), hex(0x8000FF00u));
    EXPECT_TRUE(p.getCenterImages());
    EXPECT_FALSE(p.getUseCopyToDrawBorder());
    // Without bounds or offset keys the painter keeps no offsets at all.
    EXPECT_EQ(p.getOffsets(), nullptr);

    // Values of the wrong kind change nothing.
    p.readDescription(eval(R"({ section = 5, images = "x", clearImageOnLock = 1, centerImages = "yes",
        useCopyToDrawBorder = 0, clearColor = true })"));
    EXPECT_EQ(p.getSection(), "ui");
    EXPECT_EQ(p.getImageNames().size(), 3);
    // A number is refused where a boolean flag is expected, so 1 and 0 are not read as true and
    // false.
    EXPECT_TRUE(p.getClearImageOnLock());
    EXPECT_TRUE(p.getCenterImages());
    EXPECT_FALSE(p.getUseCopyToDrawBorder());
    EXPECT_EQ(hex(p.getClearColor().getPacked()), hex(0xFF102030u));
}

TEST_F(DialogPainterTest, CenterAlphaTakesNumbersStringsAndTables) {
    struct Case {
        const char* alpha;
        uint32_t colour;
    };
    // 0.5 × 255 rounds to 0x80 and 0.25 × 255 to 0x40. A string is read as its number, an empty
    // table gives alpha 0, and true or an absent key leave the default opaque white.
    const Case cases[] = {
        {"0.5", 0x80FFFFFFu}, {"'0.25'", 0x40FFFFFFu}, {"{}", 0x00FFFFFFu}, {"true", 0xFFFFFFFFu}, {"nil", 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        DialogPainter p;
        p.readDescription(eval(std::string("{ centerAlpha = ") + c.alpha + " }"));
        EXPECT_EQ(hex(p.getCenterColor().getPacked()), hex(c.colour));
    }
}

TEST_F(DialogPainterTest, OffsetsFromBoundsOrTheOffsetKeys) {
    struct Case {
        const char* desc;
        bool present;
        PainterOffsets expected;
    };
    // Expected values are in left, right, top, bottom order, the same order as the bounds list.
    // Fractions truncate toward zero and missing entries are 0. A named offsetTop inside bounds
    // replaces the third entry, and a non-number entry reads 0. A bounds that is not a table falls
    // through to the offset keys, a bounds table wins over them, and 1e300 clamps to the largest
    // int32.
    const Case cases[] = {
        {"{ bounds = { 1, 2, 3, 4 } }", true, {1, 2, 3, 4}},
        {"{ bounds = { 1.9, -2.5 } }", true, {1, -2, 0, 0}},
        {"{ bounds = { offsetTop = 7, 1, 2, 3, 4 } }", true, {1, 2, 7, 4}},
        {"{ bounds = { 'a', 2, 3, 4 } }", true, {0, 2, 3, 4}},
        {"{ offsetLeft = 5, offsetBottom = 6 }", true, {5, 0, 0, 6}},
        {"{ offsetTop = 2 }", true, {0, 0, 2, 0}},
        // The first key present decides: a string there means no offsets.
        {"{ offsetLeft = '5', offsetRight = 6 }", false, {}},
        {"{ bounds = 3, offsetRight = 6 }", true, {0, 6, 0, 0}},
        {"{ bounds = { 1, 2, 3, 4 }, offsetLeft = 9 }", true, {1, 2, 3, 4}},
        {"{ offsetLeft = 1e300 }", true, {2147483647, 0, 0, 0}},
        {"{}", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        DialogPainter p;
        p.readDescription(eval(c.desc));
        // ASSERT rather than EXPECT: a mismatch ends the test before getOffsets() is dereferenced
        // below.
        ASSERT_EQ(p.getOffsets() != nullptr, c.present);
        if (!c.present) continue;
        EXPECT_EQ(p.getOffsets()->left, c.expected.left);
        EXPECT_EQ(p.getOffsets()->right, c.expected.right);
        EXPECT_EQ(p.getOffsets()->top, c.expected.top);
        EXPECT_EQ(p.getOffsets()->bottom, c.expected.bottom);
    }
}

TEST_F(DialogPainterTest, StringFieldReaderTakesStringsOnly) {
    DialogPainter p;
    // readStringField returns whether it called the setter.
    EXPECT_TRUE(readStringField(eval("{ s = 'x' }"), "s", &p, &AbstractPainter::setSection));
    EXPECT_EQ(p.getSection(), "x");
    // A number, a table, a missing key and a description that is not a table all return false and
    // keep the earlier section.
    for (const char* desc : {"{ s = 1 }", "{ s = {} }", "{}", "7"}) {
        SCOPED_TRACE(desc);
        EXPECT_FALSE(readStringField(eval(desc), "s", &p, &AbstractPainter::setSection));
        EXPECT_EQ(p.getSection(), "x");
    }
}

// ---- Painting

constexpr uint32_t kRed = 0xFFFF0000u;
// Where the clear shows, the probes expect the RGB of clearColor 0xFF123456 with alpha 0.
constexpr uint32_t kClearRgb = 0x00123456u;

TEST_F(DialogPainterTest, NineImagesAroundAHalfTransparentCentre) {
    Given<DialogPainter> p;
    p.giveNine(16, 16, false);
    // Bounds wider than the images leave a gap between border and centre.
    p.readDescription(eval("{ centerAlpha = 0.5, clearColor = 0xFF123456, bounds = { 20, 20, 20, 20 } }"));
    // In 80 × 64 the 16-pixel corners put the top edge at x 16 to 63 and the right column at 64 to
    // 79.
    Canvas c(80, 64);
    ASSERT_TRUE(p.paintInto(c.frame));
    const auto colour = &Given<DialogPainter>::nineColour;
    struct Probe {
        int32_t x, y;
        uint32_t expected;
    };
    // Bounds of 20 place the centre at x 20 to 59 and y 20 to 43, in white at alpha 0.5. The
    // 4-pixel ring between border and centre, for example (17, 17), (60, 30) and (30, 44), keeps
    // the clear colour.
    const Probe probes[] = {
        {0, 0, colour(0)},       {15, 15, colour(0)},     {16, 0, colour(1)},     {63, 15, colour(1)},
        {64, 0, colour(2)},      {79, 15, colour(2)},     {0, 16, colour(3)},     {15, 47, colour(3)},
        {64, 16, colour(5)},     {79, 47, colour(5)},     {0, 48, colour(6)},     {16, 63, colour(7)},
        {79, 63, colour(8)},     {20, 20, 0x80FFFFFFu},   {59, 43, 0x80FFFFFFu},  {17, 17, kClearRgb},
        {60, 30, kClearRgb},     {30, 44, kClearRgb},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(testing::Message() << "(" << probe.x << ", " << probe.y << ")");
        EXPECT_EQ(hex(c.at(probe.x, probe.y)), hex(probe.expected));
    }
    // Painting writes nothing outside the frame and releases every lock it takes.
    EXPECT_EQ(c.touchedOutside(), 0);
    EXPECT_EQ(c.data->lockCount, 0);
}

TEST_F(DialogPainterTest, BoundsPlaceTheCentreWhileEdgesKeepTheirSizes) {
    Given<DialogPainter> p;
    p.giveNine(16, 16, false);
    p.readDescription(eval("{ centerColor = 0xFFFF0000, bounds = { 1, 2, 3, 4 } }"));
    Canvas c(64, 48);
    ASSERT_TRUE(p.paintInto(c.frame));
    // The centre (1, 3) to (62, 44) lies under the border, which is painted over it at 16 pixels.
    EXPECT_EQ(hex(c.at(20, 20)), hex(kRed));
    EXPECT_EQ(hex(c.at(47, 31)), hex(kRed));
    EXPECT_EQ(hex(c.at(15, 20)), hex(Given<DialogPainter>::nineColour(3)));
    EXPECT_EQ(hex(c.at(48, 20)), hex(Given<DialogPainter>::nineColour(5)));
    EXPECT_EQ(hex(c.at(20, 32)), hex(Given<DialogPainter>::nineColour(7)));
}

TEST_F(DialogPainterTest, CentredTilesOverhangEquallyAndAreCutAtTheFarEnd) {
    Given<DialogPainter> p;
    // coded(4, x, y) marks each pixel with its own position, so a probe tells which pixel of the
    // tile landed there.
    Picture tile = picture(16, 16, [](int32_t x, int32_t y) { return coded(4, x, y); });
    p.give(4, tile.frame);
    p.readDescription(eval("{ centerImages = true, bounds = { 16, 16, 16, 16 } }"));
    // Centre area (16, 16, 50, 50): ox = 64 - 50 = 14, so tiles start at 16 - 7 = 9.
    Canvas c(82, 82);
    ASSERT_TRUE(p.paintInto(c.frame));
    // A centred tile begins before the area, so x 9 to 15 is tile, while x 8 keeps the clear
    // colour.
    EXPECT_EQ(hex(c.at(8, 9)), hex(0x00FFFFFFu));  // before the first tile: clear colour
    EXPECT_EQ(hex(c.at(9, 9)), hex(coded(4, 0, 0)));
    EXPECT_EQ(hex(c.at(16, 16)), hex(coded(4, 7, 7)));
    // (25, 30) is 16 past the first tile's start across and 21 down: column 0 and row 5 of the
    // next tile.
    EXPECT_EQ(hex(c.at(25, 30)), hex(coded(4, 0, 5)));
    // The last tile starts at 57 and is cut at 66, the end of the area.
    EXPECT_EQ(hex(c.at(65, 65)), hex(coded(4, 8, 8)));
    // Column 66 and row 66 lie past the area's end at 16 + 50, so they keep the clear colour.
    EXPECT_EQ(hex(c.at(66, 40)), hex(0x00FFFFFFu));
    EXPECT_EQ(hex(c.at(40, 66)), hex(0x00FFFFFFu));

    // Without centring the tiles start at the area.
    Given<DialogPainter> plain;
    plain.give(4, tile.frame);
    plain.readDescription(eval("{ bounds = { 16, 16, 16, 16 } }"));
    Canvas d(82, 82);
    ASSERT_TRUE(plain.paintInto(d.frame));
    EXPECT_EQ(hex(d.at(15, 16)), hex(0x00FFFFFFu));
    EXPECT_EQ(hex(d.at(16, 16)), hex(coded(4, 0, 0)));
    // (65, 65) is 49 past the area start: three whole 16-pixel tiles and pixel 1 of the fourth.
    EXPECT_EQ(hex(d.at(65, 65)), hex(coded(4, 1, 1)));
}

TEST_F(DialogPainterTest, CellsStickingOutOfTheFrameAreLeftOutWhole) {
    Given<DialogPainter> p;
    Picture tile = picture(16, 16, [](int32_t x, int32_t y) { return coded(4, x, y); });
    p.give(4, tile.frame);
    // The centre area starts 8 pixels before the frame: the first column and row of cells
    // stick out and are skipped; the area reaches past the far end, where the last cells
    // stick out too.
    p.readDescription(eval("{ bounds = { -8, -8, -8, -8 } }"));
    Canvas c(40, 40);
    ASSERT_TRUE(p.paintInto(c.frame));
    // The area runs from −8 to 48, so cells start at −8, 8, 24 and 40. The first and last cross
    // the frame and are skipped whole, not clipped. Pixels 0 to 7 stay clear, and the cell at 24
    // ends exactly at 39.
    EXPECT_EQ(hex(c.at(7, 7)), hex(0x00FFFFFFu));
    EXPECT_EQ(hex(c.at(8, 8)), hex(coded(4, 0, 0)));
    EXPECT_EQ(hex(c.at(39, 39)), hex(coded(4, 15, 15)));
    EXPECT_EQ(c.touchedOutside(), 0);
}

TEST_F(DialogPainterTest, CopyOrBlendTheBorder) {
    // Half-transparent blue edges over an opaque red centre that reaches under them.
    for (bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copied" : "blended");
        Given<DialogPainter> p;
        Picture edge = flat(8, 8, 0x800000FFu);
        for (int32_t i : {1, 3, 5, 7}) p.give(i, edge.frame);
        p.readDescription(eval(std::string("{ centerColor = 0xFFFF0000, bounds = { 0, 0, 0, 0 }, "
                                           "useCopyToDrawBorder = ") +
                               (copy ? "true" : "false") + " }"));
        // The canvas starts green, and the edges are 8 × 8 with no corners, in a 32 × 32 frame.
        Canvas c(32, 32, 0xFF00FF00u);
        ASSERT_TRUE(p.paintInto(c.frame));
        // (0, 10) is on the left edge, where zero bounds put the red centre underneath.
        const uint32_t onEdge = c.at(0, 10);
        if (copy) {
            EXPECT_EQ(hex(onEdge), hex(0x800000FFu));
        } else {
            // Red and blue mixed, more opaque than the edge alone.
            EXPECT_GT(onEdge >> 24, 0x80u);
            EXPECT_GT((onEdge >> 16) & 0xFF, 0u);
            EXPECT_GT(onEdge & 0xFF, 0u);
        }
        // No 8-pixel edge covers (16, 16), so the centre stays opaque red in both modes.
        EXPECT_EQ(hex(c.at(16, 16)), hex(kRed));
    }
}

TEST_F(DialogPainterTest, ClearingBeforePaintingIsAskedOrImpliedByBlending) {
    // The Kav painter leaves alone what it does not paint, so the clear shows there: here a
    // corner and nothing else (a scale offset empties the centre area).
    struct Case {
        const char* desc;
        uint32_t untouched;
    };
    // With neither flag the starting fill 0x12345678 survives at (15, 15). Asking for a clear, or
    // blending the border instead of copying it, leaves 0x00FFFFFF there.
    const Case cases[] = {
        {"{ scale_offset_x = -16 }", 0x12345678u},
        {"{ scale_offset_x = -16, clearImageOnLock = true }", 0x00FFFFFFu},
        {"{ scale_offset_x = -16, useCopyToDrawBorder = false }", 0x00FFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc);
        Given<KavPainter> p;
        Picture corner = flat(4, 4, kRed);
        p.give(0, corner.frame);
        p.readDescription(eval(c.desc));
        Canvas canvas(16, 16, 0x12345678u);
        ASSERT_TRUE(p.paintInto(canvas.frame));
        // The 4 × 4 red corner is painted in every case.
        EXPECT_EQ(hex(canvas.at(0, 0)), hex(kRed));
        EXPECT_EQ(hex(canvas.at(15, 15)), hex(c.untouched));
        EXPECT_EQ(canvas.data->lockCount, 0);
    }
}

TEST_F(DialogPainterTest, TheRepaintMark) {
    Given<DialogPainter> p;
    p.giveNine(4, 4);
    EXPECT_TRUE(p.getNeedsPaint());
    Canvas c(16, 16);
    // When the lock fails, paintInto returns false, leaves the pixels alone and keeps the mark, so
    // a later call tries again.
    c.data->failLocks = true;
    EXPECT_FALSE(p.paintInto(c.frame));
    EXPECT_TRUE(p.getNeedsPaint());
    EXPECT_EQ(hex(c.at(0, 0)), hex(0x12345678u));
    c.data->failLocks = false;
    EXPECT_TRUE(p.paintInto(c.frame));
    // Only a successful paint clears the mark.
    EXPECT_FALSE(p.getNeedsPaint());
    EXPECT_EQ(c.data->lockCount, 0);
    // Reading any description sets the mark again, even one that changes only the section.
    p.readDescription(eval("{ section = 'other' }"));
    EXPECT_TRUE(p.getNeedsPaint());
    // A frame without image data cannot be painted.
    EXPECT_FALSE(p.paintInto(boost::make_shared<ImageFrame>()));
    EXPECT_FALSE(p.paintInto(nullptr));
}

TEST_F(DialogPainterTest, MissingAndEmptyImagesArePaintedAround) {
    // Images of no display size, with and without pixels, and a missing one: no hang, nothing
    // outside the frame, and the rest painted.
    Given<DialogPainter> p;
    p.giveNine(8, 8);
    Picture zeroWide = flat(8, 8, kRed);
    // Only the display size is zeroed; the 8 × 8 pixels remain. The test expects painting to
    // return and to skip the image, not tile it by a step of 0.
    zeroWide.frame->width = 0;
    Picture zeroHigh = flat(8, 8, kRed);
    zeroHigh.frame->height = 0;
    p.give(1, zeroWide.frame);
    p.give(4, zeroHigh.frame);
    p.give(5, boost::make_shared<ImageFrame>());
    p.give(7, nullptr);
    p.readDescription(eval("{ centerImages = true }"));
    Canvas c(40, 40);
    ASSERT_TRUE(p.paintInto(c.frame));
    EXPECT_EQ(hex(c.at(0, 0)), hex(Given<DialogPainter>::nineColour(0)));
    EXPECT_EQ(hex(c.at(39, 39)), hex(Given<DialogPainter>::nineColour(8)));
    EXPECT_EQ(hex(c.at(0, 20)), hex(Given<DialogPainter>::nineColour(3)));
    // (20, 2) lies on the top edge, whose image is 0 wide, so only the clear colour shows there.
    EXPECT_EQ(hex(c.at(20, 2)), hex(0x00FFFFFFu));
    EXPECT_EQ(c.touchedOutside(), 0);

    // A painter whose images were never named paints the centre colour over the whole frame.
    DialogPainter none;
    Canvas d(10, 10);
    ASSERT_TRUE(none.paintInto(d.frame));
    // Opaque white is the default centre colour, the same value an absent centerAlpha gave above.
    EXPECT_EQ(hex(d.at(5, 5)), hex(0xFFFFFFFFu));
}

// ---- The background image

class PainterBackgroundTest : public DialogPainterTest {
protected:
    // The accessor returns whatever slot holds, so createBackground below allocates through this
    // fixture's MemoryRenderer. The previous accessor is kept for TearDown.
    void SetUp() override {
        slot() = &renderer;
        saved = setApplicationRendererAccessor(&current);
        // With client and unit size both 1024 × 768, only the built-for size changes the scale.
        window.setClientSize(1024, 768);
        window.setUnitSize(1024, 768);
    }
    // Restores the earlier accessor and empties the slot, so later tests cannot reach this
    // fixture's renderer after it is destroyed.
    void TearDown() override {
        setApplicationRendererAccessor(saved);
        slot() = nullptr;
    }
    // A function-local static, because current must be a plain function and so cannot capture the
    // fixture.
    static Renderer*& slot() {
        static Renderer* r = nullptr;
        return r;
    }
    static Renderer* current() { return slot(); }

    GameWindowWin32 window{nullptr};
    MemoryRenderer renderer{&window};
    RendererAccessor saved = nullptr;
};

TEST_F(PainterBackgroundTest, PixelsAtTheBuiltForScaleShownAtTheAskedSize) {
    struct Case {
        const char* what;
        int32_t builtForWidth;  // 0: not set (scale 1)
        int kind;               // 0 dialog, 1 Kav, 2 Sart
        float width, height;
        int32_t pixelsW, pixelsH;
    };
    // Pixels are the asked size times the scale, fitted for the dialog painter and rounded up for
    // all. 40 × 2 = 80 already equals 32 + 3 × 16, while 30 × 2 = 60 needs 2 tiles, giving 64.
    // Kav's 21.5 × 1.5 = 32.25 becomes 33, and Sart's 10.2 × 1.5 = 15.3 becomes 16.
    const Case cases[] = {
        {"dialog, scale 1: fitted to whole tiles", 0, 0, 100.0f, 20.0f, 112, 32},
        {"dialog, scale 2", 2048, 0, 40.0f, 30.0f, 80, 64},
        {"Kav, scale 1.5: exactly rounded up", 1536, 1, 33.0f, 21.5f, 50, 33},
        {"Sart, scale 1.5", 1536, 2, 10.2f, 10.0f, 16, 15},
        {"Kav, scale 1", 0, 1, 100.0f, 20.0f, 100, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Height is three quarters of the width: 2048 against the 1024-wide window gives scale 2,
        // 1536 gives 1.5, and 0 leaves scale 1.
        window.setBuiltFor(c.builtForWidth, c.builtForWidth * 3 / 4);
        boost::shared_ptr<Image> image;
        if (c.kind == 0) {
            Given<DialogPainter> p;
            p.giveNine(16, 16);
            image = p.createBackground(c.width, c.height);
        } else if (c.kind == 1) {
            Given<KavPainter> p;
            p.giveNine(16, 16);
            image = p.createBackground(c.width, c.height);
        } else {
            Given<SartPainter> p;
            p.giveNine(16, 16);
            image = p.createBackground(c.width, c.height);
        }
        const boost::shared_ptr<ImageFrame> frame = firstSharedElement(image);
        ASSERT_TRUE(frame);
        EXPECT_EQ(renderer.lastName, "Painter background");
        EXPECT_EQ(frame->rect.width, c.pixelsW);
        EXPECT_EQ(frame->rect.height, c.pixelsH);
        // The display size is the asked size rounded up whatever the scale, while rect holds the
        // pixel count.
        EXPECT_EQ(frame->width, static_cast<int32_t>(std::ceil(c.width)));
        EXPECT_EQ(frame->height, static_cast<int32_t>(std::ceil(c.height)));
        EXPECT_EQ(frame->fullWidth, frame->width);
        EXPECT_EQ(frame->offsetLeft, 0);
    }
}

// ---- Lua classes

TEST_F(DialogPainterTest, LuaClassesUnderTheirBases) {
    // getClass comes from the core script and is checked before any comparison below uses it.
    testsupport::loadCoreScript(state);
    ASSERT_TRUE(state.globalRef("getClass").isCallable());
    // Only SartPainter is registered, yet all four classes in its chain must exist afterwards.
    SartPainter::registerLuaClass(&state);
    const char* chain[] = {"AbstractPainter", "DialogPainter", "KavPainter", "SartPainter"};
    for (const char* name : chain) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isLuaClassDefined(&state, name));
    }
    // Each class's raw __base must be the class before it in the chain.
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(chain[i]);
        EXPECT_EQ(runText(std::string("return tostring(rawget(getClass('") + chain[i] + "'), '__base') == getClass('" +
                          chain[i - 1] + "'))"),
                  "true");
    }
}

}  // namespace
}  // namespace QV
