/*
 * Pins the MathUtil helpers with case tables: Euclidean distance, integer and float modulo whose
 * result takes the divisor's sign, projecting a point onto a segment, and moveTowards. moveTowards
 * advances a position and velocity one time step towards a target under limits on speed,
 * acceleration and braking. The last test runs it until the body comes to rest and checks on every
 * step that it neither passes the target nor exceeds the top speed.
 */
#include "engine/core/MathUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using Point_t = QV::Point_t<float>;

TEST(MathUtil, DistanceIsEuclidean) {
    const struct {
        float x1, y1, x2, y2, expected;
    } cases[] = {
        {0, 0, 3, 4, 5},
        {-1, -2, 2, 2, 5},
        {7, 7, 7, 7, 0},
        {3, 4, 0, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")");
        EXPECT_FLOAT_EQ(QV::distance(c.x1, c.y1, c.x2, c.y2), c.expected);
    }
}

TEST(MathUtil, PositiveModuloTakesTheDivisorsSign) {
    const struct {
        // Worked: -1 mod 5 is 4 because -1 = 5 × (-1) + 4, and 7 mod -3 is -2 because 7 = -3 ×
        // (-3) - 2, so a nonzero result has the divisor's sign.
        int a, b, expected;
    } cases[] = {
        {-1, 5, 4},   {7, -3, -2},  {6, 3, 0},     {0, 5, 0},
        {-5, 5, 0},   {-6, 5, 4},   {12, 5, 2},    {-7, -3, -1},
        {INT_MIN, 7, 5},            {INT_MAX, -2, -1},
        {INT_MIN, -1, 0},           // the C remainder would overflow here
        {5, 0, 0},                  // no divisor: 0 rather than a crash
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " mod " << c.b);
        EXPECT_EQ(QV::positiveModulo(c.a, c.b), c.expected);
    }
}

TEST(MathUtil, FloatModuloTakesTheDivisorsSign) {
    const struct {
        // Same rule for floats: -7.5 mod 2 is 0.5, since floor(-7.5 / 2) = -4 and -7.5 + 8 = 0.5.
        float a, b, expected;
    } cases[] = {
        {-1, 3, 2}, {5, -3, -1}, {7.5f, 2, 1.5f}, {-7.5f, 2, 0.5f},
        {6, 3, 0},  {-6, 3, 0},  {0.25f, 1, 0.25f}, {5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " mod " << c.b);
        EXPECT_FLOAT_EQ(QV::floatModulo(c.a, c.b), c.expected);
    }
}

TEST(MathUtil, FloatModuloStaysInRangeWhenRoundingReachesTheDivisor) {
    // a - b * floor(a / b) computes to exactly b in float for these.
    const struct {
        float a, b;
    } cases[] = {{-1e-10f, 1}, {1e-10f, -1}, {-1e-8f, 360}, {1e-8f, -360}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " mod " << c.b);
        // For b > 0 the result must lie in [0, b), and for b < 0 in (b, 0], so a raw result equal
        // to b has to come back into range.
        float r = QV::floatModulo(c.a, c.b);
        if (c.b > 0) {
            EXPECT_GE(r, 0.0f);
            EXPECT_LT(r, c.b);
        } else {
            EXPECT_LE(r, 0.0f);
            EXPECT_GT(r, c.b);
        }
    }
}

