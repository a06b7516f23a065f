// Clip geometry: segment crossings, triangle containment and intersection, triangle clipping
// with interpolated attributes, quads clipped against clip shapes, the intersection of clip
// shapes, the outline inset and path smoothing. Areas are checked against a plain
// Sutherland–Hodgman clip written here; attributes against affine functions of the position,
// which any correct interpolation reproduces exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/core/Matrix3x3.h"
#include "engine/render/Fans.h"
#include "engine/render/Geometry.h"

namespace {

namespace G = QV::Geometry;
using G::PointF;
using QV::ClippedQuad;
using QV::ClipShape;
using QV::Color;
using QV::PolygonF;
using QV::Quad;
using QV::QVVector;
using QV::Rectangle_t;
using QV::Vertex;
using Poly = std::vector<PointF>;

// Signed area; positive for the clockwise-on-screen winding of quads and fans.
double signedArea(const Poly& p) {
    // Shoelace formula in double. For (0,0), (10,0), (10,10), (0,10) the terms are 0, 100, 100, 0,
    // giving 200 / 2 = +100.
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const PointF &a = p[i], &b = p[(i + 1) % p.size()];
        sum += double(a.x) * b.y - double(b.x) * a.y;
    }
    return sum / 2;
}

// The reference: the part of subject inside the convex, positively wound polygon clip.
Poly referenceClip(Poly subject, const Poly& clip) {
    // Sutherland–Hodgman: the subject is cut by each clip edge in turn, and the loop stops early
    // once nothing is left.
    for (size_t e = 0; e < clip.size() && !subject.empty(); ++e) {
        PointF a = clip[e], b = clip[(e + 1) % clip.size()];
        auto side = [&](const PointF& p) {
            // Cross product of the edge a→b with a→p. It is zero or positive on the inner side of
            // a positively wound clip, so points on an edge are kept.
            return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
        };
        Poly out;
        for (size_t i = 0; i < subject.size(); ++i) {
            PointF p = subject[i], q = subject[(i + 1) % subject.size()];
            double sp = side(p), sq = side(q);
            if (sp >= 0) out.push_back(p);
            // When p and q lie on opposite sides, t = sp / (sp − sq) is where the side value
            // reaches zero. For example, sp = 2 and sq = −6 give t = 0.25, a quarter of the way
            // from p.
            if ((sp >= 0) != (sq >= 0)) {
                double t = sp / (sp - sq);
                out.push_back({float(p.x + t * (q.x - p.x)), float(p.y + t * (q.y - p.y))});
            }
        }
        subject = out;
    }
    return subject;
}

Poly toPoly(const QVVector<PointF>& fan) { return Poly(fan.begin(), fan.end()); }
Poly toPoly(const PolygonF& polygon) {
    Poly out;
    for (const Vertex& v : polygon) out.push_back({v.x, v.y});
    return out;
}

// Sums only the parts; a result held in whole adds nothing here.
double partsArea(const ClippedQuad& r) {
    double sum = 0;
    for (const PolygonF& part : r.parts) sum += signedArea(toPoly(part));
    return sum;
}

// Attributes as affine functions of the position.
float uAt(float x, float y) { return (x + 2 * y) / 300.0f; }
float vAt(float x, float y) { return (y - x) / 200.0f + 0.5f; }
float redAt(float x, float) { return x / 100.0f; }
Vertex attributed(float x, float y) {
    // Color's first argument is what the checks read as alpha (0.5) and its second is red. Red, u
    // and v are affine in x and y, while alpha is constant.
    return Vertex(x, y, Color(0.5f, redAt(x, y), 0.25f, 1.0f), uAt(x, y), vAt(x, y));
}
void expectAttributesFollowPosition(const Vertex& v) {
    EXPECT_NEAR(v.u, uAt(v.x, v.y), 1e-4) << v.x << "," << v.y;
    EXPECT_NEAR(v.v, vAt(v.x, v.y), 1e-4) << v.x << "," << v.y;
    EXPECT_NEAR(v.color.r, redAt(v.x, v.y), 1e-4) << v.x << "," << v.y;
    EXPECT_NEAR(v.color.a, 0.5f, 1e-5);
    // The cached packed colour must match a fresh pack of the interpolated channels.
    EXPECT_EQ(v.color.getPacked(), v.color.pack());
}

