#pragma once
#include "engine/core/Point.h"

namespace QV {

// An affine 2-D transform as nine floats in rows (m00 m01 m02 / m10 m11 m12 / m20 m21 m22).
// A point (x, y) maps to (m00·x + m01·y + m02, m10·x + m11·y + m12); the product A × B applies
// B first, then A. A plain value copied freely by the draw context, the scene graph and the
// game window; no thread affinity of its own.
class Matrix3x3 {
public:
    // The identity.
    Matrix3x3() = default;
    // The identity when asked; otherwise all nine entries are 0 (never left unset, so a matrix
    // filled later cannot leak stack garbage into a draw).
    explicit Matrix3x3(bool identity);
    // The identity with m00 = sx, m11 = sy, m22 = sz (the window's unit scale is (s, s, 1)).
    Matrix3x3(float sx, float sy, float sz);
    Matrix3x3(const Matrix3x3&) = default;
    Matrix3x3& operator=(const Matrix3x3&) = default;
    virtual ~Matrix3x3() = default;

    bool operator==(const Matrix3x3& other) const;

    // Copies the nine entries of other.
    void assign(const Matrix3x3& other);
    void setIdentity();
    bool isIdentity() const;

    // a × b: b applies first.
    static Matrix3x3 multiply(const Matrix3x3& a, const Matrix3x3& b);
    // this = this × b, so b applies before what this did. Safe when b is this matrix.
    void postMultiply(const Matrix3x3& b);
    void multiplyInPlace(const Matrix3x3& b) { postMultiply(b); }

    // m02 = x, m12 = y; nothing else changes.
    void setTranslation(float x, float y);
    // this = this × translation(x, y): the move happens before this transform.
    void translate(float x, float y);

    // The forward transform p ↦ R(rotation)·S·K·(p − pivot) + pivot + (tx, ty), with
    // S = diag(scaleX, scaleY) and K = [[1, skewX], [skewY, 1]]. Rotation in radians.
    void setTransform(float tx, float ty, float px, float py, float rotation, float scaleX, float scaleY,
                      float skewX, float skewY);
    void setTransform(Point_t<float> translation, Point_t<float> pivot, float rotation, Point_t<float> scale,
                      Point_t<float> skew);

    // The closed-form inverse of setTransform with the same arguments. A reciprocal of 0 (a
    // scale of 0, or skewX·skewY = 1) becomes the largest finite float instead of a division
    // by zero, so a collapsed node maps points far away rather than to NaN.
    void setInverseTransform(float tx, float ty, float px, float py, float rotation, float scaleX, float scaleY,
                             float skewX, float skewY);
    void setInverseTransform(Point_t<float> translation, Point_t<float> pivot, float rotation,
                             Point_t<float> scale, Point_t<float> skew);

    // The point transform, in place or into dst (dst may be src).
    void transformPoint(Point_t<float>& p) const;
    void transformPoint(float& x, float& y) const;
    void transformPointTo(Point_t<float>& dst, const Point_t<float>& src) const;
    Point_t<float> transformed(Point_t<float> p) const {
        transformPoint(p);
        return p;
    }
    static void transformPoint(Point_t<float>& p, const Matrix3x3& m) { m.transformPoint(p); }

    float m00 = 1, m01 = 0, m02 = 0;
    float m10 = 0, m11 = 1, m12 = 0;
    float m20 = 0, m21 = 0, m22 = 1;
};

}  // namespace QV