TEST(MathUtil, ClosestPointOnSegmentTellsWhereThePointProjects) {
    const Point_t a{0, 0}, b{10, 0};
    const struct {
        const char* name;
        Point_t p;
        // On the segment the result is 0. Off it, the result is the dot product of p - a with b -
        // a, less the squared length when p lies beyond b: (-2, 1) gives -2 × 10 = -20, and (13,
        // -1) gives 130 - 100 = 30, with out clamped to the nearer end.
        float expectedResult;
        Point_t expectedOut;
    } cases[] = {
        {"before the start", {-2, 1}, -20, a},
        {"beyond the end", {13, -1}, 30, b},
        {"beside the middle", {5, 3}, 0, {5, 0}},
        {"off-centre", {2.5f, -4}, 0, {2.5f, 0}},
        {"on the start", {0, 0}, 0, a},
        {"on the end", {10, 0}, 0, b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Point_t out{-99, -99};
        EXPECT_FLOAT_EQ(QV::closestPointOnSegment(c.p, a, b, &out), c.expectedResult);
        EXPECT_FLOAT_EQ(out.x, c.expectedOut.x);
        EXPECT_FLOAT_EQ(out.y, c.expectedOut.y);
        // A null out pointer is accepted and gives the same return value.
        EXPECT_FLOAT_EQ(QV::closestPointOnSegment(c.p, a, b, nullptr), c.expectedResult);
    }
}

TEST(MathUtil, ClosestPointOnSegmentHandlesAliasesAndEqualEnds) {
    // A slanted segment, so the foot depends on both coordinates of the start.
    Point_t a{0, 2}, b{4, 6};
    Point_t p{0, 6};
    // out aliases a, so the projection must use a before overwriting it; the foot of (0, 6) on the
    // line from (0, 2) to (4, 6) is (2, 4).
    EXPECT_FLOAT_EQ(QV::closestPointOnSegment(p, a, b, &a), 0);
    EXPECT_FLOAT_EQ(a.x, 2);
    EXPECT_FLOAT_EQ(a.y, 4);

    Point_t point{5, 1};
    const Point_t end{3, 3};
    // With both ends equal the segment is a single point, and out, which aliases the query point,
    // still receives that end.
    EXPECT_FLOAT_EQ(QV::closestPointOnSegment(point, end, end, &point), 0);
    EXPECT_FLOAT_EQ(point.x, 3);
    EXPECT_FLOAT_EQ(point.y, 3);
}

struct Body {
    float position;
    float velocity;
};

TEST(MathUtil, MoveTowardsOneStep) {
    const struct {
        const char* name;
        int dtMs;
        Body start;
        float target, maxSpeed, acceleration, deceleration;
        bool both;
        // The expected state after one call. The second case shows the order of updates: velocity
        // 1 gains 20 × 0.1 = 2 to reach 3, then position moves 3 × 0.1 = 0.3. In the third case
        // the braking distance 10² / (2 × 10) = 5 exceeds the gap of 1, so velocity drops by 10 ×
        // 0.1 to 9.
        Body expected;
    } cases[] = {
        {"accelerates up to the top speed", 100, {0, 0}, 100, 5, 100, 10, false, {0.5f, 5}},
        {"accelerates by dt * acceleration", 100, {0, 1}, 100, 50, 20, 1000, false, {0.3f, 3}},
        {"brakes when the braking distance exceeds the gap", 100, {0, 10}, 1, 20, 5, 10, false, {0.9f, 9}},
        {"brakes a backward motion", 100, {0, -10}, -1, 20, 5, 10, true, {-0.9f, -9}},
        {"braking stops at zero velocity", 100, {0, 0.5f}, 0.001f, 20, 5, 10, false, {0, 0}},
        {"target behind without both directions", 100, {5, 0}, 1, 20, 5, 10, false, {5, 0}},
        {"target behind with both directions", 100, {5, 0}, 1, 20, 10, 10, true, {4.9f, -1}},
        {"passing the target ends on it", 500, {0, 10}, 1, 10, 0, 1000, false, {1, 0}},
        {"passing backwards ends on it", 500, {0, -10}, -1, 10, 0, 1000, true, {-1, 0}},
        {"landing exactly on the target stops", 100, {0, 10}, 1, 10, 0, 1000, false, {1, 0}},
        {"resting on the target stays", 100, {3, 0}, 3, 10, 50, 50, true, {3, 0}},
        {"no deceleration never brakes", 100, {0, 10}, 2, 20, 10, 0, false, {1.1f, 11}},
        {"zero time changes nothing", 0, {0, 4}, 10, 5, 100, 100, false, {0, 4}},
        {"negative time changes nothing", -50, {0, 4}, 10, 5, 100, 100, false, {0, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Body body = c.start;
        QV::moveTowards(c.dtMs, &body.position, c.target, &body.velocity, c.maxSpeed, c.acceleration,
                        c.deceleration, c.both);
        EXPECT_FLOAT_EQ(body.position, c.expected.position);
        EXPECT_FLOAT_EQ(body.velocity, c.expected.velocity);
    }
    float position = 0;
    QV::moveTowards(100, &position, 1, nullptr, 1, 1, 1, true);
    // Without a velocity pointer the call leaves the position untouched.
    EXPECT_EQ(position, 0);
}

TEST(MathUtil, MoveTowardsArrivesWithoutOvershooting) {
    const struct {
        const char* name;
        float start, target, maxSpeed, acceleration, deceleration;
        int dtMs;
    } cases[] = {
        {"forwards, fine steps", 0, 10, 4, 8, 8, 16},
        {"forwards, coarse steps", 0, 10, 4, 8, 8, 100},
        {"backwards", 10, -3.5f, 6, 20, 5, 33},
        {"hard braking", 0, 2, 50, 200, 1000, 16},
        {"weak braking", 0, 2, 50, 200, 1, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float position = c.start, velocity = 0;
        // direction turns "not past the target" into one sign test for both forward and backward
        // runs.
        const float direction = c.target > c.start ? 1.0f : -1.0f;
        int steps = 0;
        // The step cap ends a run that never settles, so it fails on the final checks instead of
        // hanging.
        while ((position != c.target || velocity != 0) && steps < 100000) {
            QV::moveTowards(c.dtMs, &position, c.target, &velocity, c.maxSpeed, c.acceleration,
                            c.deceleration, true);
            ASSERT_LE((position - c.target) * direction, 0.0f) << "passed the target at step " << steps;
            ASSERT_LE(std::fabs(velocity), c.maxSpeed);
            ++steps;
        }
        // Arrival must be exact, not near, because moveTowards ends on the target when a step
        // would pass it.
        EXPECT_EQ(position, c.target);
        EXPECT_EQ(velocity, 0.0f);
    }
}

}  // namespace
