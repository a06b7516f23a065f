// The nine-slice sprite: the grid of both stretch modes (the outside example, all borders 0, a
// sprite narrower than its borders, a frame inside an atlas), the image size taken from the
// first frame, its Lua class and factory, and its draw on a recording renderer: what reaches the
// frame buffers, nothing for a sprite without area, and the clip test against the context's
// clip shape.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Matrix3x3.h"
#include "engine/render/Graphics.h"
#include "engine/render/Image.h"
#include "engine/render/ImageFrame.h"
#include "engine/scene/GameNode.h"
#include "engine/ui/BorderSprite.h"
#include "support/LuaFixture.h"
#include "tests/engine/render/MemoryImageData.h"
#include "tests/engine/render/RecordingRenderer.h"

namespace {

using QV::BorderSprite;
using QV::Graphics;
using QV::Image;
using QV::ImageFrame;
using QV::SmartPtr;
using Rect = QV::Rectangle_t<float>;

// An image of one w × h frame.
boost::shared_ptr<Image> imageOf(int32_t w, int32_t h) {
    return boost::make_shared<Image>(QV::test::memoryImage(w, h), 1, 1);
}

// The four x (or y) positions of the grid's first row (column).
std::vector<float> columnsOf(const BorderSprite& s) {
    // Only row 0 is read here, and rowsOf reads only column 0; the grid test checks on its own
    // that every row and every column shares these values.
    std::vector<float> xs;
    for (int c = 0; c < BorderSprite::kGridSide; ++c) xs.push_back(s.gridAt(0, c).x);
    return xs;
}
std::vector<float> rowsOf(const BorderSprite& s) {
    std::vector<float> ys;
    for (int r = 0; r < BorderSprite::kGridSide; ++r) ys.push_back(s.gridAt(r, 0).y);
    return ys;
}
std::vector<float> usOf(const BorderSprite& s) {
    std::vector<float> us;
    for (int c = 0; c < BorderSprite::kGridSide; ++c) us.push_back(s.gridAt(0, c).u);
    return us;
}
std::vector<float> vsOf(const BorderSprite& s) {
    std::vector<float> vs;
    for (int r = 0; r < BorderSprite::kGridSide; ++r) vs.push_back(s.gridAt(r, 0).v);
    return vs;
}

// The size is asserted first so that a short vector ends the check instead of being indexed past
// its end. The 1e-6 tolerance is there because texture coordinates such as 10 / 100 or 5 / 40 come
// from divisions and cannot be compared exactly.
void expectNear(const std::vector<float>& got, const std::vector<float>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], 1e-6f) << "at " << k;
}

