/*
 * Turns a Lua table into a vertex by overlaying only what the table gives on the vertex's current
 * values.
 */
#include "engine/lua/ColorLua.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Vertex.h"

namespace QV {

namespace {

// A number from the named field, or else the array slot.
void readNumber(const LuaVar& table, const char* name, int index, float& out) {
    LuaVar v = table.getField(name);
    // When the named field is nil the array slot is used, so {10, 20} and {x = 10, y = 20} read
    // alike; a non-number leaves out unchanged.
    if (v.isNil()) v = table.getIndex(index);
    if (v.isNumber()) out = static_cast<float>(v.toNumber());
}

}  // namespace

Vertex::Vertex(const LuaVar& table) { fromLua(table); }

void Vertex::fromLua(const LuaVar& table) {
    if (!table.isTable()) return;
    Point_t<float> p = position();
    setFromLua(p, table);
    setPosition(p);
    readNumber(table, "u", 3, u);
    readNumber(table, "v", 4, v);
    LuaVar c = table.getField("color");
    // The colour falls back to slot 5.
    if (c.isNil()) c = table.getIndex(5);
    if (c.isNumber() || c.isTable()) parseColor(color, c);
}

}  // namespace QV
