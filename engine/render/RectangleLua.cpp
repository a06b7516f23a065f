#include "engine/lua/LuaVar.h"
#include "engine/render/Rectangle.h"

namespace QV {

namespace {

// A number from the named field (or else the array slot, when one is given).
bool readNumber(const LuaVar& table, const char* name, int index, float& out) {
    LuaVar v = table.getField(name);
    if (v.isNil() && index > 0) v = table.getIndex(index);
    if (!v.isNumber()) return false;
    out = static_cast<float>(v.toNumber());
    return true;
}

}  // namespace

template <>
void Rectangle_t<float>::fromLua(const LuaVar& table) {
    if (!table.isTable()) return;
    readNumber(table, "x", 1, x);
    readNumber(table, "y", 2, y);
    readNumber(table, "width|w", 3, width);
    readNumber(table, "height|h", 4, height);
    // The edges, in this order so a later one wins: with a negative size the origin is the
    // right (bottom) edge, so minX is then x + width.
    float edge = 0.0f;
    if (readNumber(table, "minX", 0, edge)) x = width >= 0.0f ? edge : edge - width;
    if (readNumber(table, "minY", 0, edge)) y = height >= 0.0f ? edge : edge - height;
    if (readNumber(table, "maxX", 0, edge)) x = width >= 0.0f ? edge - width : edge;
    if (readNumber(table, "maxY", 0, edge)) y = height >= 0.0f ? edge - height : edge;
}

}  // namespace QV
