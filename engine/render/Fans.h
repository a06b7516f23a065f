#pragma once
#include <algorithm>
#include <memory>

#include "engine/core/Matrix3x3.h"
#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/render/Rectangle.h"

namespace QV {

// A clip shape: an optional axis-aligned rectangle (present when the shape is exactly that
// rectangle) and a list of fans, each a convex polygon whose triangles are (p0, pk-1, pk), so a
// fan of fewer than 3 points covers nothing. The shape covers the union of its fans; the
// rectangle, when present, is the same area kept for the short cuts of the clipper
// (engine/render/Geometry.h). Copies are deep. Owned through shared pointers by nodes and by the
// draw context's clip stack.
template <typename Point, typename Rect>
class Fans_t {
public:
    Fans_t() = default;
    Fans_t(const Fans_t& other) : rect(other.rect ? std::make_unique<Rect>(*other.rect) : nullptr), fans(other.fans) {}
    Fans_t& operator=(const Fans_t& other) {
        if (this != &other) {
            rect = other.rect ? std::make_unique<Rect>(*other.rect) : nullptr;
            fans = other.fans;
        }
        return *this;
    }
    Fans_t(Fans_t&&) noexcept = default;
    Fans_t& operator=(Fans_t&&) noexcept = default;
    virtual ~Fans_t() = default;

    // Replaces the shape by the rectangle: the rectangle is stored with a non-negative size
    // (a negative width or height counts from the other edge, the same area) and the fans
    // become one fan of its corners (min x, min y), (max x, min y), (max x, max y), (min x, max y).
    void setRect(const Rect& r) {
        setRectAsGiven(r);
        normalizeRect();
    }

    // The same shape with the rectangle kept exactly as given (a sprite's clip rectangle, which
    // tweens read back); the clip stack normalises its own copy.
    void setRectAsGiven(const Rect& r) {
        rect = std::make_unique<Rect>(r);
        auto x0 = std::min(r.x, r.x + r.width), x1 = std::max(r.x, r.x + r.width);
        auto y0 = std::min(r.y, r.y + r.height), y1 = std::max(r.y, r.y + r.height);
        fans.clear();
        QVVector<Point>& fan = fans.emplace_back();
        fan.push_back(Point{x0, y0});
        fan.push_back(Point{x1, y0});
        fan.push_back(Point{x1, y1});
        fan.push_back(Point{x0, y1});
    }

    void normalizeRect() {
        if (rect) *rect = rect->normalized();
    }

    // Keeps the rectangle and drops the fans: a rectangle that covers nothing (the empty
    // intersection of two rectangles) still lets the clipper see that nothing is visible.
    void setEmptyRect(const Rect& r) {
        rect = std::make_unique<Rect>(r);
        fans.clear();
    }

    // Drops the rectangle; the fans stay.
    void clearRect() { rect.reset(); }
    // Drops the rectangle and the fans.
    void clear() {
        rect.reset();
        fans.clear();
    }

    // Appends an empty fan and returns it for filling.
    QVVector<Point>& addFan() { return fans.emplace_back(); }

    // Transforms every point, keeping each fan's winding. A matrix that neither rotates nor skews (m01 = m10 = 0) keeps an
    // axis-aligned rectangle, scaled and moved (normalised again after a mirroring scale);
    // any other matrix drops it, leaving the transformed fans.
    void transform(const Matrix3x3& m) {
        if (rect) {
            if (m.m01 == 0.0f && m.m10 == 0.0f) {
                rect->x = m.m00 * rect->x + m.m02;
                rect->y = m.m11 * rect->y + m.m12;
                rect->width *= m.m00;
                rect->height *= m.m11;
                *rect = rect->normalized();
            } else {
                rect.reset();
            }
        }
        // A mirroring matrix reverses the winding; the clipper needs every fan clockwise on
        // screen, so the points after the hub are put back in the other order.
        bool mirrors = m.m00 * m.m11 - m.m01 * m.m10 < 0.0f;
        for (QVVector<Point>& fan : fans) {
            for (Point& p : fan) {
                auto x = p.x, y = p.y;
                p.x = m.m00 * x + m.m01 * y + m.m02;
                p.y = m.m10 * x + m.m11 * y + m.m12;
            }
            if (mirrors && fan.size() > 2) std::reverse(fan.begin() + 1, fan.end());
        }
    }

    // Null when the shape is not one rectangle.
    const Rect* getRect() const { return rect.get(); }
    bool hasRect() const { return rect != nullptr; }
    const QVVector<QVVector<Point>>& getFans() const { return fans; }
    QVVector<QVVector<Point>>& getFans() { return fans; }

private:
    std::unique_ptr<Rect> rect;
    QVVector<QVVector<Point>> fans;
};

// The clip shape of nodes and of the draw context's clip stack.
using ClipShape = Fans_t<Point_t<float>, Rectangle_t<float>>;

}  // namespace QV
