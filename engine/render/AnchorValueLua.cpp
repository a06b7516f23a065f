/*
 * Converts AnchorValue to and from Lua values. A rounded named kind is written as its bare name
 * and anything else as a table. For a named kind or kPoint, the output of writeToLua reads back
 * through fromLua to the same kind, the same roundDown and, for a point, the same x and y.
 */
#include <cstring>

#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/AnchorValue.h"

namespace QV {

namespace {

// The kind a Lua string names; -1 for anything else, a text with a zero byte inside included.
int32_t kindOf(const LuaVar& v) {
    if (!v.isString()) return -1;
    utf8string text = v.toString();
    // A strlen shorter than the byte length means a zero byte inside the text. Without this check,
    // "top" followed by a zero and more bytes would match "top" through c_str.
    if (std::strlen(text.c_str()) != static_cast<size_t>(text.byteLength())) return -1;
    return AnchorValue::kindFromName(text.c_str());
}

}  // namespace

void AnchorValue::fromLua(const LuaVar& value) {
    *this = AnchorValue();
    if (value.isString()) {
        int32_t named = kindOf(value);
        if (named >= 0) kind = named;
        return;
    }
    if (!value.isTable()) return;
    LuaVar round = value.getField("roundDown");
    // A roundDown that is not a boolean, such as 0 or "false", is ignored.
    if (round.isBoolean()) roundDown = round.toBool();
    LuaVar type = value.getField("type");
    // A type string that names nothing still returns here, without looking at x or y, so the value
    // stays topLeft.
    if (type.isString()) {
        int32_t named = kindOf(type);
        if (named >= 0) kind = named;
        return;
    }
    LuaVar px = value.getField("x");
    // [1] is used only when "x" is nil; a non-number "x" gives up. For example, {x = "a", 5, 6}
    // stays topLeft.
    if (px.isNil()) px = value.getIndex(1);
    if (!px.isNumber()) return;
    LuaVar py = value.getField("y");
    if (py.isNil()) py = value.getIndex(2);
    if (!py.isNumber()) return;
    // The kind is set only after both numbers are found, so half a point leaves the default.
    kind = kPoint;
    x = static_cast<float>(px.toNumber());
    y = static_cast<float>(py.toNumber());
}

void AnchorValue::writeToLua(LuaVar& v) const {
    LuaState* state = v.getState();
    const char* name = kindName(kind);
    // kPoint has no name, so it always takes the table form.
    if (name && roundDown) {
        v = LuaVar::fromString(state, name);
        return;
    }
    v.ensureTable();
    // Every key this form uses is written (nil when unused), so a reused table holds no
    // leftover that would read back differently.
    v["roundDown"] = roundDown ? LuaVar(state) : LuaVar::fromBool(state, false);
    v["type"] = name ? LuaVar::fromString(state, name) : LuaVar(state);
    v["x"] = name ? LuaVar(state) : LuaVar::fromNumber(state, x);
    v["y"] = name ? LuaVar(state) : LuaVar::fromNumber(state, y);
}

void AnchorValue::writeTable(LuaVar& t) const {
    LuaState* state = t.getState();
    t.ensureTable();
    const char* name = kindName(kind);
    t["roundDown"] = LuaVar::fromBool(state, roundDown);
    t["type"] = name ? LuaVar::fromString(state, name) : LuaVar(state);
    // x and y are written for named kinds too, as the current point. A table with "type" read back
    // through fromLua ignores them.
    t["x"] = LuaVar::fromNumber(state, x);
    t["y"] = LuaVar::fromNumber(state, y);
}

}  // namespace QV