TEST(BorderSpriteGrid, CellsKeepTheirBordersInBothModes) {
    struct Case {
        const char* name;
        float left, right, top, bottom;
        bool outside;
        QV::Point_t<float> offset;
        Rect box;
        std::vector<float> xs, ys;
    };
    // A 100 × 40 frame throughout.
    const Case cases[] = {
        {"normal: the middle takes the change", 10, 30, 5, 15, false, {0, 0}, {0, 0, 200, 80},
         {0, 10, 170, 200}, {0, 5, 65, 80}},
        {"normal, box moved", 10, 30, 5, 15, false, {0, 0}, {-7, 3, 200, 80}, {-7, 3, 163, 193}, {3, 8, 68, 83}},
        // mw 60, cx = (10 + 30) / 100 × 200 = 80, left 50, right 90; mh 20, cy = 15 / 40 × 80 = 30,
        // top 20, bottom 40.
        {"outside: the example", 10, 30, 5, 15, true, {0, 0}, {0, 0, 200, 80}, {0, 50, 110, 200}, {0, 20, 40, 80}},
        {"outside, centre moved", 10, 30, 5, 15, true, {5, -4}, {0, 0, 200, 80}, {0, 55, 115, 200},
         {0, 16, 36, 80}},
        {"all borders 0: only the centre has an area", 0, 0, 0, 0, false, {0, 0}, {0, 0, 200, 80}, {0, 0, 200, 200},
         {0, 0, 80, 80}},
        // The corners are never shrunk: the right column starts at the left border, past the edge.
        {"narrower than its borders", 10, 30, 5, 15, false, {0, 0}, {0, 0, 30, 10}, {0, 10, 10, 40}, {0, 5, 5, 20}},
    };
    // A worked row for the normal case: with box width 200 and borders 10 and 30, the columns are
    // 0, 10, 200 − 30 = 170 and 200. Moving the box to x = −7 shifts all four columns, giving −7,
    // 3, 163, 193. In the narrower case the box is only 30 wide, so 30 − 30 = 0 would fall left of
    // the left border; the right column instead starts at 10 and ends at 10 + 30 = 40.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sprite for each case, so no border, mode or offset carries over from the case
        // before. layoutGrid is given the sprite's own first frame, which is 100 × 40.
        SmartPtr<BorderSprite> s(new BorderSprite(0, 0, imageOf(100, 40)));
        s->setBorders(c.left, c.right, c.top, c.bottom);
        s->setOutside(c.outside);
        s->centerOffset = c.offset;
        // No transform is passed, so the grid stays in the box's own coordinates. The colour is
        // one that appears nowhere else, so the loop below can tell that it reached every point.
        s->layoutGrid(c.box, nullptr, 0x80FF0000u, *s->imageFrame);
        EXPECT_EQ(columnsOf(*s), c.xs);
        EXPECT_EQ(rowsOf(*s), c.ys);
        // All 16 grid points must share their column's x and their row's y, have z = 0 and carry
        // the colour passed in. An untransformed grid is therefore an axis-aligned lattice.
        for (int r = 0; r < 4; ++r) {
            for (int col = 0; col < 4; ++col) {
                EXPECT_EQ(s->gridAt(r, col).x, c.xs[col]);
                EXPECT_EQ(s->gridAt(r, col).y, c.ys[r]);
                EXPECT_EQ(s->gridAt(r, col).z, 0.0f);
                EXPECT_EQ(s->gridAt(r, col).color, 0x80FF0000u);
            }
        }
        // The texture is cut at the borders in source pixels, whatever the mode.
        expectNear(usOf(*s), {0, c.left / 100, 1 - c.right / 100, 1});
        // For the 40-pixel-high frame, borders 5 and 15 give v = 0, 0.125, 0.625 and 1 in every
        // case, including the outside mode.
        expectNear(vsOf(*s), {0, c.top / 40, 1 - c.bottom / 40, 1});
    }
}

TEST(BorderSpriteGrid, TextureCoordinatesStayInsideTheFramesRectangle) {
    // The frame is the right half, bottom half of a 200 × 80 texture.
    auto frame = boost::make_shared<ImageFrame>(QV::test::memoryImage(200, 80), QV::Rectangle_t<int32_t>{100, 40, 100, 40},
                                                0, 0, 0, 0, 0, 0);
    // A sprite with no image of its own: the texture coordinates come only from the frame handed
    // to layoutGrid.
    SmartPtr<BorderSprite> s(new BorderSprite());
    s->setBorders(10, 30, 8, 12);
    s->layoutGrid({0, 0, 100, 40}, nullptr, 0xFFFFFFFFu, *frame);
    // u runs over the frame's part of the texture, 100 to 200 of 200 pixels. The left border of 10
    // gives 110 / 200 = 0.55 and the right border of 30 gives 170 / 200 = 0.85. For v, 40 + 8 = 48
    // of 80 gives 0.6 and 80 − 12 = 68 gives 0.85.
    expectNear(usOf(*s), {0.5f, 0.55f, 0.85f, 1.0f});
    expectNear(vsOf(*s), {0.5f, 0.6f, 0.85f, 1.0f});
}

TEST(BorderSpriteGrid, TheTransformMovesEveryPoint) {
    SmartPtr<BorderSprite> s(new BorderSprite(0, 0, imageOf(100, 40)));
    s->setBorders(10, 30, 5, 15);
    QV::Matrix3x3 m;
    m.setTransform(50, 20, 0, 0, 0, 2, 3, 0, 0);  // scale 2 × 3, then moved by (50, 20)
    s->layoutGrid({0, 0, 200, 80}, &m, 0xFFFFFFFFu, *s->imageFrame);
    // The untransformed columns 0, 10, 170, 200 are doubled to 0, 20, 340, 400 and then moved by
    // 50. The rows 0, 5, 65, 80 are tripled to 0, 15, 195, 240 and then moved by 20.
    EXPECT_EQ(columnsOf(*s), (std::vector<float>{50, 70, 390, 450}));
    EXPECT_EQ(rowsOf(*s), (std::vector<float>{20, 35, 215, 260}));
}

