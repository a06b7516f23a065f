#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Point.h"
#include "engine/render/Rectangle.h"
#include "engine/render/Vertex.h"

namespace QV {
class LuaVar;
class Matrix3x3;

// Four corners in the order top-left, top-right, bottom-right, bottom-left (clockwise on screen,
// y growing downwards), with three cached facts about them: the bounding rectangle, whether the
// corners form an axis-aligned rectangle in that order, and whether they form a convex
// quadrilateral wound that way. Each fact has its own stale flag so hit tests and clipping can
// take short cuts without recomputing. Write corners through markDirty (or call markAllDirty
// after writing them directly) so the caches follow.
// A plain value; render states hold theirs through shared pointers (makeShared).
class Quad {
public:
    // What classifyPoint says about a point and an edge.
    enum PointSide : int32_t {
        kInside = 0,          // the side where a canonical quad's interior lies
        kOnLine = 1,
        kOutside = 2,
        kDegenerateOn = 3,    // the edge is a single point and the point is that point
        kDegenerateOff = 4,   // the edge is a single point elsewhere
    };

    // All corners at (0, 0), white, texture (0, 0); bounds (0, 0, 0, 0); not a rectangle,
    // convex; nothing stale.
    Quad() = default;
    Quad(const Quad& other) = default;
    Quad& operator=(const Quad& other) = default;
    // The corners of the rectangle (normalised to the canonical order whatever the signs of
    // its size), canonical texture coordinates (0, 0) to (1, 1), white corners. The bounds
    // keep the rectangle as passed, a negative width or height included.
    explicit Quad(const Rectangle_t<float>& rect);
    Quad(float x, float y, float width, float height) : Quad(Rectangle_t<float>{x, y, width, height}) {}
    // See fromLua.
    explicit Quad(const LuaVar& table);

    // The table is read as a rectangle (Rectangle_t::fromLua over (0, 0, 0, 0)) and the corners
    // built from it; then each of [1] to [4] that is a table overlays that corner
    // (Vertex::fromLua). All three caches become stale.
    void fromLua(const LuaVar& table);

    // Copies corners, bounds and every cached flag.
    void assign(const Quad& other) { *this = other; }
    // Every corner to the default, bounds (0, 0, 0, 0), a rectangle and convex, nothing stale.
    void reset();

    // Bounds = rect, corner positions rebuilt from it as by the rectangle constructor, texture
    // coordinates back to (0, 0) to (1, 1); corner colours are kept.
    void setBounds(const Rectangle_t<float>& rect);
    // The cached bounds, recomputed from the corners when stale.
    const Rectangle_t<float>& getBounds();
    // Whether the corners form an axis-aligned rectangle in the canonical order (exact
    // comparisons), recomputed when stale.
    bool isRect();
    // Whether every corner turns the canonical way (degenerate quads count as convex),
    // recomputed when stale.
    bool isConvex();
    // Hit test: the left and top edges are inside, the right and bottom edges outside; a point
    // on a slanted edge counts as inside. Uses the caches that are current and recomputes none.
    bool containsPoint(const Point_t<float>& p) const;

    // Corner i (0 to 3) for writing; all three caches become stale.
    Vertex& markDirty(int32_t i);
    void markAllDirty() { boundsDirty = rectDirty = convexDirty = true; }

    // Moves every corner (and current bounds) by d.
    void translate(const Point_t<float>& d);
    // Scales every corner's position by s. A mirroring scale keeps the clockwise winding by
    // swapping corners 1 and 3 when needed.
    void scale(const Point_t<float>& s);
    // Transforms every corner's position by m, with the same winding repair as scale.
    void transform(const Matrix3x3& m);

    // Every corner's colour becomes c.
    void setCornerColor(const Color& c);
    // Every corner's colour times c; nothing when c is opaque white.
    void modulateCornerColors(const Color& c);
    // Texture coordinates: top-left (uLeft, vTop) clockwise to bottom-left (uLeft, vBottom).
    void setUVRect(float uLeft, float vTop, float uRight, float vBottom);
    // Per corner: u = 1 − u when flipH, v = 1 − v when flipV, then u and v mapped from 0..1
    // into rect. On the canonical coordinates this maps the whole texture onto rect.
    void mapUVsToRect(const Rectangle_t<float>& rect, bool flipH, bool flipV);
    // isRect, with axis-aligned texture coordinates and four equal corner colours: such a quad
    // can be clipped by cutting a rectangle.
    bool isPlainRect();

    // On which side of the edge a→b the point p lies (PointSide).
    static int32_t classifyPoint(const Point_t<float>& p, const Point_t<float>& a, const Point_t<float>& b);

    static boost::shared_ptr<Quad> makeShared();
    static boost::shared_ptr<Quad> makeShared(const Quad& other);
    static boost::shared_ptr<Quad> makeShared(const Rectangle_t<float>& rect);

    // Whether a cache is stale (for callers that must not trigger a recomputation).
    bool isBoundsStale() const { return boundsDirty; }
    bool isRectStale() const { return rectDirty; }
    bool isConvexStale() const { return convexDirty; }

    Vertex corners[4];

private:
    // Swaps corners 1 and 3, reversing the winding; a cached isRect or isConvex known true
    // becomes known false, anything else becomes stale.
    void swapWinding();
    // Positions from rect, canonical texture coordinates; colours untouched.
    void buildFromRect(const Rectangle_t<float>& rect);

    Rectangle_t<float> bounds;
    bool rectFlag = false;
    bool convexFlag = true;
    bool boundsDirty = false;
    bool rectDirty = false;
    bool convexDirty = false;
};

}  // namespace QV
