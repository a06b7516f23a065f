#pragma once
#include <algorithm>

namespace QV {
class LuaVar;

// An axis-aligned rectangle: origin and size. A negative width or height counts from the other
// edge. Plain value.
template <typename T>
struct Rectangle_t {
    T x = T();
    T y = T();
    T width = T();
    T height = T();

    bool operator==(const Rectangle_t&) const = default;

    // The same area with a non-negative width and height.
    Rectangle_t normalized() const {
        Rectangle_t r = *this;
        if (r.width < T()) {
            r.x += r.width;
            r.width = -r.width;
        }
        if (r.height < T()) {
            r.y += r.height;
            r.height = -r.height;
        }
        return r;
    }

    // The overlap of two rectangles, each normalised first. The width or height comes out
    // negative when they do not overlap on that axis, which the caller tests.
    static Rectangle_t intersect(const Rectangle_t& r, const Rectangle_t& s) {
        Rectangle_t a = r.normalized(), b = s.normalized();
        Rectangle_t out;
        out.x = std::max(a.x, b.x);
        out.y = std::max(a.y, b.y);
        out.width = std::min(a.x + a.width, b.x + b.width) - out.x;
        out.height = std::min(a.y + a.height, b.y + b.height) - out.y;
        return out;
    }

    // Overlays what a Lua table gives, keys in this order, each only when it is a number:
    // "x" or [1], "y" or [2], "width|w" or [3], "height|h" or [4]; then the edges "minX",
    // "minY", "maxX", "maxY", which name the left, top, right and bottom edges whatever the
    // sign of the size (the size read so far decides where the origin goes). Defined for
    // floats (RectangleLua.cpp).
    void fromLua(const LuaVar& table);
};

template <>
void Rectangle_t<float>::fromLua(const LuaVar& table);

}  // namespace QV
