// The vertex polygon: its growth rule, insertions (also of its own vertices), the stale caches,
// and segment counts and lengths of open and closed polygons.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Geometry.h"
#include "engine/render/PolygonF.h"

namespace {

using QV::PolygonF;
using QV::Vertex;

// Sets the closed flag before appending, so the flag applies to the polygon from the start; a
// fresh PolygonF is already closed.
PolygonF polygonOf(std::initializer_list<std::pair<float, float>> points, bool closed = true) {
    PolygonF p;
    p.setClosed(closed);
    for (auto [x, y] : points) p.append(Vertex(x, y));
    return p;
}

// Gathers the x of each vertex in iteration order, so a test can check vertex order through one
// coordinate.
std::vector<float> xs(const PolygonF& p) {
    std::vector<float> out;
    for (const Vertex& v : p) out.push_back(v.x);
    return out;
}

// capacities[i] is read after i + 1 appends: the 8th vertex still fits in 8, the 9th grows it to
// 16, the 17th to 32 and the 33rd to 64.
TEST(PolygonF, RoomForEightThenSixteenThenDoubling) {
    PolygonF p;
    EXPECT_EQ(p.capacity(), 8);
    EXPECT_TRUE(p.isClosed());
    std::vector<int> capacities;
    for (int i = 0; i < 33; ++i) {
        p.append(Vertex(float(i), 0));
        capacities.push_back(p.capacity());
    }
    EXPECT_EQ(capacities[7], 8);
    EXPECT_EQ(capacities[8], 16);
    EXPECT_EQ(capacities[16], 32);
    EXPECT_EQ(capacities[32], 64);
    // A copy starts from the same rule, not from an exact fit.
    PolygonF small = polygonOf({{1, 1}, {2, 2}});
    // The copy holds only two vertices, yet its capacity is still the initial 8.
    PolygonF copy(small);
    EXPECT_EQ(copy.capacity(), 8);
    EXPECT_EQ(xs(copy), (std::vector<float>{1, 2}));
}

TEST(PolygonF, InsertionsPlaceVerticesAndMarkEveryCacheStale) {
    PolygonF p = polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_TRUE(p.isRect());
    EXPECT_EQ(p.getBounds(), (QV::Rectangle_t<float>{0, 0, 10, 10}));

    // Inserting at index 1 shifts the old vertices right; the bounds then run from y -5 to 10, so
    // height 15.
    p.insert(1, Vertex(5, -5));
    EXPECT_EQ(xs(p), (std::vector<float>{0, 5, 10, 10, 0}));
    EXPECT_FALSE(p.isRect());
    EXPECT_EQ(p.getBounds(), (QV::Rectangle_t<float>{0, -5, 10, 15}));

    // A range taken from the polygon itself, inserted while the storage has to grow.
    for (int i = 0; i < 3; ++i) p.append(Vertex(20.0f + float(i), 0));
    ASSERT_EQ(p.size(), 8);
    // The source range is the three vertices 20, 21 and 22 at positions 5 to 7. Eleven vertices
    // overflow the capacity of 8, so the storage grows to 16. The expected order shows the range
    // arriving intact even though it came from the storage being replaced.
    p.insert(0, p.begin() + 5, p.end());
    EXPECT_EQ(xs(p), (std::vector<float>{20, 21, 22, 0, 5, 10, 10, 0, 20, 21, 22}));
    EXPECT_EQ(p.capacity(), 16);

    // Positions outside the polygon are clamped, never written outside it.
    p.insert(-3, Vertex(-1, 0));
    p.insert(1000, Vertex(99, 0));
    // Index -3 was placed at the front and 1000 at the back.
    EXPECT_EQ(p.front().x, -1);
    EXPECT_EQ(p.back().x, 99);

    // markDirty hands back a writable vertex and marks the caches stale, so getBounds recomputes
    // and picks up x = -50.
    p.markDirty(0).x = -50;
    EXPECT_EQ(p.getBounds().x, -50);
}

TEST(PolygonF, ConvexityFollowsTheClockwiseWinding) {
    struct Case {
        const char* name;
        PolygonF polygon;
        bool convex;
    } cases[] = {
        {"square, clockwise on screen", polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), true},
        {"square, the other way", polygonOf({{0, 0}, {0, 10}, {10, 10}, {10, 0}}), false},
        {"dented pentagon", polygonOf({{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}}), false},
        {"two points", polygonOf({{0, 0}, {10, 0}}), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marks the cached answers stale so isConvex works from the vertices. With y growing
        // downward, the first square is clockwise on screen; reversing it gives the other winding
        // and fails.
        c.polygon.markAllDirty();
        EXPECT_EQ(c.polygon.isConvex(), c.convex);
    }
}

TEST(PolygonF, SegmentsAndLengthOfOpenAndClosedPaths) {
    struct Case {
        const char* name;
        PolygonF polygon;
        int segments;
        float length;
    } cases[] = {
        {"closed square", polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 4, 40},
        {"open square", polygonOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false), 3, 30},
        {"open 3-4-5", polygonOf({{0, 0}, {3, 4}}, false), 1, 5},
        {"closed 3-4-5 goes there and back", polygonOf({{0, 0}, {3, 4}}), 2, 10},
        {"one point", polygonOf({{7, 7}}), 1, 0},
        {"one open point", polygonOf({{7, 7}}, false), 0, 0},
        {"empty", PolygonF(), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A closed polygon adds an edge from last to first. Two closed points count 0→1 and 1→0: 2
        // segments, 5 + 5 = 10. One closed point is 1 segment of length 0, and one open point is
        // none.
        EXPECT_EQ(c.polygon.segmentCount(), c.segments);
        EXPECT_FLOAT_EQ(c.polygon.length(), c.length);
    }
}

TEST(PolygonF, ModuloWrapsBothWaysAndIsZeroForAnEmptyPolygon) {
    PolygonF three = polygonOf({{0, 0}, {1, 0}, {2, 0}});
    // Indices wrap into 0..2: 4 gives 1, -1 gives 2, -4 gives -4 + 6 = 2. An empty polygon answers
    // 0 for any index.
    EXPECT_EQ(QV::Geometry::modulo(three, 4), 1);
    EXPECT_EQ(QV::Geometry::modulo(three, 3), 0);
    EXPECT_EQ(QV::Geometry::modulo(three, -1), 2);
    EXPECT_EQ(QV::Geometry::modulo(three, -4), 2);
    EXPECT_EQ(QV::Geometry::modulo(PolygonF(), 5), 0);
    EXPECT_EQ(QV::Geometry::modulo(PolygonF(), -5), 0);
}

}  // namespace
