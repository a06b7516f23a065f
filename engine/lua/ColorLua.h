#pragma once
#include "engine/core/Color.h"

namespace QV {
class LuaVar;

// The Lua side of Color, kept out of the core library, which sits below the Lua bridge.

// Reads a colour from a Lua value into color, which keeps every component the value does not
// give:
// - a table: alpha from "alpha|a" or else [1], red from "red|r" or [2], green from "green|g"
//   or [3], blue from "blue|b" or [4], numbers only;
// - a number: the low 32 bits of its value truncated toward zero, as 0xAARRGGBB (so -1 is
//   opaque white); NaN and infinities change nothing;
// - a string: one of the names "gray", "grey", "black", "white", "red", "green", "blue",
//   "cyan", "magenta", "yellow" (exactly, case-sensitive); any other text changes nothing.
// Anything else changes nothing. Returns whether the value was a table, a number or a known
// name.
bool parseColor(Color& color, const LuaVar& value);
// Opaque white overlaid with what the value gives.
Color colorFromLua(const LuaVar& value);
// Makes t a table when it is not one, then writes "a", "r", "g", "b", each only when that
// component is not 1 (so opaque white writes nothing).
void writeColorToLua(const Color& color, LuaVar& t);

// The named colour, or null for an unknown name (exact match).
const Color* findNamedColor(const char* name);

}  // namespace QV
