#include "engine/render/Geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace QV::Geometry {

namespace {

constexpr double kEps = kCrossingEpsilon;

// A trace takes a handful of steps (six for a hexagon); the cap only makes sure that float
// trouble on degenerate input cannot keep one going.
constexpr int kMaxTraceSteps = 32;

inline int wrap3(int i) { return i % 3; }

bool near(const PointF& p, float x, float y) {
    return std::fabs(p.x - x) <= kMergeDistance && std::fabs(p.y - y) <= kMergeDistance;
}

bool interpolatesTexture(uint32_t mask) { return (mask & (Vertex::kU | Vertex::kV)) == (Vertex::kU | Vertex::kV); }
bool interpolatesColor(uint32_t mask) {
    return (mask & (Vertex::kRGB | Vertex::kAlpha)) == (Vertex::kRGB | Vertex::kAlpha);
}

// A default vertex at x with the masked attributes p·(1 − t) + q·t.
Vertex blend2(const Vertex& p, const Vertex& q, float t, const PointF& x, uint32_t mask) {
    Vertex out(x.x, x.y);
    if (interpolatesTexture(mask)) {
        out.u = p.u * (1.0f - t) + q.u * t;
        out.v = p.v * (1.0f - t) + q.v * t;
    }
    if (interpolatesColor(mask)) {
        const Color& a = p.color;
        const Color& b = q.color;
        out.color.set(a.a * (1.0f - t) + b.a * t, a.r * (1.0f - t) + b.r * t, a.g * (1.0f - t) + b.g * t,
                      a.b * (1.0f - t) + b.b * t);
    }
    return out;
}

// Linear interpolation between p and q at the point x (which lies on the segment p→q): the
// parameter comes from the x axis, or the y axis for a vertical segment, or is 0.5 for a point.
Vertex lerpAt(const Vertex& p, const Vertex& q, const PointF& x, uint32_t mask) {
    float t = 0.5f;
    if (std::fabs(q.x - p.x) > kEps) {
        t = (x.x - p.x) / (q.x - p.x);
    } else if (std::fabs(q.y - p.y) > kEps) {
        t = (x.y - p.y) / (q.y - p.y);
    }
    return blend2(p, q, t, x, mask);
}

// Barycentric interpolation over triangle a at the point x. A triangle without area has no
// barycentric weights; its first corner's attributes stand in rather than NaNs.
Vertex baryAt(const Vertex& a0, const Vertex& a1, const Vertex& a2, const PointF& x, uint32_t mask) {
    Vertex out(x.x, x.y);
    if (!interpolatesTexture(mask) && !interpolatesColor(mask)) return out;
    double d0 = (double(a0.y) - a1.y) * (double(a2.x) - a1.x) - (double(a0.x) - a1.x) * (double(a2.y) - a1.y);
    double d1 = (double(a1.y) - a2.y) * (double(a0.x) - a2.x) - (double(a1.x) - a2.x) * (double(a0.y) - a2.y);
    float w0 = 1.0f, w1 = 0.0f, w2 = 0.0f;
    if (d0 != 0.0 && d1 != 0.0) {
        w0 = float(((double(x.y) - a1.y) * (double(a2.x) - a1.x) - (double(x.x) - a1.x) * (double(a2.y) - a1.y)) / d0);
        w1 = float(((double(x.y) - a2.y) * (double(a0.x) - a2.x) - (double(x.x) - a2.x) * (double(a0.y) - a2.y)) / d1);
        w2 = 1.0f - w0 - w1;
    }
    if (interpolatesTexture(mask)) {
        out.u = a0.u * w0 + a1.u * w1 + a2.u * w2;
        out.v = a0.v * w0 + a1.v * w1 + a2.v * w2;
    }
    if (interpolatesColor(mask)) {
        const Color &c0 = a0.color, &c1 = a1.color, &c2 = a2.color;
        out.color.set(c0.a * w0 + c1.a * w1 + c2.a * w2, c0.r * w0 + c1.r * w1 + c2.r * w2,
                      c0.g * w0 + c1.g * w1 + c2.g * w2, c0.b * w0 + c1.b * w1 + c2.b * w2);
    }
    return out;
}

// The boundary trace shared by the triangle intersection and the triangle clipper. It walks the
// boundary of the intersection of a and b, switching from one triangle's edge to the other's
// at every crossing, and tells the sink what to append:
//   crossingOnA(i, p)  a crossing on a's edge i (followed while tracing a)
//   crossingOnB(m, p)  a crossing on b's edge, which lies on a's edge m too
//   cornerOfA(k)       a's corner k
//   cornerOfB(k)       b's corner k
// sink.full() is asked at the top of every step; true ends the trace. So does sink.closed():
// the trace came back to the first point it appended. The step counts alone do not always end
// it there: when a corner of one triangle lies on an edge of the other, an edge can be passed
// without being counted, and a second lap would fold the polygon back over itself.
template <typename Sink>
void trace(const PointF (&a)[3], const PointF (&b)[3], Sink& sink) {
    Crossing x;
    int i = 0, j = 0;
    bool followingA = false, started = false;
    for (int jj = 0; jj < 3 && !started; ++jj) {
        for (int ii = 0; ii < 3 && !started; ++ii) {
            const PointF &ai = a[ii], &ai1 = a[wrap3(ii + 1)];
            const PointF &bj = b[jj], &bj1 = b[wrap3(jj + 1)];
            bool bEnters = segmentCrossing(ai, ai1, bj, bj1, &x) && x.beyondStart;
            if (segmentCrossing(bj, bj1, ai, ai1, &x) && x.beyondStart) {
                followingA = false;
                started = true;
            } else if (bEnters) {
                followingA = true;
                started = true;
            }
            if (started) {
                i = ii;
                j = jj;
            }
        }
    }
    if (!started) return;

    const int i0 = i, j0 = j;
    for (int step = 0; !(i - i0 > 2 && j - j0 > 2) && step < kMaxTraceSteps; ++step) {
        if (sink.full() || sink.closed()) return;
        bool switched = false;
        if (followingA) {
            const PointF &ai = a[wrap3(i)], &ai1 = a[wrap3(i + 1)];
            for (int k = j; k < j + 3; ++k) {
                if (segmentCrossing(ai, ai1, b[wrap3(k)], b[wrap3(k + 1)], &x)) {
                    if (x.beyondStart) sink.crossingOnA(wrap3(i), x.point);
                    followingA = false;
                    j = k;
                    i = i + 1;
                    switched = true;
                    break;
                }
            }
            if (!switched) {
                sink.cornerOfA(wrap3(i + 1));
                ++i;
            }
        } else {
            const PointF &bj = b[wrap3(j)], &bj1 = b[wrap3(j + 1)];
            for (int m = i; m < i + 3; ++m) {
                if (segmentCrossing(bj, bj1, a[wrap3(m)], a[wrap3(m + 1)], &x)) {
                    if (x.beyondStart) sink.crossingOnB(wrap3(m), x.point);
                    followingA = true;
                    i = m;
                    j = j + 1;
                    switched = true;
                    break;
                }
            }
            if (!switched) {
                sink.cornerOfB(wrap3(j + 1));
                ++j;
            }
        }
    }
}

// Appends points to a fan, skipping one that repeats the fan's first or last point.
struct FanSink {
    const PointF (&a)[3];
    const PointF (&b)[3];
    QVVector<PointF>& fan;
    bool back = false;

