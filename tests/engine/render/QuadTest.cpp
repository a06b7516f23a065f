// The quad value: corners built from rectangles, the three caches and when they go stale, the
// hit test, mirroring scales and transforms, colours and texture coordinates, and its Lua reader.
#include "engine/render/Quad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/Matrix3x3.h"
#include "tests/support/LuaFixture.h"

namespace QV {
namespace {

using Rect = Rectangle_t<float>;
using P = Point_t<float>;

// Corner positions in order 0 to 3, the form EXPECT_CORNERS compares.
std::vector<P> positions(const Quad& q) {
    std::vector<P> out;
    for (const Vertex& c : q.corners) out.push_back(c.position());
    return out;
}

std::string describe(const std::vector<P>& ps) {
    std::string s;
    for (const P& p : ps) s += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
    return s;
}

// Compares all four corners in order and prints the actual positions on failure; do/while (0)
// makes the macro a single statement after an if.
#define EXPECT_CORNERS(quad, ...)                                                   \
    do {                                                                            \
        std::vector<P> want_ = {__VA_ARGS__};                                       \
        EXPECT_EQ(positions(quad), want_) << "got " << describe(positions(quad)); \
    } while (0)

// Each corner is set through markDirty, so every cache is stale and later queries recompute from
// these positions.
Quad fromCorners(P a, P b, P c, P d) {
    Quad q;
    q.markDirty(0).setPosition(a);
    q.markDirty(1).setPosition(b);
    q.markDirty(2).setPosition(c);
    q.markDirty(3).setPosition(d);
    return q;
}

TEST(Quad, FromRectangleNormalisesCornersButKeepsTheBounds) {
    // Rect{10, 10, -4, 6} spans x 6 to 10. Corner 0 is the top-left (6, 10) and the rest follow
    // clockwise on screen, while getBounds returns the given rectangle, negative width and all.
    Quad q(Rect{10, 10, -4, 6});
    EXPECT_CORNERS(q, P{6, 10}, P{10, 10}, P{10, 16}, P{6, 16});
    EXPECT_EQ(q.getBounds(), (Rect{10, 10, -4, 6}));
    EXPECT_TRUE(q.isRect());
    EXPECT_TRUE(q.isConvex());
    EXPECT_FALSE(q.isBoundsStale() || q.isRectStale() || q.isConvexStale());
    // Texture coordinates follow the corners, not the signs of the size.
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.corners[i].u, uv[i][0]) << i;
        EXPECT_EQ(q.corners[i].v, uv[i][1]) << i;
        EXPECT_EQ(q.corners[i].color, Color()) << i;
    }
    // Once a change makes the bounds stale they come from the corners.
    q.markDirty(0);
    // Recomputed from the corners: x 6, width 4.
    EXPECT_EQ(q.getBounds(), (Rect{6, 10, 4, 6}));

    Quad both(Rect{10, 10, -4, -6});
    // With both sizes negative, y also runs from 10 - 6 = 4 to 10.
    EXPECT_CORNERS(both, P{6, 4}, P{10, 4}, P{10, 10}, P{6, 10});
}

TEST(Quad, DefaultResetAndSetBounds) {
    Quad q;
    EXPECT_CORNERS(q, P{0, 0}, P{0, 0}, P{0, 0}, P{0, 0});
    EXPECT_EQ(q.getBounds(), Rect{});
    // A default quad has all corners at the origin. It is convex but not a rectangle, unlike a
    // reset quad, which reports isRect true.
    EXPECT_FALSE(q.isRect());
    EXPECT_TRUE(q.isConvex());

    // setBounds rebuilds positions and texture coordinates but keeps the colours.
    q.setCornerColor(Color(1, 1, 0, 0));
    q.setUVRect(0.2f, 0.2f, 0.4f, 0.4f);
    // This write makes the caches stale. setBounds then overwrites the corner and clears all three
    // stale flags.
    q.markDirty(2).x = 99;
    q.setBounds(Rect{1, 2, 3, 4});
    EXPECT_CORNERS(q, P{1, 2}, P{4, 2}, P{4, 6}, P{1, 6});
    EXPECT_EQ(q.corners[2].u, 1.0f);
    EXPECT_EQ(q.corners[2].color, Color(1, 1, 0, 0));
    EXPECT_FALSE(q.isBoundsStale() || q.isRectStale() || q.isConvexStale());
    EXPECT_TRUE(q.isRect());

    q.reset();
    EXPECT_EQ(positions(q), positions(Quad()));
    EXPECT_EQ(q.corners[2].color, Color());
    EXPECT_EQ(q.corners[2].u, 0.0f);
    EXPECT_EQ(q.getBounds(), Rect{});
    EXPECT_TRUE(q.isRect());
    EXPECT_TRUE(q.isConvex());

    Quad copy;
    // The copy reports the source's rectangle and bounds.
    copy.assign(Quad(Rect{0, 0, 2, 2}));
    EXPECT_TRUE(copy.isRect());
    EXPECT_EQ(copy.getBounds(), (Rect{0, 0, 2, 2}));
}

