#include "engine/lua/ColorLua.h"

#include <cmath>
#include <cstring>

#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"

namespace QV {

namespace {

struct NamedColor {
    const char* name;
    Color color;
};

// In lookup order; packed at compile time.
constexpr NamedColor kNamedColors[] = {
    {"gray", Color(1.0f, 0.5f, 0.5f, 0.5f)},    {"grey", Color(1.0f, 0.5f, 0.5f, 0.5f)},
    {"black", Color(1.0f, 0.0f, 0.0f, 0.0f)},   {"white", Color(1.0f, 1.0f, 1.0f, 1.0f)},
    {"red", Color(1.0f, 1.0f, 0.0f, 0.0f)},     {"green", Color(1.0f, 0.0f, 1.0f, 0.0f)},
    {"blue", Color(1.0f, 0.0f, 0.0f, 1.0f)},    {"cyan", Color(1.0f, 0.0f, 1.0f, 1.0f)},
    {"magenta", Color(1.0f, 1.0f, 0.0f, 1.0f)}, {"yellow", Color(1.0f, 1.0f, 1.0f, 0.0f)},
};

// A component from its named field, or else the array slot; numbers only.
void readComponent(const LuaVar& table, const char* names, int index, float& out) {
    LuaVar v = table.getField(names);
    if (v.isNil()) v = table.getIndex(index);
    if (v.isNumber()) out = static_cast<float>(v.toNumber());
}

// The low 32 bits of trunc(value), worked out without converting an out-of-range double to an
// integer (which is undefined); inside the 64-bit range this is the two's-complement result.
bool lowBitsOfNumber(double value, uint32_t& out) {
    if (!std::isfinite(value)) return false;
    double wrapped = std::fmod(std::trunc(value), 4294967296.0);  // exact; sign of value
    if (wrapped < 0) wrapped += 4294967296.0;
    out = static_cast<uint32_t>(wrapped);
    return true;
}

}  // namespace

const Color* findNamedColor(const char* name) {
    if (!name) return nullptr;
    for (const NamedColor& named : kNamedColors) {
        if (std::strcmp(named.name, name) == 0) return &named.color;
    }
    return nullptr;
}

bool parseColor(Color& color, const LuaVar& value) {
    if (value.isTable()) {
        readComponent(value, "alpha|a", 1, color.a);
        readComponent(value, "red|r", 2, color.r);
        readComponent(value, "green|g", 3, color.g);
        readComponent(value, "blue|b", 4, color.b);
        color.packed = color.pack();
        return true;
    }
    if (value.isNumber()) {
        uint32_t argb = 0;
        if (!lowBitsOfNumber(value.toNumber(), argb)) return false;
        color.setARGB(argb);
        return true;
    }
    if (value.isString()) {
        utf8string text = value.toString();
        // A text with a zero byte inside is no name, though its C string might look like one.
        if (std::strlen(text.c_str()) != static_cast<size_t>(text.byteLength())) return false;
        const Color* named = findNamedColor(text.c_str());
        if (!named) return false;
        color = *named;
        return true;
    }
    return false;
}

Color colorFromLua(const LuaVar& value) {
    Color color;
    parseColor(color, value);
    color.packed = color.pack();
    return color;
}

void writeColorToLua(const Color& color, LuaVar& t) {
    t.ensureTable();
    LuaState* state = t.getState();
    if (color.a != 1.0f) t["a"] = LuaVar::fromNumber(state, color.a);
    if (color.r != 1.0f) t["r"] = LuaVar::fromNumber(state, color.r);
    if (color.g != 1.0f) t["g"] = LuaVar::fromNumber(state, color.g);
    if (color.b != 1.0f) t["b"] = LuaVar::fromNumber(state, color.b);
}

}  // namespace QV
