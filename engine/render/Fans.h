#pragma once
#include <algorithm>
#include <memory>

#include "engine/core/Point.h"
#include "engine/core/QVVector.h"
#include "engine/render/Rectangle.h"

namespace QV {

// A clip shape: an optional axis-aligned rectangle (present when the shape is exactly that
// rectangle) and a list of fans, each a convex polygon whose triangles are (p0, pk-1, pk).
// Copies are deep. Owned through shared pointers by nodes and by the draw context's clip stack.
// Only what the draw context's base entry needs so far; the clipping geometry comes with the
// scene's polygon code.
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
    virtual ~Fans_t() = default;

    // Replaces the shape by the rectangle: the rectangle is stored and the fans become one fan
    // of its corners (min x, min y), (max x, min y), (max x, max y), (min x, max y).
    void setRect(const Rect& r) {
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

    // Null when the shape is not one rectangle.
    const Rect* getRect() const { return rect.get(); }
    const QVVector<QVVector<Point>>& getFans() const { return fans; }

private:
    std::unique_ptr<Rect> rect;
    QVVector<QVVector<Point>> fans;
};

// The clip shape of nodes and of the draw context's clip stack.
using ClipShape = Fans_t<Point_t<float>, Rectangle_t<float>>;

}  // namespace QV
