/*
 * Implements the affine matrix: products, translation, forward and inverse transforms built from
 * translation, pivot, rotation, scale and skew, and point mapping. Both transform builders first
 * compose a 2×2 linear part with the local Linear type and product, then derive the translation
 * column from the pivot, and reset the bottom row to 0 0 1. The inverse builder passes every
 * reciprocal through quotient, so a zero divisor yields the largest finite float instead of a
 * division by zero.
 */
#include "engine/core/Matrix3x3.h"

#include <cmath>
#include <limits>

namespace QV {
namespace {
// A quotient whose divisor is 0 stands for "infinitely far": the largest finite float keeps
// later arithmetic finite where an infinity would turn into NaN at the next 0 · inf.
float quotient(float numerator, float divisor) {
    return divisor == 0.0f ? std::numeric_limits<float>::max() : numerator / divisor;
}

// The linear part [[a, b], [c, d]] shared by the transform and its inverse.
struct Linear {
    float a = 1, b = 0, c = 0, d = 1;
};

// Returns the 2×2 product x·y, so applied to a point y acts first; the entries are the usual
// row-by-column sums.
Linear product(const Linear& x, const Linear& y) {
    return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c, x.c * y.b + x.d * y.d};
}
}  // namespace

Matrix3x3::Matrix3x3(bool identity) {
    // The member initialisers already give the identity, so zeroing the diagonal is enough to
    // leave all nine entries 0.
    if (!identity) m00 = m11 = m22 = 0;
}

Matrix3x3::Matrix3x3(float sx, float sy, float sz) : m00(sx), m11(sy), m22(sz) {}

bool Matrix3x3::operator==(const Matrix3x3& o) const {
    return m00 == o.m00 && m01 == o.m01 && m02 == o.m02 && m10 == o.m10 && m11 == o.m11 && m12 == o.m12 &&
           m20 == o.m20 && m21 == o.m21 && m22 == o.m22;
}

void Matrix3x3::assign(const Matrix3x3& other) {
    if (&other != this) *this = other;
}

void Matrix3x3::setIdentity() { *this = Matrix3x3(); }

bool Matrix3x3::isIdentity() const { return *this == Matrix3x3(); }

Matrix3x3 Matrix3x3::multiply(const Matrix3x3& a, const Matrix3x3& b) {
    Matrix3x3 r;
    r.m00 = a.m00 * b.m00 + a.m01 * b.m10 + a.m02 * b.m20;
    r.m01 = a.m00 * b.m01 + a.m01 * b.m11 + a.m02 * b.m21;
    r.m02 = a.m00 * b.m02 + a.m01 * b.m12 + a.m02 * b.m22;
    r.m10 = a.m10 * b.m00 + a.m11 * b.m10 + a.m12 * b.m20;
    r.m11 = a.m10 * b.m01 + a.m11 * b.m11 + a.m12 * b.m21;
    r.m12 = a.m10 * b.m02 + a.m11 * b.m12 + a.m12 * b.m22;
    r.m20 = a.m20 * b.m00 + a.m21 * b.m10 + a.m22 * b.m20;
    r.m21 = a.m20 * b.m01 + a.m21 * b.m11 + a.m22 * b.m21;
    r.m22 = a.m20 * b.m02 + a.m21 * b.m12 + a.m22 * b.m22;
    return r;
}

void Matrix3x3::postMultiply(const Matrix3x3& b) {
    // The product is built in a temporary, so b may alias this.
    *this = multiply(*this, b);
}

void Matrix3x3::setTranslation(float x, float y) {
    m02 = x;
    m12 = y;
}

void Matrix3x3::translate(float x, float y) {
    // Adds this matrix applied to the column (x, y, 0): with a scale-2 matrix, translate(3, 0)
    // raises m02 by 6. m22 changes only when m20 or m21 is non-zero.
    m02 += m00 * x + m01 * y;
    m12 += m10 * x + m11 * y;
    m22 += m20 * x + m21 * y;
}

