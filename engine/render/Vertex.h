#pragma once
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Point.h"

namespace QV {
class LuaVar;

// One corner of a quad or polygon: position, colour and texture coordinates. Default: (0, 0),
// opaque white, (0, 0). Plain value.
struct Vertex {
    // The field masks of copyFields; kRGB and kAlpha repack the colour.
    enum Field : uint32_t {
        kX = 0x01,
        kY = 0x02,
        kRGB = 0x04,
        kAlpha = 0x08,
        kU = 0x10,
        kV = 0x20,
        kAllFields = 0x3F,
    };

    Vertex() = default;
    Vertex(float x, float y, const Color& color = Color(), float u = 0.0f, float v = 0.0f)
        : x(x), y(y), color(color), u(u), v(v) {}
    // A default vertex overlaid with what the table gives (see fromLua).
    explicit Vertex(const LuaVar& table);

    // Overlays what the table gives: position from "x" or [1] and "y" or [2], u from "u" or
    // [3], v from "v" or [4] (numbers only), the colour from "color" or [5] when that is a
    // number or a table (parsed over the current colour). Anything else is left as it is.
    void fromLua(const LuaVar& table);

    void assign(const Vertex& other) { *this = other; }
    // Copies the fields chosen by mask (Field bits) from other.
    void copyFields(const Vertex& other, uint32_t mask);

    Point_t<float> position() const { return {x, y}; }
    void setPosition(const Point_t<float>& p) {
        x = p.x;
        y = p.y;
    }

    bool operator==(const Vertex&) const = default;

    float x = 0.0f;
    float y = 0.0f;
    Color color;
    float u = 0.0f;
    float v = 0.0f;
};

}  // namespace QV
