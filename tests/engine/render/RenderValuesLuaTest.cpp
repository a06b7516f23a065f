// The rectangle and vertex values: the rectangle's overlap and both Lua readers.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/Rectangle.h"
#include "engine/render/Vertex.h"
#include "tests/support/LuaFixture.h"

namespace QV {
namespace {

using Rect = Rectangle_t<float>;

// Each case is run both ways round, so intersect must give the same result whatever the order of
// its arguments. The expected values show both rectangles are normalised before they overlap:
// {10,10,-10,-10} becomes {0,0,10,10} and {5,15,10,-10} becomes {5,5,10,10}, whose overlap is
// {5,5,5,5}. Nothing is clamped to empty: touching edges give width 0, and apart rectangles keep
// far edge minus near edge, e.g. x = max(0,20) = 20, width = min(10,25) - 20 = -10, height =
// min(10,35) - 30 = -20.
TEST(Rectangle, IntersectNormalisesFirst) {
    struct Case {
        const char* what;
        Rect r, s, want;
    } cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {"negative sizes", {10, 10, -10, -10}, {5, 15, 10, -10}, {5, 5, 5, 5}},
        {"touching", {0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},
        {"apart: negative size", {0, 0, 10, 10}, {20, 30, 5, 5}, {20, 30, -10, -20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rect::intersect(c.r, c.s), c.want) << c.what;
        EXPECT_EQ(Rect::intersect(c.s, c.r), c.want) << c.what << " (swapped)";
    }
    // A negative size moves the origin to the other edge: x = 10 + (-4) = 6, y = 10 + (-6) = 4,
    // and both sizes become positive.
    EXPECT_EQ((Rect{10, 10, -4, -6}).normalized(), (Rect{6, 4, 4, 6}));
}

class RenderValuesLuaTest : public testsupport::LuaStateFixture {};

// Every case reads into {8,8,8,8}, so an 8 in an expected rectangle marks a field the table did
// not set. The edge keys place x by the sign of the width: with maxX = 100, a width of 10 gives x
// = 100 - 10 = 90 while -10 leaves x on the edge at 100; with minX = 90, a width of -10 gives x =
// 90 + 10 = 100. Positional entries do not shift: in "{x = 1, 9, ...}" the 9 sets neither x nor y.
TEST_F(RenderValuesLuaTest, RectangleFromLua) {
    struct Case {
        const char* lua;
        Rect want;
    } cases[] = {
        {"{1, 2, 3, 4}", {1, 2, 3, 4}},
        {"{x = 1, y = 2, width = 3, height = 4}", {1, 2, 3, 4}},
        {"{x = 1, 9, w = 3, h = 4}", {1, 8, 3, 4}},  // [1] is not read when "x" is there
        {"{w = -10, maxX = 100}", {100, 8, -10, 8}},
        {"{w = 10, maxX = 100}", {90, 8, 10, 8}},
        {"{w = -10, minX = 90}", {100, 8, -10, 8}},
        {"{w = 10, minX = 90}", {90, 8, 10, 8}},
        {"{h = -4, minY = 0, maxY = 10}", {8, 10, 8, -4}},  // the later edge wins
        {"{h = 4, minY = 0}", {8, 0, 8, 4}},
        {"{x = 'one', width = true}", {8, 8, 8, 8}},  // numbers only
        {"5", {8, 8, 8, 8}},
    };
    for (const Case& c : cases) {
        // Reset for every case so that fields one case sets cannot carry into the next.
        Rect r{8, 8, 8, 8};
        r.fromLua(eval(c.lua));
        EXPECT_EQ(r, c.want) << c.lua;
    }
}

// Positional entries are read as x, y, u, v and colour, the colour either as a packed word or as a
// table. A named key keeps its index from being read even when the named value is unusable: "color
// = 'red'" leaves the colour alone and [5] = 0 is ignored, while "u = 'a'" does not stop [4],
// which is v, from setting v to 0. The table "{r = 1}" changes only the second Color argument.
TEST_F(RenderValuesLuaTest, VertexFromLua) {
    // Every component of the start vertex differs from the defaults, so any field a case does not
    // touch shows up with its start value.
    const Vertex start(1, 2, Color(0.5f, 0.5f, 0.5f, 0.5f), 0.25f, 0.75f);
    struct Case {
        const char* lua;
        Vertex want;
    } cases[] = {
        {"{}", start},
        {"{10, 20, 0.5, 1, 0xFFFF0000}", Vertex(10, 20, Color(1, 1, 0, 0), 0.5f, 1)},
        {"{x = 10, y = 20, u = 0, v = 0, color = {r = 1}}", Vertex(10, 20, Color(0.5f, 1, 0.5f, 0.5f), 0, 0)},
        {"{y = 5, color = 'red', [5] = 0}", Vertex(1, 5, Color(0.5f, 0.5f, 0.5f, 0.5f), 0.25f, 0.75f)},
        {"{u = 'a', [4] = 0}", Vertex(1, 2, Color(0.5f, 0.5f, 0.5f, 0.5f), 0.25f, 0)},
        {"{[5] = {0, 0, 0, 0}}", Vertex(1, 2, Color(0, 0, 0, 0), 0.25f, 0.75f)},
    };
    for (const Case& c : cases) {
        Vertex v = start;
        v.fromLua(eval(c.lua));
        EXPECT_EQ(v, c.want) << c.lua;
        // The packed colour word has to follow the components after every read; comparing it with
        // pack() catches a stale word.
        EXPECT_EQ(v.color.packed, v.color.pack()) << c.lua;
    }
    // The constructor starts from the default vertex.
    EXPECT_EQ(Vertex(eval("{u = 1}")), Vertex(0, 0, Color(), 1, 0));
}

// copyFields copies only the fields named by the mask into a default vertex. The colour is split
// in two: kRGB takes the three colour components of from (all 0) and keeps the default alpha,
// giving Color(1,0,0,0), while kAlpha takes only the 0.5 and keeps the default white, giving
// Color(0.5,1,1,1). A zero mask copies nothing.
TEST(Vertex, CopyFieldsByMask) {
    const Vertex from(1, 2, Color(0.5f, 0, 0, 0), 3, 4);
    struct Case {
        uint32_t mask;
        Vertex want;
    } cases[] = {
        {0, Vertex()},
        {Vertex::kX, Vertex(1, 0, Color(), 0, 0)},
        {Vertex::kY | Vertex::kV, Vertex(0, 2, Color(), 0, 4)},
        {Vertex::kU, Vertex(0, 0, Color(), 3, 0)},
        {Vertex::kRGB, Vertex(0, 0, Color(1, 0, 0, 0), 0, 0)},
        {Vertex::kAlpha, Vertex(0, 0, Color(0.5f, 1, 1, 1), 0, 0)},
        {Vertex::kAllFields, from},
    };
    for (const Case& c : cases) {
        Vertex v;
        v.copyFields(from, c.mask);
        EXPECT_EQ(v, c.want) << "mask " << c.mask;
        // The packed word must match the copied components here too, whichever parts of the colour
        // the mask took.
        EXPECT_EQ(v.color.packed, v.color.pack()) << "mask " << c.mask;
    }
    // assign copies every field, giving the same result as the kAllFields mask.
    Vertex all;
    all.assign(from);
    EXPECT_EQ(all, from);
}

}  // namespace
}  // namespace QV