TEST(Quad, ShapeClassification) {
    struct Case {
        const char* what;
        P c[4];
        bool rect;
        bool convex;
    } cases[] = {
        {"canonical rectangle", {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true, true},
        {"zero-width rectangle", {{3, 0}, {3, 0}, {3, 5}, {3, 5}}, true, true},
        {"anticlockwise rectangle", {{0, 0}, {0, 5}, {10, 5}, {10, 0}}, false, false},
        {"rectangle starting bottom-right", {{10, 5}, {0, 5}, {0, 0}, {10, 0}}, false, true},
        {"diamond", {{5, 0}, {10, 5}, {5, 10}, {0, 5}}, false, true},
        {"dart (one reflex corner)", {{0, 0}, {10, 0}, {3, 3}, {0, 10}}, false, false},
        {"bow tie", {{0, 0}, {10, 0}, {0, 10}, {10, 10}}, false, false},
        {"almost a rectangle", {{0, 0}, {10, 0}, {10, 5}, {0.001f, 5}}, false, true},
    };
    for (const Case& c : cases) {
        Quad q = fromCorners(c.c[0], c.c[1], c.c[2], c.c[3]);
        EXPECT_EQ(q.isRect(), c.rect) << c.what;
        EXPECT_EQ(q.isConvex(), c.convex) << c.what;
        // Querying leaves the caches fresh.
        EXPECT_FALSE(q.isRectStale() || q.isConvexStale()) << c.what;
    }
    Quad diamond = fromCorners({5, 0}, {10, 5}, {5, 10}, {0, 5});
    EXPECT_EQ(diamond.getBounds(), (Rect{0, 0, 10, 10}));
}

TEST(Quad, ClassifyPoint) {
    struct Case {
        P p, a, b;
        int32_t want;
    } cases[] = {
        {{5, 5}, {0, 0}, {10, 0}, Quad::kInside},  // below a left-to-right top edge
        {{5, -5}, {0, 0}, {10, 0}, Quad::kOutside},
        {{20, 0}, {0, 0}, {10, 0}, Quad::kOnLine},  // on the line, beyond the segment
        {{5, 5}, {10, 0}, {0, 0}, Quad::kOutside},  // the reversed edge
        {{1, 1}, {1, 1}, {1, 1}, Quad::kDegenerateOn},
        {{1, 2}, {1, 1}, {1, 1}, Quad::kDegenerateOff},
        // Tiny turns still count: the test is done in double precision.
        {{0.5f, 1e-6f}, {0, 0}, {1, 0}, Quad::kInside},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Quad::classifyPoint(c.p, c.a, c.b), c.want)
            << "p (" << c.p.x << ", " << c.p.y << ") edge (" << c.a.x << ", " << c.a.y << ") -> (" << c.b.x << ", "
            << c.b.y << ")";
    }
}