TEST(BorderSpriteImage, TheImageSizeComesFromTheFirstFrame) {
    // A 90 × 20 buffer split into three frames, so the first frame is 30 × 20.
    auto strip = boost::make_shared<Image>(QV::test::memoryImage(90, 20), 3, 3);  // frames of 30 × 20
    SmartPtr<BorderSprite> built(new BorderSprite(4, 5, strip));
    EXPECT_EQ(built->imageWidth, 30.0f) << "the constructor's image counts too";
    EXPECT_EQ(built->imageHeight, 20.0f);
    // With no size set, the sprite's width follows the first frame's 30 rather than the whole
    // 90-pixel buffer.
    EXPECT_EQ(built->getWidth(), 30.0f);

    SmartPtr<BorderSprite> s(new BorderSprite());
    EXPECT_EQ(s->imageWidth, 0.0f);
    s->setImage(imageOf(64, 16));
    EXPECT_EQ(s->imageWidth, 64.0f);
    EXPECT_EQ(s->imageHeight, 16.0f);
    // The image has only one frame; whatever setFrame does with 5, the recorded image size must
    // stay at 64 × 16.
    s->setFrame(5);  // another frame of the same image changes nothing
    EXPECT_EQ(s->imageWidth, 64.0f);
    // An empty image pointer resets both recorded dimensions to 0.
    s->setImage({});
    EXPECT_EQ(s->imageWidth, 0.0f);
    EXPECT_EQ(s->imageHeight, 0.0f);
}

TEST(BorderSpriteImage, AFrameSetWithoutImageStandsInForTheImageSize) {
    // Only setImage records the image size; a frame set directly would otherwise divide the
    // outside mode's centre by 0.
    SmartPtr<BorderSprite> s(new BorderSprite());
    // imageWidth and imageHeight stay 0 here, because the frame is set without setImage.
    s->setImageFrame(imageOf(100, 40)->getFrame(0));
    s->setBorders(10, 30, 5, 15);
    s->setOutside(true);
    s->layoutGrid({0, 0, 200, 80}, nullptr, 0xFFFFFFFFu, *s->imageFrame);
    // These are the same columns and rows as the outside example in the grid test, so the frame's
    // 100 × 40 size was used for the centre.
    EXPECT_EQ(columnsOf(*s), (std::vector<float>{0, 50, 110, 200}));
    EXPECT_EQ(rowsOf(*s), (std::vector<float>{0, 20, 40, 80}));
}

// ---- Draw

class BorderSpriteDraw : public testing::Test {
protected:
    // Asserting in SetUp stops the test when the graphics frame cannot begin, so no draw runs
    // without a frame to record into. TearDown ends that frame.
    void SetUp() override { ASSERT_TRUE(g.begin()); }
    void TearDown() override { g.end(); }

    // A 200 × 80 sprite at (x, y) over a 100 × 40 frame, borders 10, 30, 5, 15.
    SmartPtr<BorderSprite> sprite(float x = 0, float y = 0) {
        SmartPtr<BorderSprite> s(new BorderSprite(x, y, imageOf(100, 40)));
        s->setBorders(10, 30, 5, 15);
        // A 200 × 80 size over the 100 × 40 frame means the middle row and column are stretched.
        // The sprite covers 16000 square units, the figure the clip test expects.
        s->setSize(200, 80);
        return s;
    }