// A quad turned by degrees about its centre, corners carrying position-dependent attributes.
Quad turnedQuad(float cx, float cy, float half, float degrees) {
    Quad q;
    float rad = degrees * 3.14159265f / 180.0f, c = std::cos(rad), s = std::sin(rad);
    // Top-left, top-right, bottom-right, bottom-left before turning, the positive winding with y
    // down.
    const float local[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    for (int i = 0; i < 4; ++i) {
        float x = cx + local[i][0] * c - local[i][1] * s, y = cy + local[i][0] * s + local[i][1] * c;
        // markDirty(i) yields corner i for assignment.
        q.markDirty(i) = attributed(x, y);
    }
    return q;
}
Poly cornersOf(const Quad& q) {
    Poly out;
    for (const Vertex& v : q.corners) out.push_back({v.x, v.y});
    return out;
}

QV::Matrix3x3 rotation(float degrees, float px, float py) {
    QV::Matrix3x3 m;
    m.setTransform(0, 0, px, py, degrees * 3.14159265f / 180.0f, 1, 1, 0, 0);
    return m;
}

ClipShape rectShape(float x, float y, float w, float h) {
    ClipShape s;
    s.setRect({x, y, w, h});
    return s;
}

// Only a c→d that runs from the outer side (y < 0) inward counts. A crossing at a itself is
// counted but not beyond the start, while one at b is not counted. c→d counts when it starts on
// a→b but not when it ends there.
TEST(SegmentCrossing, EntersOnlyInwardsWithHalfOpenSegments) {
    // a→b along the x axis: its inner side is y > 0.
    const PointF a{0, 0}, b{10, 0};
    struct Case {
        const char* name;
        PointF c, d;
        bool crosses;
        PointF point;
        bool beyondStart;
    } cases[] = {
        {"entering in the middle", {5, -5}, {5, 5}, true, {5, 0}, true},
        {"leaving", {5, 5}, {5, -5}, false, {}, false},
        {"parallel", {0, 1}, {10, 1}, false, {}, false},
        {"through the start of a→b", {0, -5}, {0, 5}, true, {0, 0}, false},
        {"through the end of a→b", {10, -5}, {10, 5}, false, {}, false},
        {"c→d starting on a→b", {5, 0}, {5, 5}, true, {5, 0}, true},
        {"c→d ending on a→b", {5, -5}, {5, 0}, false, {}, false},
        {"short of a→b", {5, -5}, {5, -1}, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G::Crossing x;
        ASSERT_EQ(G::segmentCrossing(a, b, c.c, c.d, &x), c.crosses);
        if (!c.crosses) continue;
        EXPECT_EQ(x.point, c.point);
        EXPECT_EQ(x.beyondStart, c.beyondStart);
    }
}

// Whether the second triangle lies within the first. Points on the first's edges count as inside,
// but a triangle collapsed to a point contains nothing.
TEST(TriangleContains, EdgesCountAsInsideButDegenerateEdgesDoNot) {
    const PointF big[3] = {{0, 0}, {100, 0}, {0, 100}};
    struct Case {
        const char* name;
        PointF u[3];
        bool contained;
    } cases[] = {
        {"strictly inside", {{10, 10}, {20, 10}, {10, 20}}, true},
        {"on two edges", {{0, 0}, {50, 0}, {0, 50}}, true},
        {"itself", {{0, 0}, {100, 0}, {0, 100}}, true},
        {"one corner out", {{10, 10}, {120, 10}, {10, 20}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(G::triangleContains(big, c.u), c.contained);
    }
    // A triangle collapsed to a point contains nothing, not even that point.
    const PointF point[3] = {{5, 5}, {5, 5}, {5, 5}};
    EXPECT_FALSE(G::triangleContains(point, point));
}

TEST(IntersectTriangles, SharedEdgesNestingAndTheStar) {
    {
        SCOPED_TRACE("two halves of a square share only the diagonal");
        const PointF a[3] = {{0, 0}, {10, 0}, {10, 10}}, b[3] = {{0, 0}, {10, 10}, {0, 10}};
        QVVector<PointF> fan;
        G::intersectTriangles(a, b, fan);
        // Sharing only an edge gives an empty fan, in either argument order, rather than a sliver
        // of zero area.
        EXPECT_TRUE(fan.empty());
        G::intersectTriangles(b, a, fan);
        EXPECT_TRUE(fan.empty());
    }
    {
        SCOPED_TRACE("one inside the other, either way round");
        const PointF outer[3] = {{0, 0}, {100, 0}, {0, 100}}, inner[3] = {{10, 10}, {20, 10}, {10, 20}};
        QVVector<PointF> fan;
        G::intersectTriangles(outer, inner, fan);
        EXPECT_EQ(fan, (QVVector<PointF>{{10, 10}, {20, 10}, {10, 20}}));
        fan.clear();
        G::intersectTriangles(inner, outer, fan);
        EXPECT_EQ(fan, (QVVector<PointF>{{10, 10}, {20, 10}, {10, 20}}));
    }
    {
        SCOPED_TRACE("disjoint, and touching at one corner");
        const PointF a[3] = {{0, 0}, {10, 0}, {0, 10}}, far[3] = {{50, 50}, {60, 50}, {50, 60}};
        const PointF touching[3] = {{10, 0}, {20, 0}, {10, 10}};
        QVVector<PointF> fan;
        G::intersectTriangles(a, far, fan);
        EXPECT_TRUE(fan.empty());
        G::intersectTriangles(a, touching, fan);
        // Touching at one corner may give no fan or a degenerate one; only a zero area is
        // required.
        EXPECT_NEAR(signedArea(toPoly(fan)), 0.0, 1e-6);
    }
    {
        SCOPED_TRACE("a corner of one on an edge of the other: one lap, not folded back");
        // b's corner (4, 1) lies on a's edge x = 4. The result must be a single triangle, not a
        // path that turns back on itself.
        const PointF a[3] = {{0, 1}, {4, 0}, {4, 3}}, b[3] = {{4, 1}, {2, 3}, {1, 2}};
        double expected = signedArea(referenceClip({a[0], a[1], a[2]}, {b[0], b[1], b[2]}));
        // Makes sure the pair really overlaps, so the size and area checks mean something.
        ASSERT_GT(expected, 1);
        QVVector<PointF> fan;
        G::intersectTriangles(a, b, fan);
        EXPECT_EQ(fan.size(), 3);
        EXPECT_NEAR(signedArea(toPoly(fan)), expected, 1e-4);
        const Vertex va[3] = {attributed(0, 1), attributed(4, 0), attributed(4, 3)};
        PolygonF clipped;
        G::clipTriangle(va, b, clipped);
        EXPECT_EQ(clipped.size(), 3);
        EXPECT_NEAR(signedArea(toPoly(clipped)), expected, 1e-4);
    }
    {
        SCOPED_TRACE("a corner cut by a hair gives one point there, not two");
        const PointF a[3] = {{0, 0}, {100, 0}, {0, 100}};
        // b's edge x = 99.99998 stops a hair short of a's corner (100, 0). Both cut points there
        // must merge into one, leaving exactly a's three corners.
        const PointF b[3] = {{99.99998f, -100}, {99.99998f, 200}, {-200, 50}};
        QVVector<PointF> fan;
        G::intersectTriangles(a, b, fan);
        ASSERT_EQ(fan.size(), 3);
        for (const PointF& corner : a) {
            int matches = 0;
            for (const PointF& p : fan) matches += std::fabs(p.x - corner.x) < 1e-3 && std::fabs(p.y - corner.y) < 1e-3;
            EXPECT_EQ(matches, 1) << corner.x << "," << corner.y;
        }
    }
    {
        SCOPED_TRACE("six-pointed star");
        // h = 10 · sin 60° ≈ 8.660254, so both triangles are equilateral with circumradius 10.
        // Their intersection is a regular hexagon of circumradius 10 / √3.
        const float h = 8.660254f;
        const PointF up[3] = {{0, -10}, {h, 5}, {-h, 5}}, down[3] = {{0, 10}, {-h, -5}, {h, -5}};
        QVVector<PointF> fan;
        G::intersectTriangles(up, down, fan);
        ASSERT_EQ(fan.size(), 6);
        for (const PointF& p : fan) EXPECT_NEAR(std::hypot(p.x, p.y), 10.0 / std::sqrt(3.0), 1e-3);
        for (int i = 0; i < 6; ++i) {
            for (int j = i + 1; j < 6; ++j) EXPECT_FALSE(std::fabs(fan[i].x - fan[j].x) < 0.01f && std::fabs(fan[i].y - fan[j].y) < 0.01f);
        }
        // A regular hexagon of circumradius r has area 3√3 / 2 · r². With r² = 100 / 3 this is
        // about 86.6.
        double hexagon = 3 * std::sqrt(3.0) / 2 * (100.0 / 3);
        EXPECT_NEAR(signedArea(toPoly(fan)), hexagon, 1e-3);
    }
}

// Random triangle pairs against the reference clip: the same area, wound the same way.
TEST(IntersectTriangles, MatchesTheReferenceOnRandomPairs) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> coord(0, 100);
    auto triangle = [&](PointF (&t)[3]) {
        do {
            for (PointF& p : t) p = {coord(rng), coord(rng)};
            // The swap makes each triangle positively wound. The loop rejects areas below 20, so
            // near-degenerate triangles are excluded.
            if (signedArea({t[0], t[1], t[2]}) < 0) std::swap(t[1], t[2]);
        } while (signedArea({t[0], t[1], t[2]}) < 20);
    };
    int overlapping = 0;
    for (int n = 0; n < 2000; ++n) {
        PointF a[3], b[3];
        triangle(a);
        triangle(b);
        QVVector<PointF> fan;
        G::intersectTriangles(a, b, fan);
        double expected = signedArea(referenceClip({a[0], a[1], a[2]}, {b[0], b[1], b[2]}));
        double got = signedArea(toPoly(fan));
        // Counts pairs with real overlap, so a run made mostly of disjoint pairs would fail the
        // check below.
        if (expected > 1) ++overlapping;
        // The tolerance is 1e-3 of the expected area, and never less than 1e-3.
        ASSERT_NEAR(got, expected, 1e-3 * std::max(1.0, expected)) << "pair " << n;
        // Two triangles can meet in at most six vertices.
        ASSERT_LE(fan.size(), 6);
    }
    EXPECT_GT(overlapping, 500);
}

TEST(ClipTriangle, CarriesAttributesIntoEveryCutVertex) {
    const Vertex a[3] = {attributed(0, 0), attributed(100, 0), attributed(0, 100)};
    struct Case {
        const char* name;
        PointF b[3];
        int minVertices;
    } cases[] = {
        {"a inside b: a's corners copied", {{-10, -10}, {300, -10}, {-10, 300}}, 3},
        {"b inside a: b's corners interpolated", {{10, 10}, {50, 10}, {10, 50}}, 3},
        {"b across a's long edge", {{20, 20}, {120, 20}, {20, 120}}, 3},
        {"b across a corner", {{-20, 40}, {40, -20}, {40, 40}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonF out;
        G::clipTriangle(a, c.b, out);
        // Cutting across a corner leaves a quadrilateral or more; the other cases leave at least a
        // triangle.
        ASSERT_GE(out.size(), c.minVertices);
        for (const Vertex& v : out) expectAttributesFollowPosition(v);
        double expected = signedArea(referenceClip({{0, 0}, {100, 0}, {0, 100}}, {c.b[0], c.b[1], c.b[2]}));
        EXPECT_NEAR(signedArea(toPoly(out)), expected, 1e-2);
    }
    {
        SCOPED_TRACE("six-pointed star: the whole hexagon survives");
        const float h = 8.660254f;
        const Vertex up[3] = {attributed(0, -10), attributed(h, 5), attributed(-h, 5)};
        const PointF down[3] = {{0, 10}, {-h, -5}, {h, -5}};
        PolygonF out;
        G::clipTriangle(up, down, out);
        EXPECT_EQ(out.size(), 6);
        EXPECT_NEAR(signedArea(toPoly(out)), 3 * std::sqrt(3.0) / 2 * (100.0 / 3), 1e-3);
        for (const Vertex& v : out) expectAttributesFollowPosition(v);
    }
    // Positions only: every new vertex keeps the default attributes.
    PolygonF plain;
    const PointF across[3] = {{20, 20}, {120, 20}, {20, 120}};
    // With kPositionsOnly every vertex of this result has a default colour and zero u and v, even
    // where it interpolates a's corners.
    G::clipTriangle(a, across, plain, G::kPositionsOnly);
    ASSERT_GE(plain.size(), 3);
    for (const Vertex& v : plain) {
        EXPECT_EQ(v.color, Color());
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.v, 0.0f);
    }
}

TEST(ClipTriangle, MatchesTheReferenceOnRandomPairs) {
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> coord(0, 100);
    for (int n = 0; n < 1000; ++n) {
        Vertex a[3];
        PointF b[3];
        do {
            for (Vertex& v : a) v = attributed(coord(rng), coord(rng));
            if (signedArea({a[0].position(), a[1].position(), a[2].position()}) < 0) std::swap(a[1], a[2]);
        } while (signedArea({a[0].position(), a[1].position(), a[2].position()}) < 20);
        do {
            for (PointF& p : b) p = {coord(rng), coord(rng)};
            if (signedArea({b[0], b[1], b[2]}) < 0) std::swap(b[1], b[2]);
        } while (signedArea({b[0], b[1], b[2]}) < 20);
        PolygonF out;
        G::clipTriangle(a, b, out);
        double expected = signedArea(referenceClip({a[0].position(), a[1].position(), a[2].position()}, {b[0], b[1], b[2]}));
        ASSERT_NEAR(signedArea(toPoly(out)), expected, 1e-3 * std::max(1.0, expected)) << "pair " << n;
        for (const Vertex& v : out) {
            // Only u is compared here, against the same affine function.
            ASSERT_NEAR(v.u, uAt(v.x, v.y), 1e-3) << "pair " << n;
        }
    }
}

// Against an axis-aligned rectangle, a plain quad comes back in whole: unchanged when inside, cut
// to a smaller rectangle when partly out. clipTest classifies the same cases.
TEST(ClipQuad, RectangleShortCutsAndTheTest) {
    ClipShape shape = rectShape(0, 0, 100, 100);
    {
        SCOPED_TRACE("inside the rectangle: whole and unchanged");
        Quad q(10, 10, 20, 20);
        q.setCornerColor(Color(1, 1, 0, 0));
        ClippedQuad r;
        G::clipQuadToPolygon(q, shape, r);
        ASSERT_TRUE(r.whole);
        EXPECT_TRUE(r.parts.empty());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r.whole->corners[i], q.corners[i]);
        EXPECT_EQ(G::clipTest(q, shape), G::kClipInside);
    }
    {
        SCOPED_TRACE("plain and half outside: whole, cut, texture cut in proportion");
        // The quad spans x −50 to 50 with u running 0.5 to 1.0. The cut at x = 0 lies halfway, so
        // u there is 0.75, and the kept corners get x from 0 to 50.
        Quad q(-50, 20, 100, 40);
        q.setUVRect(0.5f, 0.25f, 1.0f, 0.75f);
        q.setCornerColor(Color(0.5f, 0, 1, 0));
        ClippedQuad r;
        G::clipQuadToPolygon(q, shape, r);
        ASSERT_TRUE(r.whole);
        EXPECT_TRUE(r.parts.empty());
        const Vertex expected[4] = {{0, 20, Color(0.5f, 0, 1, 0), 0.75f, 0.25f},
                                    {50, 20, Color(0.5f, 0, 1, 0), 1.0f, 0.25f},
                                    {50, 60, Color(0.5f, 0, 1, 0), 1.0f, 0.75f},
                                    {0, 60, Color(0.5f, 0, 1, 0), 0.75f, 0.75f}};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(r.whole->corners[i].x, expected[i].x);
            EXPECT_FLOAT_EQ(r.whole->corners[i].y, expected[i].y);
            EXPECT_FLOAT_EQ(r.whole->corners[i].u, expected[i].u);
            EXPECT_FLOAT_EQ(r.whole->corners[i].v, expected[i].v);
            EXPECT_EQ(r.whole->corners[i].color.getPacked(), expected[i].color.getPacked());
        }
        EXPECT_EQ(r.whole->getBounds(), (Rectangle_t<float>{0, 20, 50, 40}));
        EXPECT_TRUE(r.whole->isRect());
        EXPECT_EQ(G::clipTest(q, shape), G::kClipPartial);
    }
    {
        SCOPED_TRACE("plain, cut on all four sides");
        // The quad spans −100 to 300. Cuts at 0 and 100 lie 100/400 and 200/400 along it, so u and
        // v go from 0.25 to 0.5.
        Quad q(-100, -100, 400, 400);
        ClippedQuad r;
        G::clipQuadToPolygon(q, shape, r);
        ASSERT_TRUE(r.whole);
        EXPECT_FLOAT_EQ(r.whole->corners[0].u, 0.25f);
        EXPECT_FLOAT_EQ(r.whole->corners[2].u, 0.5f);
        EXPECT_FLOAT_EQ(r.whole->corners[2].v, 0.5f);
    }
    {
        SCOPED_TRACE("plain, touching the rectangle's right edge from outside");
        // The quad shares only the edge x = 100 with the rectangle, which counts as hidden.
        Quad q(100, 10, 20, 20);
        ClippedQuad r;
        G::clipQuadToPolygon(q, shape, r);
        EXPECT_TRUE(r.empty());
        EXPECT_EQ(G::clipTest(q, shape), G::kClipHidden);
    }
    {
        SCOPED_TRACE("a turned quad without area");
        // A half size of 0 puts every corner at (50, 50), outside the square from 40 to 45.
        Quad q = turnedQuad(50, 50, 0, 30);
        EXPECT_EQ(G::clipTest(q, rectShape(40, 40, 5, 5)), G::kClipHidden);
    }
}

TEST(ClipQuad, TurnedQuadsComeBackAsPartsWithInterpolatedAttributes) {
    ClipShape turned = rectShape(0, 0, 60, 60);
    turned.transform(rotation(10, 30, 30));
    // Turning by 10 degrees drops the rectangle, so the fan path is taken.
    ASSERT_FALSE(turned.getRect());

    struct Case {
        const char* name;
        ClipShape shape;
        Quad quad;
    } cases[] = {
        {"turned quad, turned rectangle", turned, turnedQuad(50, 50, 20, 30)},
        {"plain quad, turned rectangle", turned, turnedQuad(50, 50, 20, 0)},
        {"turned quad across a rectangle", rectShape(0, 0, 60, 60), turnedQuad(50, 50, 20, 30)},
        {"turned quad inside the turned rectangle", turned, turnedQuad(30, 30, 10, 45)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(G::clipTest(c.quad, c.shape), G::kClipPartial);
        ClippedQuad r;
        r.whole = std::make_unique<Quad>();  // stale content is cleared
        G::clipQuadToPolygon(c.quad, c.shape, r);
        EXPECT_FALSE(r.whole);
        ASSERT_FALSE(r.parts.empty());
        for (const PolygonF& part : r.parts) {
            EXPECT_GE(part.size(), 3);
            for (const Vertex& v : part) expectAttributesFollowPosition(v);
        }
        // The turned rectangle has a single fan, its four corners, which serves as the reference
        // clip polygon.
        double expected = signedArea(referenceClip(cornersOf(c.quad), toPoly(c.shape.getFans()[0])));
        EXPECT_NEAR(partsArea(r), expected, 0.05);

        // The four-corner path gives the same parts without the rectangle short cuts.
        ClippedQuad viaFan;
        // clipVertexFan never fills whole; its parts must cover the same area.
        G::clipVertexFan(c.quad.corners, c.shape, viaFan);
        EXPECT_FALSE(viaFan.whole);
        EXPECT_NEAR(partsArea(viaFan), expected, 0.05);
    }
}

TEST(ClipQuad, ANegativeClipRectangleIsTheSameArea) {
    // Stored normalised, so a plain quad is cut rather than dropped for an "empty" rectangle.
    ClipShape shape = rectShape(100, 100, -100, -100);
    ASSERT_TRUE(shape.getRect());
    EXPECT_EQ(*shape.getRect(), (Rectangle_t<float>{0, 0, 100, 100}));
    Quad q(50, 50, 100, 100);
    ClippedQuad r;
    G::clipQuadToPolygon(q, shape, r);
    ASSERT_TRUE(r.whole);
    // The quad spans 50 to 150, and the normalised 0–100 rectangle leaves 50 to 100.
    EXPECT_EQ(r.whole->getBounds(), (Rectangle_t<float>{50, 50, 50, 50}));
}

// Scaling and mirroring keep a rectangle, normalised, while turning drops it. The fan stays
// positively wound, with area |det| · 600 for the 20 × 30 rectangle; for example, 2 · 3 · 600 =
// 3600.
TEST(ClipShapes, TransformKeepsTheRectangleOnlyWithoutRotationAndKeepsTheWinding) {
    struct Case {
        const char* name;
        QV::Matrix3x3 m;
        bool keepsRect;
        Rectangle_t<float> rect;
    } cases[] = {
        {"move and scale", QV::Matrix3x3(2, 3, 1), true, {20, 60, 40, 90}},
        {"mirror", QV::Matrix3x3(-1, 1, 1), true, {-30, 20, 20, 30}},
        {"turn", rotation(30, 0, 0), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipShape s = rectShape(10, 20, 20, 30);
        s.transform(c.m);
        ASSERT_EQ(s.getRect() != nullptr, c.keepsRect);
        if (c.keepsRect) {
            EXPECT_EQ(*s.getRect(), c.rect);
        }
        ASSERT_EQ(s.getFans().size(), 1);
        EXPECT_NEAR(signedArea(toPoly(s.getFans()[0])), std::fabs(c.m.m00 * c.m.m11 - c.m.m01 * c.m.m10) * 600, 0.01);
    }
    // A mirrored shape still clips turned quads.
    ClipShape mirrored = rectShape(0, 0, 60, 60);
    mirrored.transform(QV::Matrix3x3(-1, 1, 1));
    // Clearing the rectangle forces the mirrored fan to do the clipping.
    mirrored.clearRect();
    Quad q = turnedQuad(-50, 50, 20, 30);
    ClippedQuad r;
    G::clipQuadToPolygon(q, mirrored, r);
    EXPECT_NEAR(partsArea(r), signedArea(referenceClip(cornersOf(q), {{-60, 0}, {0, 0}, {0, 60}, {-60, 60}})), 0.05);
}

TEST(ClipShapes, IntersectionOfRectanglesAndFans) {
    {
        SCOPED_TRACE("overlapping rectangles");
        ClipShape out;
        // x 0–100 with 50–150 gives 50–100, and y 0–100 with −20–80 gives 0–80.
        G::buildClipFans(out, rectShape(0, 0, 100, 100), rectShape(50, -20, 100, 100));
        ASSERT_TRUE(out.getRect());
        EXPECT_EQ(*out.getRect(), (Rectangle_t<float>{50, 0, 50, 80}));
        ASSERT_EQ(out.getFans().size(), 1);
        EXPECT_EQ(out.getFans()[0], (QVVector<PointF>{{50, 0}, {100, 0}, {100, 80}, {50, 80}}));
    }
    {
        SCOPED_TRACE("disjoint rectangles show nothing, not the gap between them");
        ClipShape out;
        // The result keeps a rectangle but has no fans, so both a turned quad and a plain quad
        // lying in the gap are hidden.
        G::buildClipFans(out, rectShape(0, 0, 10, 10), rectShape(20, 0, 10, 10));
        ASSERT_TRUE(out.getRect());
        EXPECT_TRUE(out.getFans().empty());
        Quad turned = turnedQuad(15, 5, 4, 30);
        EXPECT_EQ(G::clipTest(turned, out), G::kClipHidden);
        ClippedQuad r;
        G::clipQuadToPolygon(turned, out, r);
        EXPECT_TRUE(r.empty());
        Quad plain(12, 2, 4, 4);
        EXPECT_EQ(G::clipTest(plain, out), G::kClipHidden);
    }
    {
        SCOPED_TRACE("a rectangle and a turned rectangle, into one of its own arguments");
        ClipShape a = rectShape(0, 0, 60, 60);
        ClipShape b = rectShape(0, 0, 60, 60);
        b.transform(rotation(45, 30, 30));
        // The octagon is taken first because the next call writes its result into a, one of its
        // own arguments.
        Poly octagon = referenceClip(toPoly(a.getFans()[0]), toPoly(b.getFans()[0]));
        G::buildClipFans(a, a, b);
        EXPECT_FALSE(a.getRect());
        ASSERT_FALSE(a.getFans().empty());
        double area = 0;
        for (const QVVector<PointF>& fan : a.getFans()) {
            EXPECT_GE(fan.size(), 3);
            area += signedArea(toPoly(fan));
        }
        EXPECT_NEAR(area, signedArea(octagon), 0.05);
        // Clipping by the intersection is clipping by both.
        Quad q = turnedQuad(55, 30, 15, 20);
        ClippedQuad r;
        G::clipQuadToPolygon(q, a, r);
        EXPECT_NEAR(partsArea(r), signedArea(referenceClip(cornersOf(q), octagon)), 0.05);
    }
    {
        SCOPED_TRACE("triangle pairs that miss each other leave no empty fans");
        // The small 10 × 10 square turned about its own centre stays inside 0–60, so the
        // intersection is its whole area of 100. Triangle pairs of the two shapes that miss each
        // other must add no empty fans.
        ClipShape small = rectShape(40, 5, 10, 10);
        small.transform(rotation(30, 45, 10));
        ClipShape out;
        G::buildClipFans(out, rectShape(0, 0, 60, 60), small);
        ASSERT_FALSE(out.getFans().empty());
        double area = 0;
        for (const QVVector<PointF>& fan : out.getFans()) {
            EXPECT_GE(fan.size(), 3);
            area += signedArea(toPoly(fan));
        }
        EXPECT_NEAR(area, 100, 0.01);

        // Likewise, parts: a small quad in one corner of a turned shape.
        ClipShape turned = rectShape(0, 0, 60, 60);
        turned.transform(rotation(1, 30, 30));
        // A 6 × 6 quad well inside the square turned by 1 degree, so the parts add up to its whole
        // 36.
        Quad q = turnedQuad(50, 8, 3, 20);
        ClippedQuad r;
        G::clipQuadToPolygon(q, turned, r);
        ASSERT_FALSE(r.parts.empty());
        for (const PolygonF& part : r.parts) EXPECT_GE(part.size(), 3);
        EXPECT_NEAR(partsArea(r), 36, 0.01);
    }
    {
        SCOPED_TRACE("a shape without fans leaves nothing");
        ClipShape out = rectShape(0, 0, 5, 5);
        ClipShape turned = rectShape(0, 0, 10, 10);
        turned.transform(rotation(10, 0, 0));
        // An empty first shape leaves out with neither fans nor a rectangle, though out held a
        // rectangle before.
        G::buildClipFans(out, ClipShape(), turned);
        EXPECT_FALSE(out.getRect());
        EXPECT_TRUE(out.getFans().empty());
    }
}

// For the plain 10 × 10 rectangle the right and bottom edges move in by one unit, from 10 to 9,
// while the left and top stay. A collapsed quad is left as it is.
TEST(InsetOutline, PullsInTheLeftwardAndDownwardEdges) {
    struct Case {
        const char* name;
        PointF corners[4];
        PointF expected[4];
    } cases[] = {
        {"rectangle", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0}, {9, 0}, {9, 9}, {0, 9}}},
        {"rectangle turned by 90 degrees", {{0, 0}, {0, 10}, {-10, 10}, {-10, 0}},
         {{-1, 0}, {-1, 9}, {-10, 9}, {-10, 0}}},
        {"collapsed to a point", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quad q;
        for (int i = 0; i < 4; ++i) {
            q.markDirty(i).setPosition(c.corners[i]);
        }
        G::insetOutline(q);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(q.corners[i].x, c.expected[i].x, 1e-5) << i;
            EXPECT_NEAR(q.corners[i].y, c.expected[i].y, 1e-5) << i;
        }
    }
    // The caches follow the moved corners.
    Quad q(0, 0, 10, 10);
    G::insetOutline(q);
    // The bounds follow the moved corners: 10 × 10 becomes 9 × 9.
    EXPECT_EQ(q.getBounds(), (Rectangle_t<float>{0, 0, 9, 9}));
}

PolygonF pathOf(std::initializer_list<PointF> points, bool closed) {
    PolygonF p;
    p.setClosed(closed);
    for (const PointF& pt : points) p.append(Vertex(pt.x, pt.y, Color(1, 0, 0, 1), 0.5f, 0.5f));
    return p;
}

// The Hermite segment in its basis form, independent of how smoothPath expands it.
PointF hermite(PointF p0, PointF p1, PointF t0, PointF t1, double t) {
    // The four cubic Hermite basis functions, weighting the two end points and their two tangents.
    double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
    double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
    return {float(h00 * p0.x + h10 * t0.x + h01 * p1.x + h11 * t1.x),
            float(h00 * p0.y + h10 * t0.y + h01 * p1.y + h11 * t1.y)};
}

TEST(SmoothPath, OneSubdivisionKeepsTheControlPoints) {
    PolygonF path = pathOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {-5, 5}}, false);
    PolygonF out;
    G::smoothPath(path, out, 1, 3, 1, false);
    // With one subdivision only control points from start to end inclusive come out, here indices
    // 1 to 3.
    ASSERT_EQ(out.size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], path[i + 1]);
    EXPECT_FALSE(out.isClosed());

    // An end beyond the path is its last point; the path may be its own result.
    G::smoothPath(path, path, 0, 99, 1, true);
    ASSERT_EQ(path.size(), 5);
    EXPECT_EQ(path[4].x, -5);
}