TEST(Quad, ContainsPoint) {
    Matrix3x3 turn;
    turn.setTransform(5, 5, 0, 0, std::numbers::pi_v<float> / 4, 1, 1, 0, 0);
    Quad turned(Rect{-5, -5, 10, 10});
    // The top tip lies near y = 5 - 7.07 = -2.07, which puts -2 inside and -2.2 outside.
    turned.transform(turn);  // a diamond round (5, 5) with a half-diagonal of about 7.07
    Quad point = fromCorners({3, 3}, {3, 3}, {3, 3}, {3, 3});
    Quad line = fromCorners({0, 0}, {0, 0}, {10, 0}, {10, 0});

    struct Case {
        const char* what;
        Quad quad;
        P p;
        bool inside;
    } cases[] = {
        {"top-left corner", Quad(Rect{0, 0, 10, 10}), {0, 0}, true},
        {"right edge", Quad(Rect{0, 0, 10, 10}), {10, 5}, false},
        {"bottom edge", Quad(Rect{0, 0, 10, 10}), {5, 10}, false},
        {"just inside the far corner", Quad(Rect{0, 0, 10, 10}), {9.99f, 9.99f}, true},
        {"left of it", Quad(Rect{0, 0, 10, 10}), {-0.01f, 5}, false},
        // A negative width keeps its bounds, yet the hit test covers the corners' area.
        {"mirrored rectangle inside", Quad(Rect{10, 10, -4, 6}), {7, 12}, true},
        {"mirrored rectangle's left edge", Quad(Rect{10, 10, -4, 6}), {6, 12}, true},
        {"mirrored rectangle's right edge", Quad(Rect{10, 10, -4, 6}), {10, 12}, false},
        {"turned: centre", turned, {5, 5}, true},
        {"turned: inside the old rectangle's corner, outside the diamond", turned, {0.5f, 0.5f}, false},
        {"turned: near the top tip", turned, {5, -2}, true},
        {"turned: beyond the top tip", turned, {5, -2.2f}, false},
        {"collapsed to a point, at the point", point, {3, 3}, false},
        {"collapsed to a segment, on it", line, {5, 0}, true},
        {"collapsed to a segment, off it", line, {5, 1}, false},
    };
    for (Case& c : cases) EXPECT_EQ(c.quad.containsPoint(c.p), c.inside) << c.what;
}

TEST(Quad, MirroringScaleRestoresTheWinding) {
    // One axis mirrored: the winding reverses, so corners 1 and 3 trade places.
    Quad q(Rect{0, 0, 10, 10});
    // Scaling by (-1, 1) alone would give (0,0), (-10,0), (-10,10), (0,10), the reverse winding;
    // swapping corners 1 and 3 yields the expected order. Corner 1 then carries the old corner 3's
    // texture coordinates (0, 1).
    q.scale({-1, 1});
    EXPECT_CORNERS(q, P{0, 0}, P{0, 10}, P{-10, 10}, P{-10, 0});
    EXPECT_TRUE(q.isConvex());
    EXPECT_FALSE(q.isRect());
    EXPECT_EQ(q.getBounds(), (Rect{-10, 0, 10, 10}));
    // The texture went with its corner.
    EXPECT_EQ(q.corners[1].u, 0.0f);
    EXPECT_EQ(q.corners[1].v, 1.0f);

    // Both axes mirrored is a half turn: no swap.
    Quad r(Rect{0, 0, 10, 10});
    r.scale({-1, -1});
    // Corner 0 is now the bottom-right, so this is no longer a rectangle, though the hit test
    // still works on the turned area.
    EXPECT_CORNERS(r, P{0, 0}, P{-10, 0}, P{-10, -10}, P{0, -10});
    EXPECT_FALSE(r.isRect());
    EXPECT_TRUE(r.isConvex());
    EXPECT_TRUE(r.containsPoint({-5, -5}));
    EXPECT_FALSE(r.containsPoint({5, 5}));

    // A plain scale keeps the caches and scales current bounds.
    Quad s(Rect{1, 2, 3, 4});
    s.scale({2, 3});
    EXPECT_FALSE(s.isBoundsStale());
    // {1, 2, 3, 4} scaled by (2, 3) gives x 2, y 6, width 6, height 12 without recomputing from
    // the corners.
    EXPECT_EQ(s.getBounds(), (Rect{2, 6, 6, 12}));
    EXPECT_TRUE(s.isRect());
    EXPECT_CORNERS(s, P{2, 6}, P{8, 6}, P{8, 18}, P{2, 18});
}

TEST(Quad, TransformMarksCachesAndRepairsMirrors) {
    Matrix3x3 quarter;
    quarter.setTransform(0, 0, 0, 0, std::numbers::pi_v<float> / 2, 1, 1, 0, 0);
    Quad q(Rect{0, 0, 10, 20});
    // Unlike scale and translate, transform marks the bounds and rectangle caches stale. The 10 by
    // 20 rectangle ends up spanning x -20 to 0 and y 0 to 10.
    q.transform(quarter);
    EXPECT_TRUE(q.isBoundsStale());
    EXPECT_TRUE(q.isRectStale());
    const Rect b = q.getBounds();
    EXPECT_NEAR(b.x, -20, 1e-4);
    EXPECT_NEAR(b.y, 0, 1e-4);
    EXPECT_NEAR(b.width, 20, 1e-4);
    EXPECT_NEAR(b.height, 10, 1e-4);
    EXPECT_TRUE(q.isConvex());
    EXPECT_FALSE(q.isRect());  // the corners no longer start at the top-left

    Matrix3x3 mirror(-1, 1, 1);  // x ↦ −x
    Quad m(Rect{0, 0, 10, 10});
    m.setUVRect(0, 0, 1, 1);
    m.transform(mirror);
    EXPECT_CORNERS(m, P{0, 0}, P{0, 10}, P{-10, 10}, P{-10, 0});
    EXPECT_TRUE(m.isConvex());
    // Old corner 1 at (10, 0) maps to (-10, 0) and after the swap sits at index 3 with texture (1,
    // 0).
    EXPECT_EQ(m.corners[3].u, 1.0f);  // the old top-right corner, texture and all
    EXPECT_EQ(m.corners[3].v, 0.0f);
    EXPECT_TRUE(m.containsPoint({-5, 5}));

    // A concave quad is never swapped, whatever the matrix.
    Quad dart = fromCorners({0, 0}, {10, 0}, {3, 3}, {0, 10});
    dart.transform(mirror);
    // Only the positions were mirrored; the order stays as given.
    EXPECT_CORNERS(dart, P{0, 0}, P{-10, 0}, P{-3, 3}, P{0, 10});
}