    bool full() const { return false; }
    bool closed() const { return back; }
    void add(const PointF& p) {
        if (!fan.empty()) {
            if (near(fan.front(), p.x, p.y)) {
                back = fan.size() > 1;
                return;
            }
            if (near(fan.back(), p.x, p.y)) return;
        }
        fan.push_back(p);
    }
    void crossingOnA(int, const PointF& p) { add(p); }
    void crossingOnB(int, const PointF& p) { add(p); }
    void cornerOfA(int k) { add(a[k]); }
    void cornerOfB(int k) { add(b[k]); }
};

// Appends vertices with interpolated attributes to a polygon, with the same merging. More
// than 5 vertices at the top of a step means the trace has lost its way: the polygon is cut
// back to its first triangle and the trace ends.
struct PolygonSink {
    const Vertex (&a)[3];
    const PointF (&b)[3];
    PolygonF& polygon;
    uint32_t mask;
    bool back = false;

    bool full() {
        if (polygon.size() > 5) {
            polygon.truncate(3);
            return true;
        }
        return false;
    }
    bool closed() const { return back; }
    void add(const Vertex& v) {
        if (!polygon.empty()) {
            PointF p{v.x, v.y};
            if (near(p, polygon.front().x, polygon.front().y)) {
                back = polygon.size() > 1;
                return;
            }
            if (near(p, polygon.back().x, polygon.back().y)) return;
        }
        polygon.append(v);
    }
    void crossingOnA(int i, const PointF& p) { add(lerpAt(a[i], a[wrap3(i + 1)], p, mask)); }
    void crossingOnB(int m, const PointF& p) { add(lerpAt(a[m], a[wrap3(m + 1)], p, mask)); }
    void cornerOfA(int k) { add(a[k]); }
    void cornerOfB(int k) { add(baryAt(a[0], a[1], a[2], b[k], mask)); }
};

// Q inside R with R non-empty and Q of non-negative size.
bool insideRect(const Rectangle_t<float>& q, const Rectangle_t<float>& r) {
    if (!(r.width > 0 && r.height > 0 && q.width >= 0 && q.height >= 0)) return false;
    float dx = q.x - r.x, dy = q.y - r.y;
    return dx >= 0 && dy >= 0 && r.width >= dx + q.width && r.height >= dy + q.height;
}

// Whether a plain quad with bounds q shows anything inside r.
bool overlapsRect(const Rectangle_t<float>& q, const Rectangle_t<float>& r) {
    if (r.width <= 0 || r.height <= 0 || q.width < 0 || q.height < 0) return false;
    float dx = q.x - r.x, dy = q.y - r.y;
    return !(dx + q.width <= 0 || dy + q.height <= 0 || r.width <= dx || r.height <= dy);
}

// The plain rectangle quad cut to its overlap with r; the new corners take their attributes
// from the uncut quad at the same place.
Quad cutPlainRect(const Quad& quad, const Rectangle_t<float>& q, const Rectangle_t<float>& r, uint32_t mask) {
    float left = std::max(q.x, r.x), top = std::max(q.y, r.y);
    float right = std::min(q.x + q.width, r.x + r.width), bottom = std::min(q.y + q.height, r.y + r.height);
    const PointF corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const Vertex* c = quad.corners;
    Quad out(quad);
    for (int k = 0; k < 4; ++k) {
        const PointF& p = corners[k];
        float fa = q.width != 0 ? (p.x - q.x) / q.width : 0.0f;
        float fb = q.height != 0 ? (p.y - q.y) / q.height : 0.0f;
        bool aEdge = fa == 0.0f || fa == 1.0f, bEdge = fb == 0.0f || fb == 1.0f;
        Vertex v;
        if (aEdge && bEdge) {
            v = c[fb == 0.0f ? (fa == 0.0f ? 0 : 1) : (fa == 0.0f ? 3 : 2)];
        } else if (bEdge) {
            v = fb == 0.0f ? lerpAt(c[0], c[1], p, mask) : lerpAt(c[3], c[2], p, mask);
        } else if (aEdge) {
            v = fa == 0.0f ? lerpAt(c[0], c[3], p, mask) : lerpAt(c[1], c[2], p, mask);
        } else if (fa > fb) {
            v = baryAt(c[0], c[1], c[2], p, mask);
        } else {
            v = baryAt(c[0], c[2], c[3], p, mask);
        }
        out.markDirty(k) = v;
    }
    return out;
}

// Each half of the quad against each triangle of each fan, one part per non-empty result.
void clipHalves(const Vertex (&c)[4], const ClipShape& shape, ClippedQuad& result, uint32_t mask) {
    const Vertex halves[2][3] = {{c[0], c[1], c[2]}, {c[0], c[2], c[3]}};
    for (const auto& half : halves) {
        for (const QVVector<PointF>& fan : shape.getFans()) {
            for (int k = 0; k + 2 < fan.size(); ++k) {
                const PointF tri[3] = {fan[0], fan[k + 1], fan[k + 2]};
                if (result.parts.empty() || !result.parts.back().empty()) result.parts.emplace_back();
                clipTriangle(half, tri, result.parts.back(), mask);
            }
        }
    }
    if (!result.parts.empty() && result.parts.back().empty()) result.parts.pop_back();
}

}  // namespace

