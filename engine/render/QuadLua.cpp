/*
 * Builds a quad from a Lua table: rectangle fields first, then optional per-corner overlays.
 */
#include "engine/lua/LuaVar.h"
#include "engine/render/Quad.h"

namespace QV {

Quad::Quad(const LuaVar& table) { fromLua(table); }

void Quad::fromLua(const LuaVar& table) {
    Rectangle_t<float> rect;
    rect.fromLua(table);
    setBounds(rect);
    if (table.isTable()) {
        for (int i = 0; i < 4; ++i) {
            LuaVar corner = table.getIndex(i + 1);
            if (corner.isTable()) corners[i].fromLua(corner);
        }
    }
    // Overlaid corners may break the rectangle, so every cache becomes stale.
    markAllDirty();
}

}  // namespace QV
