#pragma once

namespace QV {

// An axis-aligned rectangle: origin and size. A negative width or height counts from the other
// edge. Plain value. The scene's geometry adds the Lua reader and the intersection.
template <typename T>
struct Rectangle_t {
    T x = T();
    T y = T();
    T width = T();
    T height = T();

    bool operator==(const Rectangle_t&) const = default;
};

}  // namespace QV
