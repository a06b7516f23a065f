#pragma once
#include <cstdint>

#include "engine/core/Point.h"

namespace QV {
class LuaVar;

// Where an anchor or pivot sits: one of nine named places of a size (the corners, the edge
// middles and the centre) or an absolute point. A named place is worked out by computePoint
// and, with roundDown, floored to whole units so centred content stays on the pixel grid.
// Plain value.
class AnchorValue {
public:
    enum Kind : int32_t {
        kTopLeft = 0,
        kTop = 1,
        kTopRight = 2,
        kLeft = 3,
        kCenter = 4,
        kRight = 5,
        kBottomLeft = 6,
        kBottom = 7,
        kBottomRight = 8,
        kPoint = 9,  // (x, y) as stored, never rounded
    };
    static constexpr int32_t kNamedKinds = 9;

    AnchorValue() = default;
    // A named kind with the point (0, 0) until computePoint.
    explicit AnchorValue(int32_t kind) : kind(kind) {}
    // An absolute point.
    AnchorValue(float x, float y) : kind(kPoint), x(x), y(y) {}
    explicit AnchorValue(const Point_t<float>& p) : AnchorValue(p.x, p.y) {}
    AnchorValue(const AnchorValue&) = default;
    AnchorValue& operator=(const AnchorValue&) = default;
    void assign(const AnchorValue& other) { *this = other; }

    // Sets the point of a named kind for a size of w × h (floored when roundDown); an absolute
    // point stays as it is.
    void computePoint(float w, float h);
    Point_t<float> getPoint() const { return {x, y}; }

    // True when the kinds differ, or both are absolute points at different places. roundDown
    // is not compared, nor the computed points of two equal named kinds.
    bool operator!=(const AnchorValue& other) const;
    bool operator==(const AnchorValue& other) const { return !(*this != other); }

    // The Lua name of a named kind ("topLeft" .. "bottomRight"); null for kPoint or anything
    // else.
    static const char* kindName(int32_t kind);
    // The kind of a name (exact, case-sensitive), -1 when it is none.
    static int32_t kindFromName(const char* name);

    // Replaces this value by the one the Lua value gives, starting from topLeft at (0, 0) with
    // roundDown: a kind name; or a table with "roundDown" (a boolean), then "type" (a kind
    // name) or else a point, x from "x" or [1] and y from "y" or [2], taken only when both are
    // numbers. Anything else, an unknown name included, leaves that default.
    void fromLua(const LuaVar& value);
    // A rounded named kind as its name; otherwise a table (v becomes one when it is not) with
    // "roundDown" = false when rounding is off, and "type" = the name or "x" and "y".
    void writeToLua(LuaVar& v) const;
    // Always a table: "roundDown", "type" for a named kind, and "x", "y" = the current point.
    void writeTable(LuaVar& t) const;

    int32_t kind = kTopLeft;
    float x = 0.0f;
    float y = 0.0f;
    bool roundDown = true;
};

}  // namespace QV