bool segmentCrossing(const PointF& a, const PointF& b, const PointF& c, const PointF& d, Crossing* out) {
    double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
    double fx = double(d.x) - c.x, fy = double(d.y) - c.y;
    double den = ex * fy - fx * ey;
    if (std::fabs(den) <= kEps) return false;
    double acx = double(a.x) - c.x, acy = double(a.y) - c.y;
    double t = (acy * fx - acx * fy) / den;
    double s = (acy * ex - acx * ey) / den;
    constexpr double kEnd = 0.9999999999;
    if (t < -kEps || t >= kEnd || s < -kEps || s >= kEnd) return false;
    double orient = (double(a.x) - d.x) * (double(b.y) - d.y) - (double(b.x) - d.x) * (double(a.y) - d.y);
    if (orient < -kEps) return false;
    if (out) {
        out->beyondStart = std::fabs(t) > kEps;
        out->point = out->beyondStart ? PointF{float(a.x + t * ex), float(a.y + t * ey)} : a;
    }
    return true;
}

bool triangleContains(const PointF (&t)[3], const PointF (&u)[3]) {
    for (const PointF& p : u) {
        for (int e = 0; e < 3; ++e) {
            int32_t side = Quad::classifyPoint(p, t[e], t[wrap3(e + 1)]);
            if (side == Quad::kOutside || side == Quad::kDegenerateOn) return false;
        }
    }
    return true;
}