TEST(Quad, TranslateMovesCurrentBoundsOnly) {
    Quad q(Rect{0, 0, 4, 4});
    q.translate({1, -2});
    EXPECT_FALSE(q.isBoundsStale());
    EXPECT_EQ(q.getBounds(), (Rect{1, -2, 4, 4}));
    EXPECT_CORNERS(q, P{1, -2}, P{5, -2}, P{5, 2}, P{1, 2});
    EXPECT_TRUE(q.isRect());

    Quad stale(Rect{0, 0, 4, 4});
    stale.markDirty(2).x = 8;
    stale.translate({1, 1});
    // Corner 2 at x 8 made the bounds stale, so they are recomputed from the shifted corners: x 1
    // to 9 and y 1 to 5.
    EXPECT_EQ(stale.getBounds(), (Rect{1, 1, 8, 4}));
}

TEST(Quad, CornerColoursAndTextureCoordinates) {
    Quad q(Rect{0, 0, 1, 1});
    q.setCornerColor(Color(0.5f, 1, 0.5f, 0));
    // Modulation multiplies component by component, (0.5·0.5, 1·0.5, 0.5·1, 0·1), and refreshes
    // the packed value to match.
    q.modulateCornerColors(Color(0.5f, 0.5f, 1, 1));
    for (const Vertex& c : q.corners) {
        EXPECT_EQ(c.color, Color(0.25f, 0.5f, 0.5f, 0));
        EXPECT_EQ(c.color.packed, c.color.pack());
    }
    // White modulates nothing, not even a packed value out of step.
    q.corners[0].color.packed = 0x12345678u;
    q.modulateCornerColors(Color());
    EXPECT_EQ(q.corners[0].color.packed, 0x12345678u);

    // The arguments are the two far texture corners, not a size: corner 2 gets (0.3, 0.4).
    q.setUVRect(0.1f, 0.2f, 0.3f, 0.4f);
    const float uv[4][2] = {{0.1f, 0.2f}, {0.3f, 0.2f}, {0.3f, 0.4f}, {0.1f, 0.4f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.corners[i].u, uv[i][0]) << i;
        EXPECT_EQ(q.corners[i].v, uv[i][1]) << i;
    }

    struct Case {
        bool flipH, flipV;
        float u[4], v[4];
    } cases[] = {
        {false, false, {0.5f, 0.75f, 0.75f, 0.5f}, {0, 0, 0.5f, 0.5f}},
        {true, false, {0.75f, 0.5f, 0.5f, 0.75f}, {0, 0, 0.5f, 0.5f}},
        {false, true, {0.5f, 0.75f, 0.75f, 0.5f}, {0.5f, 0.5f, 0, 0}},
        {true, true, {0.75f, 0.5f, 0.5f, 0.75f}, {0.5f, 0.5f, 0, 0}},
    };
    for (const Case& c : cases) {
        Quad m(Rect{0, 0, 8, 8});
        // The rectangle spans u 0.5 to 0.75 and v 0 to 0.5. flipH swaps the left and right u
        // values, and flipV swaps the top and bottom v values.
        m.mapUVsToRect(Rect{0.5f, 0, 0.25f, 0.5f}, c.flipH, c.flipV);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(m.corners[i].u, c.u[i]) << "flipH " << c.flipH << " flipV " << c.flipV << " corner " << i;
            EXPECT_EQ(m.corners[i].v, c.v[i]) << "flipH " << c.flipH << " flipV " << c.flipV << " corner " << i;
        }
    }
}

