/*
 * Checks Matrix3x3, a 3×3 float matrix for 2D affine transforms: construction, products,
 * translation, setTransform with pivot, rotation, scale and skew, its inverse built from the same
 * parameters, and point transforms. Products must apply the right operand to a point first. Over
 * random parameters, setInverseTransform must undo setTransform in both product orders. Degenerate
 * inverses must stay finite, clamping to the largest float rather than giving infinities or NaN.
 */
#include "engine/core/Matrix3x3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <string>

namespace QV {
namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();

// Builds a matrix from nine entries given row by row; m02 and m12 hold the translation.
Matrix3x3 rows(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    Matrix3x3 m;
    m.m00 = a, m.m01 = b, m.m02 = c;
    m.m10 = d, m.m11 = e, m.m12 = f;
    m.m20 = g, m.m21 = h, m.m22 = i;
    return m;
}

// Compares entry by entry within an absolute tolerance and names a failing entry by its row and
// column; for example, k = 5 gives m12.
void expectNear(const Matrix3x3& got, const Matrix3x3& want, float tolerance) {
    const float g[9] = {got.m00, got.m01, got.m02, got.m10, got.m11, got.m12, got.m20, got.m21, got.m22};
    const float w[9] = {want.m00, want.m01, want.m02, want.m10, want.m11, want.m12, want.m20, want.m21, want.m22};
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(g[k], w[k], tolerance) << "entry m" << k / 3 << k % 3;
}

TEST(Matrix3x3, ConstructorsAndAssign) {
    EXPECT_TRUE(Matrix3x3().isIdentity());
    EXPECT_TRUE(Matrix3x3(true).isIdentity());
    // false gives the all-zero matrix; three numbers give a diagonal with them in m00, m11 and
    // m22.
    EXPECT_EQ(Matrix3x3(false), rows(0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(Matrix3x3(2, 3, 1), rows(2, 0, 0, 0, 3, 0, 0, 0, 1));

    Matrix3x3 m = rows(1, 2, 3, 4, 5, 6, 7, 8, 9);
    Matrix3x3 copy(m);
    EXPECT_EQ(copy, m);
    Matrix3x3 target;
    target.assign(m);
    EXPECT_EQ(target, m);
    target.assign(target);  // self-assignment leaves it alone
    EXPECT_EQ(target, m);
}

TEST(Matrix3x3, ProductAppliesRightOperandFirst) {
    Matrix3x3 scale(2, 2, 1);
    Matrix3x3 move;
    move.setTranslation(10, 0);

    // scale × move: move first, then scale: (1, 1) -> (11, 1) -> (22, 2).
    EXPECT_EQ(Matrix3x3::multiply(scale, move).transformed({1, 1}), (Point_t<float>{22, 2}));
    // move × scale: (1, 1) -> (2, 2) -> (12, 2).
    EXPECT_EQ(Matrix3x3::multiply(move, scale).transformed({1, 1}), (Point_t<float>{12, 2}));

    Matrix3x3 a = rows(1, 2, 3, 4, 5, 6, 7, 8, 9);
    Matrix3x3 b = rows(9, 8, 7, 6, 5, 4, 3, 2, 1);
    // Row times column: m00 is 1×9 + 2×6 + 3×3 = 30.
    EXPECT_EQ(Matrix3x3::multiply(a, b), rows(30, 24, 18, 84, 69, 54, 138, 114, 90));

    Matrix3x3 in = a;
    in.postMultiply(b);
    EXPECT_EQ(in, Matrix3x3::multiply(a, b));
    in = a;
    in.postMultiply(in);  // aliasing its own operand
    // postMultiply must read its operand in full before writing itself, or in × in would mix old
    // and new entries.
    EXPECT_EQ(in, Matrix3x3::multiply(a, a));
}

TEST(Matrix3x3, TranslationAndTranslate) {
    Matrix3x3 m = rows(1, 2, 3, 4, 5, 6, 0, 0, 1);
    m.setTranslation(-1, -2);
    // setTranslation overwrites m02 and m12 only, leaving the linear part and the bottom row as
    // they were.
    EXPECT_EQ(m, rows(1, 2, -1, 4, 5, -2, 0, 0, 1));

    // translate(x, y) is this × translation(x, y), bottom row included.
    Matrix3x3 full = rows(1, 2, 3, 4, 5, 6, 7, 8, 9);
    Matrix3x3 t;
    t.setTranslation(2, -1);
    Matrix3x3 want = Matrix3x3::multiply(full, t);
    full.translate(2, -1);
    EXPECT_EQ(full, want);
}

TEST(Matrix3x3, TransformMapsAroundThePivot) {
    struct Case {
        const char* name;
        float tx, ty, px, py, rotation, sx, sy, kx, ky;
        Point_t<float> in, out;
    };
    const float quarter = std::numbers::pi_v<float> / 2;
    // A point is taken relative to the pivot, skewed, then scaled, then rotated, and the pivot and
    // translation are added back. Scale about pivot: (11, 11) is (1, 1) from (10, 10), scales to
    // (2, 3) and returns to (12, 13). Quarter turn about pivot: (2, 1) is (1, 0) from (1, 1),
    // turns to (0, 1), and adding the pivot and the translation (1, 1) gives (2, 3). Scale after
    // skew: (0, 1) skews to (1, 1), then scales to (2, 1).
    const Case cases[] = {
        {"identity", 0, 0, 0, 0, 0, 1, 1, 0, 0, {3, 4}, {3, 4}},
        {"translation", 5, -2, 0, 0, 0, 1, 1, 0, 0, {3, 4}, {8, 2}},
        {"scale about pivot keeps the pivot", 0, 0, 10, 10, 0, 2, 3, 0, 0, {10, 10}, {10, 10}},
        {"scale about pivot", 0, 0, 10, 10, 0, 2, 3, 0, 0, {11, 11}, {12, 13}},
        {"quarter turn", 0, 0, 0, 0, quarter, 1, 1, 0, 0, {1, 0}, {0, 1}},
        {"quarter turn about pivot", 1, 1, 1, 1, quarter, 1, 1, 0, 0, {2, 1}, {2, 3}},
        {"skew x", 0, 0, 0, 0, 0, 1, 1, 0.5f, 0, {0, 2}, {1, 2}},
        {"skew y", 0, 0, 0, 0, 0, 1, 1, 0, 0.5f, {2, 0}, {2, 1}},
        {"scale after skew", 0, 0, 0, 0, 0, 2, 1, 1, 0, {0, 1}, {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3x3 m(false);
        m.setTransform(c.tx, c.ty, c.px, c.py, c.rotation, c.sx, c.sy, c.kx, c.ky);
        Point_t<float> p = m.transformed(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-5f);
        EXPECT_NEAR(p.y, c.out.y, 1e-5f);
        // Whatever the parameters, the bottom row stays 0, 0, 1, so the result is affine.
        EXPECT_EQ(m.m20, 0);
        EXPECT_EQ(m.m21, 0);
        EXPECT_EQ(m.m22, 1);
    }
}

// Over random parameters the inverse undoes the transform both ways round. Skews stay away from
// skewX·skewY = 1, where the transform has no inverse.
TEST(Matrix3x3, InverseTransformUndoesTransform) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> offset(-500, 500);
    std::uniform_real_distribution<float> angle(-7, 7);
    std::uniform_real_distribution<float> magnitude(0.2f, 4);
    std::uniform_real_distribution<float> skew(-0.9f, 0.9f);
    std::bernoulli_distribution negative(0.3);

    // The fixed seed repeats the same parameters on every run; rounds divisible by 3 or 5 also
    // zero one skew to cover those combinations.
    for (int round = 0; round < 400; ++round) {
        const bool zeroRotation = round % 4 == 0;  // every fourth: the no-trigonometry path
        const float tx = offset(rng), ty = offset(rng), px = offset(rng), py = offset(rng);
        const float rotation = zeroRotation ? 0 : angle(rng);
        const float sx = magnitude(rng) * (negative(rng) ? -1 : 1);
        const float sy = magnitude(rng) * (negative(rng) ? -1 : 1);
        const float kx = round % 3 == 0 ? 0 : skew(rng);
        const float ky = round % 5 == 0 ? 0 : skew(rng);
        SCOPED_TRACE("round " + std::to_string(round));

        Matrix3x3 forward, inverse;
        forward.setTransform(tx, ty, px, py, rotation, sx, sy, kx, ky);
        inverse.setInverseTransform(tx, ty, px, py, rotation, sx, sy, kx, ky);
        // Entries reach a few thousand, so float rounding allows a little slack.
        expectNear(Matrix3x3::multiply(inverse, forward), Matrix3x3(), 2e-3f);
        expectNear(Matrix3x3::multiply(forward, inverse), Matrix3x3(), 2e-3f);
    }
}

TEST(Matrix3x3, InverseWithZeroRotationAndBothSkews) {
    Matrix3x3 forward, inverse;
    // Zero rotation with both skews nonzero; kx·ky = 0.25 × -1.5 = -0.375, far from 1, so the
    // inverse exists.
    forward.setTransform(3, -4, 7, 2, 0, 2, 0.5f, 0.25f, -1.5f);
    inverse.setInverseTransform(3, -4, 7, 2, 0, 2, 0.5f, 0.25f, -1.5f);
    expectNear(Matrix3x3::multiply(inverse, forward), Matrix3x3(), 1e-5f);
    Point_t<float> p = forward.transformed({-6, 9});
    // Applies the inverse in place, bringing the point back to (-6, 9).
    inverse.transformPoint(p);
    EXPECT_NEAR(p.x, -6, 1e-4f);
    EXPECT_NEAR(p.y, 9, 1e-4f);
}

TEST(Matrix3x3, InverseOfDegenerateTransformStaysFinite) {
    struct Case {
        const char* name;
        float sx, sy, kx, ky;
        float m00, m11;  // the entries the largest float lands in
    };
    // A zero scale has no inverse. Its reciprocal entry must clamp to the largest float while the
    // other stays exact; for example, 1 / 2 = 0.5.
    const Case cases[] = {
        {"zero scale x", 0, 2, 0, 0, kFloatMax, 0.5f},
        {"zero scale y", 4, 0, 0, 0, 0.25f, kFloatMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3x3 m;
        m.setInverseTransform(0, 0, 0, 0, 0, c.sx, c.sy, c.kx, c.ky);
        EXPECT_EQ(m.m00, c.m00);
        EXPECT_EQ(m.m11, c.m11);
        // The translation entries are built with the clamped value and must still be numbers.
        EXPECT_FALSE(std::isnan(m.m02));
        EXPECT_FALSE(std::isnan(m.m12));
    }
    // skewX·skewY = 1: every quotient by 1 − kx·ky is the largest float, whatever its numerator.
    Matrix3x3 sheared;
    sheared.setInverseTransform(0, 0, 0, 0, 0, 1, 1, 2, 0.5f);
    EXPECT_EQ(sheared.m00, kFloatMax);
    EXPECT_EQ(sheared.m01, kFloatMax);
    EXPECT_EQ(sheared.m10, kFloatMax);
    EXPECT_EQ(sheared.m11, kFloatMax);
}

TEST(Matrix3x3, PointTransformInPlaceAndInto) {
    Matrix3x3 m = rows(2, 1, 5, -1, 3, -2, 0, 0, 1);
    Point_t<float> p{1, 2};
    m.transformPoint(p);
    // Row by row: x = 2×1 + 1×2 + 5 = 9, y = -1×1 + 3×2 - 2 = 3.
    EXPECT_EQ(p, (Point_t<float>{9, 3}));
    Point_t<float> q{1, 2};
    Matrix3x3::transformPoint(q, m);
    EXPECT_EQ(q, p);
    Point_t<float> dst;
    m.transformPointTo(dst, Point_t<float>{1, 2});
    EXPECT_EQ(dst, p);
    m.transformPointTo(q, q);  // into itself
    // q is now (9, 3), and transforming it into itself gives (2×9 + 3 + 5, -9 + 9 - 2) = (26, -2),
    // which needs the source read before the destination is written.
    EXPECT_EQ(q, (Point_t<float>{26, -2}));
}

}  // namespace
}  // namespace QV
