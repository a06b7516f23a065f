#pragma once
#include <vector>

#include "engine/render/Rectangle.h"
#include "engine/render/Vertex.h"

namespace QV {

// A polygon (or polyline, when open) of vertices with attributes: clipped parts of quads and
// the paths that modifiers move along. Like a quad it caches its bounds, whether it is an
// axis-aligned rectangle and whether it is convex, each with a stale flag; every insertion and
// every write through markDirty makes all three stale.
// Room for 8 vertices from the start (a clipped triangle pair never needs more), then 16, then
// doubling. A plain value.
class PolygonF {
public:
    static constexpr int kInitialCapacity = 8;

    PolygonF();
    PolygonF(const PolygonF& other);
    PolygonF(PolygonF&& other) noexcept = default;
    PolygonF& operator=(const PolygonF& other);
    PolygonF& operator=(PolygonF&& other) noexcept = default;
    ~PolygonF() = default;

    // Copies flags, bounds and vertices.
    void assign(const PolygonF& other) { *this = other; }

    int size() const { return static_cast<int>(vertices.size()); }
    bool empty() const { return vertices.empty(); }
    int capacity() const { return static_cast<int>(vertices.capacity()); }

    const Vertex& operator[](int i) const { return vertices[static_cast<size_t>(i)]; }
    const Vertex& front() const { return vertices.front(); }
    const Vertex& back() const { return vertices.back(); }
    const Vertex* begin() const { return vertices.data(); }
    const Vertex* end() const { return vertices.data() + vertices.size(); }
    const Vertex* data() const { return vertices.data(); }

    // Vertex i for writing; all three caches become stale.
    Vertex& markDirty(int i);
    void markAllDirty() { boundsDirty = rectDirty = convexDirty = true; }

    void append(const Vertex& v);
    // Inserts before position pos (0 to size(); anything outside is clamped to that range).
    void insert(int pos, const Vertex& v);
    void insert(int pos, const Vertex* first, const Vertex* last);
    // Drops the vertices from count on (nothing when count >= size()).
    void truncate(int count);
    // No vertices; the closed flag stays, the caches describe an empty polygon.
    void clear();

    bool isClosed() const { return closed; }
    void setClosed(bool c) { closed = c; }

    // The smallest rectangle holding every vertex ((0, 0, 0, 0) for none), recomputed when stale.
    const Rectangle_t<float>& getBounds();
    // Four vertices forming an axis-aligned rectangle in the canonical quad order (top-left,
    // top-right, bottom-right, bottom-left; exact comparisons), recomputed when stale.
    bool isRect();
    // Every vertex turns the canonical (clockwise on screen) way; fewer than 3 vertices count
    // as convex. Recomputed when stale.
    bool isConvex();

    // Segments: one per vertex when closed, one less when open (none without vertices).
    int segmentCount() const;
    // Sum of the Euclidean lengths of the segments.
    float length() const;

private:
    // Makes room for n more vertices: 8, then 16, then doubling.
    void grow(size_t n);

    std::vector<Vertex> vertices;
    Rectangle_t<float> bounds;
    bool closed = true;
    bool rectFlag = false;
    bool convexFlag = true;
    bool boundsDirty = false;
    bool rectDirty = false;
    bool convexDirty = false;
};

}  // namespace QV
