#pragma once
// Private to the Lua bridge's .cpp files (never include it from a header): the raw interpreter
// helpers that every bridge source shares.
//
// Debian's Lua 5.1 is compiled as C, so a Lua error is a longjmp. Two rules follow:
// - an API call that can raise (metamethods, indexing a non-table, lua_next on a bad key, and
//   every allocation: strings, tables, registry references) runs either inside runProtected, in
//   a function whose frame holds only trivially destructible values, or in the frame of a bound
//   function's trampoline, which is built the same way;
// - no C++ exception may leave a function that Lua calls.
// The non-raising calls (lua_type, lua_to*, lua_rawgeti, lua_settop, lua_pushnil/number/
// boolean/lightuserdata/value, lua_insert/remove, lua_rawequal, lua_getmetatable, lua_pcall)
// are fine anywhere. Main thread only, like the interpreter.
#include <lua.hpp>

#include <cstddef>

#include "engine/core/utf8string.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"

namespace QV {

// Builds handles from registry references and reads them back; the bridge's way past LuaVar's
// encapsulation.
struct LuaVarAccess {
    // Takes ownership of `ref` (a reference made by lua::rawRef / lua::refTop, or LUA_REFNIL).
    static LuaVar adopt(LuaState* state, int ref) {
        LuaVar v(state);
        v.ref = ref;
        return v;
    }
    static int refOf(const LuaVar& v) { return v.ref; }
};

namespace lua {

// A function run under protection by runProtected. Its arguments are at stack slots 1..nargs;
// it returns how many values it leaves on top, like a lua_CFunction. Its frame must hold only
// trivially destructible values (pointers, numbers, PODs): a Lua error longjmps out of it.
using ProtectedFn = int (*)(lua_State* L, void* data);

// Runs fn in protected mode. The top nargs values are its arguments; afterwards they are replaced
// by exactly nresults values (missing ones are nil). On a Lua error the message is logged,
// nresults nils are left in place of the arguments and the result is false. A state that the
// engine did not set up (no dispatcher in its registry) gives false as well.
bool runProtected(lua_State* L, ProtectedFn fn, void* data, int nargs, int nresults);

// Registry references. Make and release them only through these: a released slot is set to nil
// (which never allocates, so releasing cannot raise) and a new reference takes a free border
// slot. Do not mix with luaL_unref on the registry, whose free list assumes its own slots.
// rawRef pops the top value and may raise (use it inside protected code); refTop does the same
// under protection. Both give LUA_REFNIL for nil; refTop also on failure (logged).
int rawRef(lua_State* L);
int refTop(lua_State* L);
void unref(lua_State* L, int ref);
void pushRef(lua_State* L, int ref);  // nil for LUA_NOREF and LUA_REFNIL

// The handle's value on L's stack (L may be a coroutine of the handle's state); nil when the
// handle is empty, nil, has no state or belongs to another interpreter.
void pushVar(lua_State* L, const LuaVar& v);
// Handles from stack values, in `state`'s interpreter. takeTop pops the value; copyAt leaves
// the slot as it is. Nil (without touching the stack) when the state has no interpreter.
LuaVar takeTop(LuaState* state);
LuaVar copyAt(LuaState* state, int index);

// Allocating pushes under protection: exactly one value is pushed (nil on failure).
bool pushString(lua_State* L, const char* text, size_t length);
bool pushString(lua_State* L, const utf8string& text);
bool pushNewTable(lua_State* L);

// Ordinary indexing under protection (metamethods apply); the table stays where it is.
// getField pushes t[name]; getTable pops the key on top and pushes t[key]; setTable pops the
// key and the value (value on top) and stores t[key] = value. Nil / nothing stored on failure.
bool getField(lua_State* L, int tableIndex, const char* name);
bool getTable(lua_State* L, int tableIndex);
bool setTable(lua_State* L, int tableIndex);

// The LuaState that created L (null for an interpreter that the engine did not set up).
LuaState* ownerOf(lua_State* L);

// The engine's message handler: the traceback on standard output and the "LuaState error:"
// report in the log; it returns no value, so the failed call's error value becomes nil.
int errorHandler(lua_State* L);
int alertHandler(lua_State* L);  // the global "_ALERT"
int panicHandler(lua_State* L);  // lua_atpanic; the interpreter ends the process afterwards
void pushErrorHandler(lua_State* L);

// The engine's protected call. The caller remembered `base` (the stack height before it pushed
// the function) and pushed the function and nargs arguments. Results: none gives nil, one is
// taken as it is, two or more are packed into a new array table (firstOnly keeps the first).
// The stack is back at `base` afterwards. A failure gives nil; the handler reported it.
LuaVar protectedCall(LuaState* state, int nargs, int base, bool firstOnly = false);

// Compiles a buffer like luaL_loadbuffer, after skipping a leading UTF-8 byte order mark (when
// the buffer has at least three bytes). Precompiled chunks are refused as a syntax error: the
// VM of Lua 5.1 trusts bytecode blindly, and scripts and saved files are text. Leaves one value:
// the function, or the error message (nil for a refused precompiled chunk).
int loadBuffer(lua_State* L, const char* data, size_t size, const char* chunkName);
bool startsWithByteOrderMark(const char* data, size_t size);

// The value at `index` as a number the way the bridge converts arguments: lua_tonumber for a
// number or a text (0 for a text that is no number; the slot stays a text), 0 for the rest.
inline double numberAt(lua_State* L, int index) {
    const int type = lua_type(L, index);
    return type == LUA_TNUMBER || type == LUA_TSTRING ? lua_tonumber(L, index) : 0;
}

// The readable dump of the value at `index` (never raises; see LuaVar::toDebugString).
utf8string debugStringAt(lua_State* L, int index, const utf8string& indent);
// An absolute index for a relative one (pseudo-indices stay).
int absIndex(lua_State* L, int index);

// Installs the bridge's C functions into the registry (the protected-call dispatcher, the
// message handler, the owner). Raw: run it protected, first thing after creating the state.
void installBridge(lua_State* L, LuaState* owner);

}  // namespace lua
}  // namespace QV
