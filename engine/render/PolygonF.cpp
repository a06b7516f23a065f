/*
 * Polygons hold a vertex list and cache three derived answers: bounds, whether it is an
 * axis-aligned rectangle, and whether it is convex. Every change to the vertices marks all three
 * dirty, and each query recomputes its answer only on its first call after that. Copies carry over
 * the cached values and their dirty flags, so a copy answers without recomputing. Storage grows
 * through grow, which reserves doubling capacity starting at 16.
 */
#include "engine/render/PolygonF.h"

#include <algorithm>
#include <cmath>

namespace QV {

PolygonF::PolygonF() { vertices.reserve(kInitialCapacity); }

// The cached answers and dirty flags are copied along with the vertices, so they stay consistent
// with them.
PolygonF::PolygonF(const PolygonF& other)
    : bounds(other.bounds),
      closed(other.closed),
      rectFlag(other.rectFlag),
      convexFlag(other.convexFlag),
      boundsDirty(other.boundsDirty),
      rectDirty(other.rectDirty),
      convexDirty(other.convexDirty) {
    vertices.reserve(kInitialCapacity);
    grow(other.vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
}

PolygonF& PolygonF::operator=(const PolygonF& other) {
    // Self-assignment returns early; otherwise clear() would empty the very vertices about to be
    // copied.
    if (this == &other) return *this;
    vertices.clear();
    grow(other.vertices.size());
    vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
    bounds = other.bounds;
    closed = other.closed;
    rectFlag = other.rectFlag;
    convexFlag = other.convexFlag;
    boundsDirty = other.boundsDirty;
    rectDirty = other.rectDirty;
    convexDirty = other.convexDirty;
    return *this;
}

void PolygonF::grow(size_t n) {
    size_t need = vertices.size() + n;
    size_t cap = vertices.capacity();
    if (need <= cap) return;
    // Capacity at least doubles: capacity 16 needing 17 reserves 32; capacity 0 needing 40 goes
    // 16, 32, 64.
    size_t c = cap < 16 ? 16 : cap * 2;
    while (c < need) c *= 2;
    vertices.reserve(c);
}

// The caller gets a writable vertex, so the caches are marked dirty before it can change; the
// index is not checked.
Vertex& PolygonF::markDirty(int i) {
    markAllDirty();
    return vertices[static_cast<size_t>(i)];
}

void PolygonF::append(const Vertex& v) {
    // v may be one of our own vertices: copy it before the storage can move.
    Vertex copy = v;
    grow(1);
    vertices.push_back(copy);
    markAllDirty();
}

void PolygonF::insert(int pos, const Vertex& v) {
    // A copy is taken before delegating, since v may refer to a vertex of this polygon.
    Vertex copy = v;
    insert(pos, &copy, &copy + 1);
}

void PolygonF::insert(int pos, const Vertex* first, const Vertex* last) {
    if (first == nullptr || last <= first) return;
    // An out-of-range position is clamped: -3 inserts at the front, a position past the end
    // appends.
    pos = std::clamp(pos, 0, size());
    // The range may lie inside this polygon: copy it out before the storage can move.
    std::vector<Vertex> items(first, last);
    grow(items.size());
    vertices.insert(vertices.begin() + pos, items.begin(), items.end());
    markAllDirty();
}

void PolygonF::truncate(int count) {
    if (count < 0) count = 0;
    // A count at or above the size changes nothing and leaves the caches valid.
    if (static_cast<size_t>(count) >= vertices.size()) return;
    vertices.resize(static_cast<size_t>(count));
    markAllDirty();
}

void PolygonF::clear() {
    vertices.clear();
    markAllDirty();
}

const Rectangle_t<float>& PolygonF::getBounds() {
    if (boundsDirty) {
        bounds = {};
        // An empty polygon has a zero rectangle for bounds.
        if (!vertices.empty()) {
            float minX = vertices[0].x, maxX = minX, minY = vertices[0].y, maxY = minY;
            for (const Vertex& v : vertices) {
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y);
                maxY = std::max(maxY, v.y);
            }
            bounds = {minX, minY, maxX - minX, maxY - minY};
        }
        boundsDirty = false;
    }
    return bounds;
}

bool PolygonF::isRect() {
    if (rectDirty) {
        rectFlag = false;
        if (vertices.size() == 4) {
            const Vertex* c = vertices.data();
            // Four vertices in the order left-top, right-top, right-bottom, left-bottom, with y
            // growing downward, and axis-aligned edges; zero width or height still counts.
            rectFlag = c[0].x == c[3].x && c[0].y == c[1].y && c[1].x == c[2].x && c[3].y == c[2].y &&
                       c[0].x <= c[1].x && c[0].y <= c[3].y;
        }
        rectDirty = false;
    }
    return rectFlag;
}

bool PolygonF::isConvex() {
    if (convexDirty) {
        // Fewer than three vertices count as convex.
        convexFlag = true;
        size_t n = vertices.size();
        if (n >= 3) {
            for (size_t i = 0; i < n && convexFlag; ++i) {
                const Vertex& a = vertices[i];
                const Vertex& b = vertices[(i + 1) % n];
                const Vertex& c = vertices[(i + 2) % n];
                // Cross product of consecutive edges; every turn must be 0 or positive, so only
                // one winding passes and collinear points are allowed. For (0,0), (1,0), (1,1),
                // (0,1) the first turn gives 1 × 1 − 0 × 0 = 1.
                float cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
                convexFlag = cross >= 0.0f;
            }
        }
        convexDirty = false;
    }
    return convexFlag;
}

int PolygonF::segmentCount() const {
    int n = size();
    if (n == 0) return 0;
    // A closed polygon adds the edge from the last vertex back to the first; one closed vertex
    // gives one segment of length 0.
    return closed ? n : n - 1;
}

float PolygonF::length() const {
    int n = size();
    int segments = segmentCount();
    double total = 0.0;
    for (int i = 0; i < segments; ++i) {
        const Vertex& a = vertices[static_cast<size_t>(i)];
        const Vertex& b = vertices[static_cast<size_t>((i + 1) % n)];
        // Differences and the running total are in double, rounded to float only once at the end.
        double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        total += std::sqrt(dx * dx + dy * dy);
    }
    return static_cast<float>(total);
}

}  // namespace QV