void Matrix3x3::setTransform(float tx, float ty, float px, float py, float rotation, float scaleX, float scaleY,
                             float skewX, float skewY) {
    // L = R · S · K
    Linear l{scaleX, 0, 0, scaleY};
    // With skew, S·K = [[scaleX, scaleX·skewX], [scaleY·skewY, scaleY]].
    if (skewX != 0.0f || skewY != 0.0f) l = product(l, Linear{1, skewX, skewY, 1});
    if (rotation != 0.0f) {
        const float c = std::cos(rotation), s = std::sin(rotation);
        l = product(Linear{c, -s, s, c}, l);
    }
    m00 = l.a;
    m01 = l.b;
    m10 = l.c;
    m11 = l.d;
    m02 = px - (m00 * px + m01 * py) + tx;
    m12 = py - (m10 * px + m11 * py) + ty;
    m20 = 0;
    m21 = 0;
    m22 = 1;
}

void Matrix3x3::setTransform(Point_t<float> t, Point_t<float> p, float rotation, Point_t<float> scale,
                             Point_t<float> skew) {
    setTransform(t.x, t.y, p.x, p.y, rotation, scale.x, scale.y, skew.x, skew.y);
}

void Matrix3x3::setInverseTransform(float tx, float ty, float px, float py, float rotation, float scaleX,
                                    float scaleY, float skewX, float skewY) {
    // L⁻¹ = K⁻¹ · S⁻¹ · R(−rotation)
    Linear inv{quotient(1, scaleX), 0, 0, quotient(1, scaleY)};
    if (rotation != 0.0f) {
        const float c = std::cos(rotation), s = std::sin(rotation);
        // inv becomes S⁻¹·R⁻¹; K⁻¹ is multiplied on the left below, giving the reverse order of
        // the forward L.
        inv = product(inv, Linear{c, s, -s, c});
    }
    if (skewX != 0.0f || skewY != 0.0f) {
        // The determinant of K; K⁻¹ is [[1, −skewX], [−skewY, 1]] divided by it, and a determinant
        // of 0 turns each entry into the largest float.
        const float det = 1.0f - skewX * skewY;
        inv = product(Linear{quotient(1, det), quotient(-skewX, det), quotient(-skewY, det), quotient(1, det)}, inv);
    }
    m00 = inv.a;
    m01 = inv.b;
    m10 = inv.c;
    m11 = inv.d;
    // q ↦ L⁻¹·(q − pivot − t) + pivot
    const float ox = -(px + tx), oy = -(py + ty);
    // The image of q = 0. With scale 2, pivot (0, 0) and t (4, 0): m00 = 0.5 and m02 = 0.5·(−4) =
    // −2, so q (8, 0) maps to 2, and forward 2·2 + 4 = 8.
    m02 = px + m00 * ox + m01 * oy;
    m12 = py + m10 * ox + m11 * oy;
    m20 = 0;
    m21 = 0;
    m22 = 1;
}

void Matrix3x3::setInverseTransform(Point_t<float> t, Point_t<float> p, float rotation, Point_t<float> scale,
                                    Point_t<float> skew) {
    setInverseTransform(t.x, t.y, p.x, p.y, rotation, scale.x, scale.y, skew.x, skew.y);
}

void Matrix3x3::transformPoint(float& x, float& y) const {
    // Both results are computed before either coordinate is written, so y is read unchanged; the
    // bottom row is ignored.
    const float nx = m00 * x + m01 * y + m02;
    const float ny = m10 * x + m11 * y + m12;
    x = nx;
    y = ny;
}

void Matrix3x3::transformPoint(Point_t<float>& p) const { transformPoint(p.x, p.y); }

void Matrix3x3::transformPointTo(Point_t<float>& dst, const Point_t<float>& src) const {
    // Working on a local copy is what lets dst be the same object as src.
    Point_t<float> p = src;
    transformPoint(p);
    dst = p;
}

}  // namespace QV