TEST(Quad, PlainRectangles) {
    auto tinted = [](int corner, Color c) {
        Quad q(Rect{0, 0, 4, 4});
        q.corners[corner].color = c;
        return q;
    };
    Quad skewedUV(Rect{0, 0, 4, 4});
    skewedUV.corners[2].u = 0.9f;
    Quad flipped(Rect{0, 0, 4, 4});
    flipped.mapUVsToRect(Rect{0, 0, 1, 1}, true, true);
    Quad quarterTurnUV(Rect{0, 0, 4, 4});
    quarterTurnUV.corners[0].u = 1, quarterTurnUV.corners[0].v = 0;
    quarterTurnUV.corners[1].u = 1, quarterTurnUV.corners[1].v = 1;
    quarterTurnUV.corners[2].u = 0, quarterTurnUV.corners[2].v = 1;
    quarterTurnUV.corners[3].u = 0, quarterTurnUV.corners[3].v = 0;
    Quad whole(Rect{0, 0, 4, 4});
    whole.setCornerColor(Color(0.5f, 1, 0, 0));

    struct Case {
        const char* what;
        Quad quad;
        bool plain;
    } cases[] = {
        {"fresh", Quad(Rect{0, 0, 4, 4}), true},
        {"one colour everywhere", whole, true},
        {"flipped texture", flipped, true},
        {"one corner tinted", tinted(3, Color(1, 0, 0, 0)), false},
        {"texture sheared", skewedUV, false},
        {"texture turned a quarter", quarterTurnUV, false},
        {"not a rectangle", fromCorners({0, 0}, {4, 0}, {4, 4}, {1, 4}), false},
    };
    // Being a plain rectangle needs a rectangle, one colour on all corners and texture coordinates
    // aligned with the axes. A flipped texture qualifies; a quarter turn or a single moved
    // coordinate does not.
    for (Case& c : cases) EXPECT_EQ(c.quad.isPlainRect(), c.plain) << c.what;
}

TEST(Quad, MakeSharedGivesIndependentCopies) {
    Quad q(Rect{1, 1, 2, 2});
    auto a = Quad::makeShared(q);
    auto b = Quad::makeShared(Rect{1, 1, 2, 2});
    auto c = Quad::makeShared();
    ASSERT_TRUE(a && b && c);
    // Moving the shared copy leaves the source quad untouched.
    a->translate({5, 5});
    EXPECT_EQ(q.getBounds(), (Rect{1, 1, 2, 2}));
    EXPECT_EQ(positions(*b), positions(q));
    EXPECT_EQ(positions(*c), positions(Quad()));
}

class QuadLuaTest : public testsupport::LuaStateFixture {};

TEST_F(QuadLuaTest, ReadsARectangleThenCornerTables) {
    // Read from a Lua table, all three caches start stale, yet the queries still report a
    // rectangle and the table's bounds.
    Quad q(eval("{x = 1, y = 2, w = 10, h = 4}"));
    EXPECT_CORNERS(q, P{1, 2}, P{11, 2}, P{11, 6}, P{1, 6});
    EXPECT_TRUE(q.isBoundsStale() && q.isRectStale() && q.isConvexStale());
    EXPECT_TRUE(q.isRect());
    EXPECT_EQ(q.getBounds(), (Rect{1, 2, 10, 4}));

    Quad c(eval("{w = 10, h = 10, [3] = {12, 12, color = 'red'}, [4] = {x = -1, u = 0.5}}"));
    // Keys 3 and 4 address corners[2] and corners[3]. Positional entries set x and y, while the
    // named x alone leaves corner 3 at y 10. The bounds span x -1 to 12 and y 0 to 12.
    EXPECT_CORNERS(c, P{0, 0}, P{10, 0}, P{12, 12}, P{-1, 10});
    EXPECT_EQ(c.corners[2].color, Color());           // a name is no colour for a corner
    EXPECT_EQ(c.corners[2].u, 1.0f);                   // canonical until a corner says otherwise
    EXPECT_EQ(c.corners[3].u, 0.5f);
    EXPECT_EQ(c.getBounds(), (Rect{-1, 0, 13, 12}));
    EXPECT_FALSE(c.isRect());

    Quad empty(eval("'not a table'"));
    // A value that is not a table leaves an empty rectangle quad.
    EXPECT_EQ(empty.getBounds(), Rect{});
    EXPECT_TRUE(empty.isRect());
}

}  // namespace
}  // namespace QV