    // The vertices the last draw wrote (none when it took no record); area learns the area its
    // triangles cover.
    std::vector<BorderSprite::GridVertex> drawn(BorderSprite& s) {
        // The record count is taken before drawing, so a draw that adds no record is reported as
        // an empty vector. In that case area stays 0.
        const int32_t before = g.getUsedRecords();
        area = 0.0;
        s.draw(g);
        if (g.getUsedRecords() == before) return {};
        // Only the last record is read, because a single draw must put all of its cells into one
        // record.
        const QV::DrawRecord& r = g.getRecords()[g.getUsedRecords() - 1];
        indexCount = r.indexCount;
        texture = r.texture.get();
        auto* v = static_cast<BorderSprite::GridVertex*>(r.vertexBuffer->getData());
        auto* indices = static_cast<uint16_t*>(r.indexBuffer->getData()) + r.firstIndex;
        // Each step reads one whole triangle; the k + 2 bound leaves out any trailing indices that
        // do not make a full triangle.
        for (int32_t k = 0; k + 2 < r.indexCount; k += 3) {
            const auto& a = v[indices[k]];
            const auto& b = v[indices[k + 1]];
            const auto& c = v[indices[k + 2]];
            // Half the absolute cross product of two edges is the triangle's area. The sum is
            // computed in double, so the areas the cases expect can be checked to 0.01.
            area += 0.5 * std::abs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y));
        }
        // The returned vertices start at the record's firstVertex. The triangle loop above reads
        // the indices before this shift.
        v += r.firstVertex;
        return std::vector<BorderSprite::GridVertex>(v, v + r.vertexCount);
    }

    QV::test::RecordingRenderer renderer;
    // An 800 × 600 target leaves room for every sprite position used by these tests.
    Graphics g{&renderer, renderer.makeTarget("t", 800, 600)};
    int32_t indexCount = 0;
    const QV::ImageData* texture = nullptr;
    double area = 0.0;
};

// Nine cells of 4 vertices each make 36 vertices. Each cell is two triangles of 3 indices, so 54
// indices.
TEST_F(BorderSpriteDraw, NineCellsGoIntoOneRecordWithTheFramesTexture) {
    SmartPtr<BorderSprite> s = sprite(20, 10);
    s->setColorARGB(0xFF112233u);
    std::vector<BorderSprite::GridVertex> v = drawn(*s);
    ASSERT_EQ(v.size(), 36u);
    EXPECT_EQ(indexCount, 54);
    EXPECT_EQ(texture, s->imageFrame->imageData.get());
    // The cells in row order, each corner order top-left, top-right, bottom-right, bottom-left.
    const BorderSprite::GridVertex& centreTopLeft = v[4 * 4];
    EXPECT_EQ(centreTopLeft.x, 30.0f);
    EXPECT_EQ(centreTopLeft.y, 15.0f);
    // v[18] is the centre's bottom-right corner: x = 20 + 170 and y = 10 + 65.
    EXPECT_EQ(v[4 * 4 + 2].x, 190.0f);
    EXPECT_EQ(v[4 * 4 + 2].y, 75.0f);
    // v[35] is the last cell's bottom-left corner. It sits at the right column's start, 20 + 170,
    // and on the bottom edge, 10 + 80.
    EXPECT_EQ(v[35].x, 190.0f);
    EXPECT_EQ(v[35].y, 90.0f);
    for (const auto& p : v) EXPECT_EQ(p.color, 0xFF112233u);
}