TEST(SmoothPath, TenSubdivisionsWithWrappedOrSharpTangents) {
    const PointF p0{0, 0}, p1{10, 0}, p2{10, 10};
    struct Case {
        const char* name;
        bool sharp;
        PointF tangents[3];  // at p0, p1, p2
    } cases[] = {
        // The end tangents wrap round the open path: P1 − P2 at P0 and P0 − P1 at P2.
        {"smooth", false, {{0, -10}, {10, 10}, {-10, 0}}},
        {"sharp", true, {{0, 0}, {10, 10}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonF out;
        G::smoothPath(pathOf({p0, p1, p2}, false), out, 0, 2, 10, c.sharp);
        // Two segments of 10 steps each give 2 · 10 + 1 = 21 points, with the control points at 0,
        // 10 and 20. The tangent at p1 is p2 − p0 = (10, 10).
        ASSERT_EQ(out.size(), 21);
        EXPECT_EQ(out[0].position(), p0);
        EXPECT_EQ(out[10].position(), p1);
        EXPECT_EQ(out[20].position(), p2);
        EXPECT_EQ(out[10].color, Color(1, 0, 0, 1));  // control points keep their attributes
        for (int k = 1; k < 10; ++k) {
            SCOPED_TRACE(k);
            PointF first = hermite(p0, p1, c.tangents[0], c.tangents[1], k / 10.0);
            PointF second = hermite(p1, p2, c.tangents[1], c.tangents[2], k / 10.0);
            EXPECT_NEAR(out[k].x, first.x, 1e-4);
            EXPECT_NEAR(out[k].y, first.y, 1e-4);
            EXPECT_NEAR(out[10 + k].x, second.x, 1e-4);
            EXPECT_NEAR(out[10 + k].y, second.y, 1e-4);
            EXPECT_EQ(out[k].color, Color());  // new points are default vertices
            EXPECT_EQ(out[k].u, 0.0f);
        }
    }
}

TEST(SmoothPath, ClosedPathsWrapAndShortOrOddArgumentsAreSafe) {
    {
        SCOPED_TRACE("closed square from 0 round to 0");
        PolygonF square = pathOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
        PolygonF out;
        G::smoothPath(square, out, 0, 0, 2, false);
        // Four segments: P0, mid, P1, mid, P2, mid, P3, mid, P0.
        ASSERT_EQ(out.size(), 9);
        EXPECT_TRUE(out.isClosed());
        EXPECT_EQ(out[0].position(), (PointF{0, 0}));
        EXPECT_EQ(out[8].position(), (PointF{0, 0}));
        // By symmetry the middle of the top edge bulges outwards (upwards, y < 0).
        EXPECT_NEAR(out[1].x, 5, 1e-4);
        EXPECT_LT(out[1].y, 0);
    }
    struct Case {
        const char* name;
        PolygonF path;
        int start, end;
        int size;
    } cases[] = {
        {"no points", PolygonF(), 0, 5, 0},
        {"one point", pathOf({{3, 4}}, false), 0, 0, 1},
        {"start beyond the last point", pathOf({{0, 0}, {1, 0}, {2, 0}}, false), 7, 2, 1},
        {"negative end", pathOf({{0, 0}, {1, 0}, {2, 0}}, false), 0, -4, 1},
        {"open, start after end", pathOf({{0, 0}, {1, 0}, {2, 0}}, false), 2, 1, 1},
        {"closed, start after end: round the back", pathOf({{0, 0}, {1, 0}, {2, 0}}, true), 2, 1, 7},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // out starts closed with one point, to show it is replaced in size and closed flag.
        PolygonF out = pathOf({{9, 9}}, true);
        G::smoothPath(c.path, out, c.start, c.end, 3, false);
        EXPECT_EQ(out.size(), c.size);
        if (c.path.size() < 2) {
            EXPECT_EQ(out.isClosed(), c.path.isClosed());
            for (int i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], c.path[i]);
        }
        // The same arguments in place; only that the call returns is exercised.
        G::smoothPath(c.path, c.path, c.start, c.end, 3, true);
    }
}

}  // namespace
