#pragma once
#include <cstdint>

#include "engine/core/utf8string.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class GameNode;

// Readers for the keys of animation step tables. A key may list alternatives ("dX|dx"); the first
// alternative holding a value of the wanted kind counts, since a value of the wrong kind counts as
// absent. The "At" forms fall back to a positional entry when no named one has the kind. Each
// returns whether it found a value; out is left alone otherwise. Integers are truncated toward
// zero and saturate at the 32-bit range (NaN gives 0). Main thread only.
namespace stepfields {

bool readNumber(const LuaVar& table, const char* names, double& out);
bool readFloat(const LuaVar& table, const char* names, float& out);
bool readInt(const LuaVar& table, const char* names, int32_t& out);
bool readString(const LuaVar& table, const char* names, utf8string& out);
bool readBool(const LuaVar& table, const char* names, bool& out);
// In order: a table; a callable (a function, or a table whose metatable has "__call"); any
// value but nil (false included).
bool readTable(const LuaVar& table, const char* names, LuaVar& out);
bool readCallable(const LuaVar& table, const char* names, LuaVar& out);
bool readAny(const LuaVar& table, const char* names, LuaVar& out);
// The live node behind the value of a key (a node's table or its light userdata, checked by the
// bridge); null for anything else.
GameNode* readNode(const LuaVar& table, const char* names);

bool readNumberAt(const LuaVar& table, const char* names, int index, double& out);
bool readFloatAt(const LuaVar& table, const char* names, int index, float& out);
bool readIntAt(const LuaVar& table, const char* names, int index, int32_t& out);
// Any value but nil, named or at index.
bool readAnyAt(const LuaVar& table, const char* names, int index, LuaVar& out);

// A Lua number as a 32-bit integer: truncated, saturating, NaN 0.
int32_t truncate(double value);
// a × b, saturating at the 32-bit range.
int32_t multiply(int32_t a, int32_t b);

}  // namespace stepfields
}  // namespace QV