// Each case makes one change to an otherwise drawable sprite, and drawing must then add no record.
TEST_F(BorderSpriteDraw, NothingIsDrawnWithoutAreaOrFrame) {
    struct Case {
        const char* name;
        void (*change)(BorderSprite&);
    };
    const Case cases[] = {
        {"scale 0", [](BorderSprite& s) { s.setScale(0.0f); }},
        {"scale 0 on one axis", [](BorderSprite& s) { s.setScaleY(0.0f); }},
        {"zero size", [](BorderSprite& s) { s.setSize(0, 0); }},
        {"zero width", [](BorderSprite& s) { s.setSize(0, 80); }},
        {"no image", [](BorderSprite& s) { s.setImage({}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<BorderSprite> s = sprite();
        c.change(*s);
        EXPECT_TRUE(drawn(*s).empty());
    }
}

// With every border 0 the eight outer cells have no area. Only the centre's 4 vertices and 6
// indices reach the buffers, and it spans the whole texture from 0 to 1.
TEST_F(BorderSpriteDraw, AllBordersZeroDrawOnlyTheCentre) {
    SmartPtr<BorderSprite> s = sprite();
    s->setBorders(0, 0, 0, 0);
    std::vector<BorderSprite::GridVertex> v = drawn(*s);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(indexCount, 6);
    EXPECT_EQ(v[0].u, 0.0f);
    EXPECT_EQ(v[2].x, 200.0f);
    EXPECT_EQ(v[2].u, 1.0f);
    EXPECT_EQ(v[2].v, 1.0f);
}

// The expected areas work out as follows. The whole sprite is 200 × 80 = 16000. The clip {0, 0,
// 100, 40} keeps 100 × 40 = 4000. The clip from y = 70 down keeps a strip 10 high across all 200
// units, which is 2000.
TEST_F(BorderSpriteDraw, TheClipShapeHidesCutsOrPassesTheSprite) {
    struct Case {
        const char* name;
        Rect clip;
        double area;  // covered by the triangles drawn
    };
    // The sprite covers (0, 0) to (200, 80).
    const Case cases[] = {
        {"wholly outside", {300, 300, 50, 50}, 0},
        {"wholly inside: nine cells as they are", {-10, -10, 400, 400}, 16000},
        {"partly inside: the cells cut to it", {0, 0, 100, 40}, 4000},
        {"partly inside, across every column", {-5, 70, 400, 100}, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmartPtr<BorderSprite> s = sprite();
        // The clip is pushed just around the draw and popped right after, so each case starts with
        // an empty clip stack.
        g.pushClipRect(c.clip);
        std::vector<BorderSprite::GridVertex> v = drawn(*s);
        g.popClip();
        EXPECT_NEAR(area, c.area, 0.01);
        // Only the uncut case must keep all 36 vertices; cut cells may have a different vertex
        // count.
        if (c.area == 16000) {
            EXPECT_EQ(v.size(), 36u);
        }
        for (const auto& p : v) {
            // The 0.001 slack allows for rounding in the cut positions. With no triangles drawn,
            // the vector is empty and nothing is checked.
            EXPECT_GE(p.x, c.clip.x - 0.001f);
            EXPECT_LE(p.x, c.clip.x + c.clip.width + 0.001f);
            EXPECT_GE(p.y, c.clip.y - 0.001f);
            EXPECT_LE(p.y, c.clip.y + c.clip.height + 0.001f);
            // Texture coordinates follow the cut: at x = 100 the middle column's u is
            // 0.1 + (100 − 10) / 160 × 0.6.
            if (std::string(c.name).rfind("partly", 0) == 0 && p.x == 100.0f) {
                // The middle column spans x = 10 to 170, which is 160 units, and u = 0.1 to 0.7.
                // That gives 0.1 + 0.3375 = 0.4375 at x = 100.
                EXPECT_FLOAT_EQ(p.u, 0.1f + 90.0f / 160.0f * 0.6f);
            }
        }
    }
}

TEST_F(BorderSpriteDraw, ASpriteThatSkipsTheClipStackIsNeverCut) {
    SmartPtr<BorderSprite> s = sprite();
    // The clip rectangle below lies wholly outside the sprite, yet with this flag the sprite must
    // still draw all nine cells.
    s->setFlag(QV::kNoClip, true);
    g.pushClipRect({300, 300, 50, 50});
    EXPECT_EQ(drawn(*s).size(), 36u);
    g.popClip();
}

// ---- Lua

class BorderSpriteLua : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        // The core script is loaded first and getClass is checked for, before the BorderSprite
        // class is registered.
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        BorderSprite::registerLuaClass(&state);
    }
};

TEST_F(BorderSpriteLua, SixNamesAreMethodsAndSetters) {
    SmartPtr<BorderSprite> s(new BorderSprite());
    expose("s", s->getLuaTable());
    // Each border and the centre offset is set once by assignment and once by method call, so both
    // forms are tested as setters.
    exec("s.borderLeft = 4 s:borderRight(5) s.borderTop = 6 s:borderBottom(7) s.centerOffset = {x = 2, y = -3}");
    EXPECT_EQ(s->borderLeft, 4.0f);
    EXPECT_EQ(s->borderRight, 5.0f);
    EXPECT_EQ(s->borderTop, 6.0f);
    EXPECT_EQ(s->borderBottom, 7.0f);
    EXPECT_EQ(s->centerOffset, (QV::Point_t<float>{2, -3}));
    // A table with only a first element sets x and keeps y at −3.
    exec("s:centerOffset({8})");
    EXPECT_EQ(s->centerOffset, (QV::Point_t<float>{8, -3})) << "a component not given keeps its value";
    // A number given for the offset and a string given for a border are both ignored; the values
    // stay as before.
    exec("s.centerOffset = 5 s.borderLeft = 'wide'");
    EXPECT_EQ(s->centerOffset, (QV::Point_t<float>{8, -3}));
    EXPECT_EQ(s->borderLeft, 4.0f);
    // Inherited from the sprite.
    exec("s.roundPos = true s.aspectRatioCorrected = true");
    EXPECT_TRUE(s->hasFlag(QV::kRoundPos));
    EXPECT_TRUE(s->aspectRatioCorrected);
    // borderLeft has no getter of its own in the class; the six names are registered only as
    // setters.
    EXPECT_EQ(runText("return tostring(rawget(getClass('BorderSprite'), '__getters').borderLeft)"), "nil");
}

TEST_F(BorderSpriteLua, OnlyTheExactWordOutsideSelectsTheOutsideMode) {
    struct Case {
        const char* value;
        int32_t before, after;
    };
    // Only the exact lower-case 'outside' turns the mode on. Any other string turns it off. The
    // number 1 and nil leave the value as it was.
    const Case cases[] = {
        {"'outside'", 0, 1}, {"'Outside'", 1, 0}, {"'OUTSIDE'", 1, 0}, {"'outside '", 1, 0},
        {"'normal'", 1, 0},  {"1", 1, 1},         {"true", 0, 0},      {"nil", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SmartPtr<BorderSprite> s(new BorderSprite());
        // The field is set directly before each form. That way the assignment form and the method
        // form both start from the case's starting value.
        s->outside = c.before;
        expose("s", s->getLuaTable());
        exec(std::string("s.stretch = ") + c.value);
        EXPECT_EQ(s->outside, c.after);
        s->outside = c.before;
        exec(std::string("s:stretch(") + c.value + ")");
        EXPECT_EQ(s->outside, c.after);
    }
}

TEST_F(BorderSpriteLua, ASelfThatIsNoBorderSpriteChangesNothing) {
    SmartPtr<QV::Sprite> plain(new QV::Sprite(0, 0, 10, 10));
    expose("plain", plain->getLuaTable());
    // Every one of the six functions is called with the wrong kind of self: a plain sprite, an
    // empty table, a number and a string. Each must return nil, even with no arguments at all.
    EXPECT_EQ(check(R"(
        local cls = getClass('BorderSprite')
        for _, name in ipairs({ 'borderLeft', 'borderRight', 'borderTop', 'borderBottom', 'stretch',
                                'centerOffset' }) do
            local f = rawget(cls, name)
            expect(type(f) == 'function', name .. ' is not bound')
            expect(rawget(rawget(cls, '__setters'), name) == f, name .. ' is not a setter')
            for _, self in ipairs({ plain, {}, 5, 'text' }) do
                expect(f(self, 'outside') == nil and f(self, 3) == nil and f(self, { 1, 2 }) == nil, name)
            end
            expect(f() == nil, name .. ' without self')
        end
    )"),
              "ok");
}

TEST_F(BorderSpriteLua, TheFactoryAppliesADescription) {
    BorderSprite::BorderSpriteFactory factory;
    // The description mixes the sprite's own keys with inherited ones such as width and x.
    // centerOffset is given in array form here.
    QV::LuaVar desc = eval(
        "{ borderLeft = 10, borderRight = 30, borderTop = 5, borderBottom = 15, stretch = 'outside', "
        "centerOffset = { 1, 2 }, width = 200, height = 80, x = 7 }");
    SmartPtr<QV::GameNode> node = factory.create(desc);
    auto* s = dynamic_cast<BorderSprite*>(node.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->borderLeft, 10.0f);
    EXPECT_EQ(s->borderRight, 30.0f);
    EXPECT_EQ(s->borderTop, 5.0f);
    EXPECT_EQ(s->borderBottom, 15.0f);
    EXPECT_TRUE(s->isOutside());
    EXPECT_EQ(s->centerOffset, (QV::Point_t<float>{1, 2}));
    EXPECT_EQ(s->getWidth(), 200.0f);
    EXPECT_EQ(s->getX(), 7.0f);
    // The created sprite's Lua table uses the registered BorderSprite class as its metatable.
    EXPECT_TRUE(s->getLuaTable().getMetatable() == state.getClass("BorderSprite"));
}

}  // namespace