void intersectTriangles(const PointF (&a)[3], const PointF (&b)[3], QVVector<PointF>& fan) {
    if (triangleContains(a, b)) {
        for (const PointF& p : b) fan.push_back(p);
        return;
    }
    if (triangleContains(b, a)) {
        for (const PointF& p : a) fan.push_back(p);
        return;
    }
    FanSink sink{a, b, fan};
    trace(a, b, sink);
}

void clipTriangle(const Vertex (&a)[3], const PointF (&b)[3], PolygonF& polygon, uint32_t mask) {
    const PointF pa[3] = {{a[0].x, a[0].y}, {a[1].x, a[1].y}, {a[2].x, a[2].y}};
    if (triangleContains(b, pa)) {
        for (const Vertex& v : a) polygon.append(v);
        return;
    }
    if (triangleContains(pa, b)) {
        for (const PointF& p : b) {
            polygon.append(mask == kPositionsOnly ? Vertex(p.x, p.y) : baryAt(a[0], a[1], a[2], p, mask));
        }
        return;
    }
    PolygonSink sink{a, b, polygon, mask};
    trace(pa, b, sink);
}

int32_t clipTest(Quad& quad, const ClipShape& shape) {
    const Rectangle_t<float>* r = shape.getRect();
    const Rectangle_t<float> q = quad.getBounds();
    if (r && insideRect(q, *r)) return kClipInside;
    if (r && quad.isPlainRect()) return overlapsRect(q, *r) ? kClipPartial : kClipHidden;
    if (q.width <= 0 || q.height <= 0 || shape.getFans().empty()) return kClipHidden;
    return kClipPartial;
}

void clipQuadToPolygon(Quad& quad, const ClipShape& shape, ClippedQuad& result, uint32_t mask) {
    result.clear();
    const Rectangle_t<float>* r = shape.getRect();
    const Rectangle_t<float> q = quad.getBounds();
    if (r && insideRect(q, *r)) {
        result.whole = std::make_unique<Quad>(quad);
        return;
    }
    if (r && quad.isPlainRect()) {
        if (overlapsRect(q, *r)) result.whole = std::make_unique<Quad>(cutPlainRect(quad, q, *r, mask));
        return;
    }
    if (q.width > 0 && q.height > 0) clipHalves(quad.corners, shape, result, mask);
}

void clipVertexFan(const Vertex (&fan)[4], const ClipShape& shape, ClippedQuad& result, uint32_t mask) {
    result.clear();
    float minX = fan[0].x, maxX = minX, minY = fan[0].y, maxY = minY;
    for (const Vertex& v : fan) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    if (maxX - minX > 0 && maxY - minY > 0) clipHalves(fan, shape, result, mask);
}

void buildClipFans(ClipShape& result, const ClipShape& a, const ClipShape& b) {
    ClipShape out;
    if (a.getRect() && b.getRect()) {
        Rectangle_t<float> r = Rectangle_t<float>::intersect(*a.getRect(), *b.getRect());
        // Disjoint rectangles give a negative size, whose corner fan would cover the gap
        // between them: keep the empty rectangle alone so nothing is drawn.
        if (r.width > 0 && r.height > 0) {
            out.setRect(r);
        } else {
            out.setEmptyRect(r);
        }
    } else if (!a.getFans().empty() && !b.getFans().empty()) {
        QVVector<QVVector<PointF>>& fans = out.getFans();
        for (const QVVector<PointF>& fa : a.getFans()) {
            for (int k = 0; k + 2 < fa.size(); ++k) {
                const PointF ta[3] = {fa[0], fa[k + 1], fa[k + 2]};
                for (const QVVector<PointF>& fb : b.getFans()) {
                    for (int l = 0; l + 2 < fb.size(); ++l) {
                        const PointF tb[3] = {fb[0], fb[l + 1], fb[l + 2]};
                        if (fans.empty() || !fans.back().empty()) fans.emplace_back();
                        intersectTriangles(ta, tb, fans.back());
                    }
                }
            }
        }
        if (!fans.empty() && fans.back().empty()) fans.pop_back();
    }
    result = std::move(out);
}

