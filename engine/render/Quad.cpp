/*
 * Implements the quad's corner maths: building canonical corners from a rectangle, recomputing the
 * three cached facts (bounds, axis-aligned rectangle, convexity) only when their stale flags are
 * set, and hit testing against the edges. Geometry changes either update a current cache in place
 * (translate, a non-negative scale) or mark caches stale. scale and transform then recompute
 * convexity and swap corners 1 and 3 to restore the clockwise winding. The colour and texture
 * helpers touch only those corner fields and leave every cache alone.
 */
#include "engine/render/Quad.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Matrix3x3.h"

namespace QV {

namespace {

// Exact coordinate equality; classifyPoint uses it to spot an edge collapsed to a single point.
bool samePoint(const Point_t<float>& p, const Point_t<float>& q) { return p.x == q.x && p.y == q.y; }

}  // namespace

Quad::Quad(const Rectangle_t<float>& rect) : bounds(rect), rectFlag(true), convexFlag(true) {
    buildFromRect(rect);
}

// Min and max per axis keep the corners clockwise whatever the signs of the size: rect (10, 20,
// -4, 6) gives x 6..10 and y 20..26, with corner 0 at (6, 20) and texture (0, 0).
void Quad::buildFromRect(const Rectangle_t<float>& rect) {
    float x0 = std::min(rect.x, rect.x + rect.width), x1 = std::max(rect.x, rect.x + rect.width);
    float y0 = std::min(rect.y, rect.y + rect.height), y1 = std::max(rect.y, rect.y + rect.height);
    corners[0].x = x0, corners[0].y = y0, corners[0].u = 0.0f, corners[0].v = 0.0f;
    corners[1].x = x1, corners[1].y = y0, corners[1].u = 1.0f, corners[1].v = 0.0f;
    corners[2].x = x1, corners[2].y = y1, corners[2].u = 1.0f, corners[2].v = 1.0f;
    corners[3].x = x0, corners[3].y = y1, corners[3].u = 0.0f, corners[3].v = 1.0f;
}

// All corners coincide, which isRect's exact comparisons and isConvex's zero cross products both
// accept, so setting the flags directly agrees with what a recomputation would give.
void Quad::reset() {
    for (Vertex& c : corners) c = Vertex();
    bounds = Rectangle_t<float>();
    rectFlag = convexFlag = true;
    boundsDirty = rectDirty = convexDirty = false;
}

// The flags are set rather than marked stale because the rebuilt corners are a canonical rectangle
// by construction.
void Quad::setBounds(const Rectangle_t<float>& rect) {
    bounds = rect;
    buildFromRect(rect);
    rectFlag = convexFlag = true;
    boundsDirty = rectDirty = convexDirty = false;
}

// Recomputed bounds always have a non-negative size, unlike bounds stored from a rectangle with a
// negative width or height.
const Rectangle_t<float>& Quad::getBounds() {
    if (boundsDirty) {
        float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
        for (int i = 1; i < 4; ++i) {
            minX = std::min(minX, corners[i].x);
            maxX = std::max(maxX, corners[i].x);
            minY = std::min(minY, corners[i].y);
            maxY = std::max(maxY, corners[i].y);
        }
        bounds = Rectangle_t<float>{minX, minY, maxX - minX, maxY - minY};
        boundsDirty = false;
    }
    return bounds;
}

bool Quad::isRect() {
    if (rectDirty) {
        const Vertex* c = corners;
        // The left corners share x, the top corners share y, and the right and bottom corners
        // likewise; the last two tests reject a mirrored order, such as corner 1 lying left of
        // corner 0.
        rectFlag = c[0].x == c[3].x && c[0].y == c[1].y && c[1].x == c[2].x && c[3].y == c[2].y &&
                   c[0].x <= c[1].x && c[0].y <= c[3].y;
        rectDirty = false;
    }
    return rectFlag;
}

bool Quad::isConvex() {
    if (convexDirty) {
        bool convex = true;
        // For each corner o, the corner before it (q) is tested against the diagonal from o to the
        // opposite corner p. On the unit square, o = (0, 0), p = (1, 1), q = (0, 1) gives a cross
        // of 1 ≥ 0. A zero cross passes, so collapsed quads stay convex.
        for (int i = 0; i < 4 && convex; ++i) {
            const Vertex& o = corners[i];
            const Vertex& p = corners[(i + 2) % 4];
            const Vertex& q = corners[(i + 3) % 4];
            float cross = (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
            convex = cross >= 0.0f;
        }
        convexFlag = convex;
        convexDirty = false;
    }
    return convexFlag;
}

// A positive c puts p on the interior side of a canonical edge: a = (0, 0), b = (1, 0), p = (0.5,
// 0.5) gives 0.25 + 0.25 = 0.5, kInside, while p = (0.5, -0.5) gives -0.5, kOutside.
int32_t Quad::classifyPoint(const Point_t<float>& p, const Point_t<float>& a, const Point_t<float>& b) {
    if (samePoint(a, b)) return samePoint(p, a) ? kDegenerateOn : kDegenerateOff;
    // In double: the products of floats are exact there, so the sign is trustworthy near 0.
    double c = (double(b.y) - p.y) * (double(a.x) - p.x) - (double(a.y) - p.y) * (double(b.x) - p.x);
    if (std::fabs(c) <= 1e-10) return kOnLine;
    return c > 0.0 ? kInside : kOutside;
}

bool Quad::containsPoint(const Point_t<float>& p) const {
    if (!boundsDirty) {
        // Bounds may hold a negative size (a quad made from such a rectangle keeps it), while
        // the corners always span the normalised area, so that is what is tested.
        Rectangle_t<float> r = bounds.normalized();
        float dx = p.x - r.x, dy = p.y - r.y;
        if (!(dx >= 0.0f && dx < r.width && dy >= 0.0f && dy < r.height)) return false;
    }
    if (!rectDirty && rectFlag) return true;
    // Here p only has to avoid being strictly outside any edge, so kOnLine counts as inside.
    int degenerate = 0;
    for (int i = 0; i < 4; ++i) {
        int32_t side = classifyPoint(p, corners[i].position(), corners[(i + 1) % 4].position());
        if (side == kOutside) return false;
        if (side == kDegenerateOn || side == kDegenerateOff) ++degenerate;
    }
    // Three or four degenerate edges: the quad is a point or a line's end points, no area.
    return degenerate < 3;
}

// i & 3 wraps the index into 0..3, so 5 writes corner 1 and -1 writes corner 3.
Vertex& Quad::markDirty(int32_t i) {
    markAllDirty();
    return corners[i & 3];
}

void Quad::translate(const Point_t<float>& d) {
    for (Vertex& c : corners) {
        c.x += d.x;
        c.y += d.y;
    }
    // Translation keeps shape and winding, so only current bounds need shifting; stale bounds are
    // later recomputed from the moved corners.
    if (!boundsDirty) {
        bounds.x += d.x;
        bounds.y += d.y;
    }
}

void Quad::swapWinding() {
    std::swap(corners[1], corners[3]);
    auto flip = [](bool& flag, bool& dirty) {
        if (!dirty && flag) {
            flag = false;
        } else {
            dirty = true;
        }
    };
    flip(rectFlag, rectDirty);
    flip(convexFlag, convexDirty);
}

void Quad::scale(const Point_t<float>& s) {
    // Convexity is read before the corners move, so the repair below fires only when the scaling
    // itself broke the winding.
    bool wasConvex = isConvex();
    for (Vertex& c : corners) {
        c.x *= s.x;
        c.y *= s.y;
    }
    // A mirroring scale reverses the winding: (-1, 1) turns the unit square into (0,0), (-1,0),
    // (-1,1), (0,1), which isConvex rejects. Swapping corners 1 and 3 then gives (0,0), (0,1),
    // (-1,1), (-1,0).
    if (s.x < 0.0f || s.y < 0.0f) {
        convexDirty = rectDirty = true;
        if (wasConvex && !isConvex()) swapWinding();
        boundsDirty = true;
    } else if (!boundsDirty) {
        bounds.x *= s.x;
        bounds.width *= s.x;
        bounds.y *= s.y;
        bounds.height *= s.y;
    }
}

void Quad::transform(const Matrix3x3& m) {
    bool wasConvex = isConvex();
    for (Vertex& c : corners) m.transformPoint(c.x, c.y);
    convexDirty = true;
    if (wasConvex && !isConvex()) swapWinding();
    // A matrix may rotate or shear, so bounds and the rectangle flag go stale even when the
    // winding held.
    boundsDirty = rectDirty = true;
}

void Quad::setCornerColor(const Color& c) {
    for (Vertex& v : corners) v.color = c;
}

void Quad::modulateCornerColors(const Color& c) {
    // Multiplying by opaque white changes nothing, so the loop is skipped.
    if (c == Color::white()) return;
    for (Vertex& v : corners) v.color.multiplyInPlace(c);
}

void Quad::setUVRect(float uLeft, float vTop, float uRight, float vBottom) {
    corners[0].u = uLeft, corners[0].v = vTop;
    corners[1].u = uRight, corners[1].v = vTop;
    corners[2].u = uRight, corners[2].v = vBottom;
    corners[3].u = uLeft, corners[3].v = vBottom;
}

void Quad::mapUVsToRect(const Rectangle_t<float>& rect, bool flipH, bool flipV) {
    for (Vertex& c : corners) {
        // Flip first, then map: with rect (0.5, 0, 0.5, 1) and flipH, corner 0's u of 0 becomes 1,
        // and then 0.5 + 1 × 0.5 = 1.
        if (flipH) c.u = 1.0f - c.u;
        if (flipV) c.v = 1.0f - c.v;
        c.u = rect.x + c.u * rect.width;
        c.v = rect.y + c.v * rect.height;
    }
}

bool Quad::isPlainRect() {
    if (!isRect()) return false;
    const Vertex* c = corners;
    // The left corners share u, the top corners share v, the right and bottom corners likewise,
    // and all four colours match.
    return c[0].u == c[3].u && c[0].v == c[1].v && c[2].u == c[1].u && c[2].v == c[3].v &&
           c[0].color == c[1].color && c[0].color == c[2].color && c[0].color == c[3].color;
}

boost::shared_ptr<Quad> Quad::makeShared() { return boost::make_shared<Quad>(); }
boost::shared_ptr<Quad> Quad::makeShared(const Quad& other) { return boost::make_shared<Quad>(other); }
boost::shared_ptr<Quad> Quad::makeShared(const Rectangle_t<float>& rect) { return boost::make_shared<Quad>(rect); }

}  // namespace QV