void insetOutline(Quad& quad) {
    PointF dir[4];
    for (int e = 0; e < 4; ++e) {
        const Vertex &p = quad.corners[e], &q = quad.corners[(e + 1) % 4];
        float dx = q.x - p.x, dy = q.y - p.y;
        float len = std::sqrt(dx * dx + dy * dy);
        dir[e] = len > 0.0f ? PointF{dx / len, dy / len} : PointF{0.0f, 0.0f};
    }
    // A leftward edge, or a downward one: the far sides of a rectangle.
    auto far = [](const PointF& d) {
        return d.x < -kMergeDistance || (std::fabs(d.x) <= kMergeDistance && d.y > kMergeDistance);
    };
    for (int k = 1; k <= 4; ++k) {
        int corner = k % 4;
        const PointF& in = dir[(corner + 3) % 4];
        const PointF& out = dir[corner];
        Vertex& v = quad.markDirty(corner);
        if (far(in)) {
            v.x += -in.y;
            v.y += in.x;
        }
        if (far(out)) {
            v.x += -out.y;
            v.y += out.x;
        }
    }
}

int modulo(const PolygonF& polygon, int i) {
    int n = polygon.size();
    if (n == 0) return 0;
    int r = i % n;
    return r < 0 ? r + n : r;
}

void smoothPath(const PolygonF& path, PolygonF& result, int start, int end, int subdivisions, bool sharp) {
    const int n = path.size();
    if (n < 2) {
        if (&result != &path) result = path;
        return;
    }
    // Indices outside the path would read outside it (and a start beyond the last point
    // would never be reached again): both are kept within the path.
    end = std::clamp(end, 0, n - 1);
    const int s = std::clamp(start, 0, n - 1);
    const bool closed = path.isClosed();
    const int c = std::max(subdivisions, 1);
    const float step = 1.0f / static_cast<float>(c);
    if (!closed && s >= end) {
        // An open path has nothing from a point back to itself or to an earlier point: going
        // round would add the segment from its last point to its first, which it does not have.
        PolygonF out;
        out.setClosed(false);
        out.append(path[s]);
        result = std::move(out);
        return;
    }

    // The segments are produced from the end backwards; each block holds a segment's interior
    // points followed by its end point, and the blocks are laid out in reverse at the end.
    std::vector<Vertex> blocks;
    std::vector<size_t> blockStarts;
    int f = end;
    for (int guard = 0; guard < n; ++guard) {
        int h = modulo(path, f - 1), m = modulo(path, f - 2), g = modulo(path, f + 1);
        const Vertex &p0 = path[h], &p1 = path[f];
        double t0x = 0, t0y = 0, t1x = 0, t1y = 0;
        if (!(sharp && h == s)) {
            t0x = double(path[f].x) - path[m].x;
            t0y = double(path[f].y) - path[m].y;
        }
        if (!(sharp && f == end)) {
            t1x = double(path[g].x) - path[h].x;
            t1y = double(path[g].y) - path[h].y;
        }
        double ax = 2.0 * p0.x - 2.0 * p1.x + t0x + t1x, ay = 2.0 * p0.y - 2.0 * p1.y + t0y + t1y;
        double bx = 3.0 * p1.x - 3.0 * p0.x - 2.0 * t0x - t1x, by = 3.0 * p1.y - 3.0 * p0.y - 2.0 * t0y - t1y;
        blockStarts.push_back(blocks.size());
        double t = 0.0;
        for (int k = 1; k < c; ++k) {
            t += step;
            double x = ((ax * t + bx) * t + t0x) * t + p0.x;
            double y = ((ay * t + by) * t + t0y) * t + p0.y;
            blocks.emplace_back(static_cast<float>(x), static_cast<float>(y));
        }
        blocks.push_back(p1);
        if (closed ? f == modulo(path, s + 1) : h == s) break;
        f = h;
    }

    PolygonF out;
    out.setClosed(closed);
    out.append(path[s]);
    for (size_t b = blockStarts.size(); b-- > 0;) {
        size_t from = blockStarts[b], to = b + 1 < blockStarts.size() ? blockStarts[b + 1] : blocks.size();
        out.insert(out.size(), blocks.data() + from, blocks.data() + to);
    }
    result = std::move(out);
}

}  // namespace QV::Geometry
