// The bridge's raw interpreter helpers: protected operations, registry references, the message
// handler and the protected call.
#include "engine/lua/LuaInternal.h"

#include <cstdio>
#include <cstring>

#include "engine/core/Platform.h"

namespace QV::lua {
namespace {

// Registry keys: the addresses are unique and never collide with the engine's string keys.
char dispatcherKey;
char handlerKey;
char ownerKey;

struct Dispatch {
    ProtectedFn fn;
    void* data;
};

// Called through lua_pcall with the arguments and, last, a light userdata with the Dispatch.
int dispatcher(lua_State* L) {
    Dispatch* d = static_cast<Dispatch*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return d->fn(L, d->data);
}

// The error value's text for the log; numbers formatted as Lua would, without converting the
// slot in place (which would allocate).
utf8string errorValueText(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return utf8string(text, length);
    }
    if (type == LUA_TNUMBER) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.14g", static_cast<double>(lua_tonumber(L, index)));
        return utf8string(buffer);
    }
    return {};
}

void logFailure(lua_State* L) {
    int type = lua_type(L, -1);
    utf8string text = errorValueText(L, -1);
    if (text.empty()) text = utf8string("(error object is a ") + lua_typename(L, type) + " value)";
    log("Lua: " + text + "\n");
}

// Error, alert and panic handlers share this: the traceback goes to standard output (written
// by formatTraceback), the report to the log, as one block of whole lines: the head, the message,
// then the traceback. A C++ exception must not reach the interpreter.
void report(lua_State* L, const char* head, int valueIndex) {
    try {
        utf8string message;
        if (valueIndex != 0 && lua_gettop(L) >= 1) message = errorValueText(L, valueIndex);
        utf8string traceback = LuaState::formatTraceback(L, "");
        log(utf8string(head) + "\n" + message + "\n" + traceback);
    } catch (...) {
        // Out of memory while reporting: nothing more can be said.
    }
}

struct RefData {
    int ref;
};

int refThunk(lua_State* L, void* data) {
    static_cast<RefData*>(data)->ref = rawRef(L);
    return 0;
}

struct StringData {
    const char* text;
    size_t length;
};

int pushStringThunk(lua_State* L, void* data) {
    StringData* s = static_cast<StringData*>(data);
    lua_pushlstring(L, s->text, s->length);
    return 1;
}

int newTableThunk(lua_State* L, void*) {
    lua_newtable(L);
    return 1;
}

// 1: the table, 2: the key.
int getTableThunk(lua_State* L, void*) {
    lua_gettable(L, 1);
    return 1;
}

// 1: the table, 2: the key, 3: the value.
int setTableThunk(lua_State* L, void*) {
    lua_settable(L, 1);
    return 0;
}

// 1: the table.
int getFieldThunk(lua_State* L, void* data) {
    lua_getfield(L, 1, static_cast<const char*>(data));
    return 1;
}

// 1..n: the results to pack.
int packThunk(lua_State* L, void* data) {
    int n = lua_gettop(L);
    lua_createtable(L, n, 0);
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, i);
        lua_rawseti(L, -2, i);
    }
    static_cast<RefData*>(data)->ref = rawRef(L);
    return 0;
}

}  // namespace

int absIndex(lua_State* L, int index) {
    if (index > 0 || index <= LUA_REGISTRYINDEX) return index;
    return lua_gettop(L) + index + 1;
}

bool runProtected(lua_State* L, ProtectedFn fn, void* data, int nargs, int nresults) {
    if (!L) return false;
    int base = lua_gettop(L) - nargs;
    if (base < 0) base = 0;  // fewer values than claimed: take what is there
    nargs = lua_gettop(L) - base;
    if (!lua_checkstack(L, nresults + 3)) {
        lua_settop(L, base);
        return false;
    }
    lua_pushlightuserdata(L, &dispatcherKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, base);
        for (int i = 0; i < nresults; ++i) lua_pushnil(L);
        return false;
    }
    lua_insert(L, base + 1);
    Dispatch d{fn, data};
    lua_pushlightuserdata(L, &d);
    if (lua_pcall(L, nargs + 1, nresults, 0) != 0) {
        logFailure(L);
        lua_settop(L, base);
        for (int i = 0; i < nresults; ++i) lua_pushnil(L);
        return false;
    }
    return true;
}

int rawRef(lua_State* L) {
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return LUA_REFNIL;
    }
    // A border of the registry's integer keys is followed by a free slot. luaL_ref's free list
    // is not used: giving a slot back by setting it to nil never allocates, so it cannot raise.
    int ref = static_cast<int>(lua_objlen(L, LUA_REGISTRYINDEX)) + 1;
    lua_rawseti(L, LUA_REGISTRYINDEX, ref);
    return ref;
}

int refTop(lua_State* L) {
    if (!L || lua_gettop(L) < 1) return LUA_REFNIL;
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return LUA_REFNIL;
    }
    RefData r{LUA_REFNIL};
    runProtected(L, refThunk, &r, 1, 0);
    return r.ref;
}

void unref(lua_State* L, int ref) {
    if (!L || ref < 0) return;
    lua_pushnil(L);
    lua_rawseti(L, LUA_REGISTRYINDEX, ref);
}

void pushRef(lua_State* L, int ref) {
    if (ref >= 0) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    } else {
        lua_pushnil(L);
    }
}

void pushVar(lua_State* L, const LuaVar& v) {
    lua_State* own = v.getRawState();
    // A coroutine of the handle's state shares its registry.
    if (own && (own == L || ownerOf(L) == v.getState())) {
        pushRef(L, LuaVarAccess::refOf(v));
    } else {
        lua_pushnil(L);
    }
}

LuaVar takeTop(LuaState* state) {
    lua_State* L = LuaState::getRawState(state);
    if (!L || lua_gettop(L) < 1) return LuaVar(state);
    return LuaVarAccess::adopt(state, refTop(L));
}

LuaVar copyAt(LuaState* state, int index) {
    lua_State* L = LuaState::getRawState(state);
    if (!L) return LuaVar(state);
    lua_pushvalue(L, index);
    return takeTop(state);
}

bool pushString(lua_State* L, const char* text, size_t length) {
    if (!text) {
        lua_pushnil(L);
        return false;
    }
    StringData s{text, length};
    return runProtected(L, pushStringThunk, &s, 0, 1);
}

bool pushString(lua_State* L, const utf8string& text) {
    return pushString(L, text.c_str(), static_cast<size_t>(text.byteLength()));
}

bool pushNewTable(lua_State* L) {
    return runProtected(L, newTableThunk, nullptr, 0, 1);
}

bool getField(lua_State* L, int tableIndex, const char* name) {
    tableIndex = absIndex(L, tableIndex);
    lua_pushvalue(L, tableIndex);
    return runProtected(L, getFieldThunk, const_cast<char*>(name), 1, 1);
}

bool getTable(lua_State* L, int tableIndex) {
    tableIndex = absIndex(L, tableIndex);
    lua_pushvalue(L, tableIndex);
    lua_insert(L, -2);
    return runProtected(L, getTableThunk, nullptr, 2, 1);
}

bool setTable(lua_State* L, int tableIndex) {
    tableIndex = absIndex(L, tableIndex);
    lua_pushvalue(L, tableIndex);
    lua_insert(L, -3);
    return runProtected(L, setTableThunk, nullptr, 3, 0);
}

LuaState* ownerOf(lua_State* L) {
    if (!L) return nullptr;
    lua_pushlightuserdata(L, &ownerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    LuaState* owner = lua_islightuserdata(L, -1) ? static_cast<LuaState*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 1);
    return owner;
}

int errorHandler(lua_State* L) {
    report(L, "LuaState error:", 1);
    return 0;
}

int alertHandler(lua_State* L) {
    report(L, "LuaState alert:", 1);
    return 0;
}

int panicHandler(lua_State* L) {
    report(L, "LuaState panic:", -1);
    return 0;
}

void pushErrorHandler(lua_State* L) {
    lua_pushlightuserdata(L, &handlerKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

LuaVar protectedCall(LuaState* state, int nargs, int base, bool firstOnly) {
    lua_State* L = LuaState::getRawState(state);
    if (!L) return LuaVar();
    pushErrorHandler(L);
    int handler = base + 1;
    lua_insert(L, handler);
    if (lua_pcall(L, nargs, firstOnly ? 1 : LUA_MULTRET, handler) != 0) {
        lua_settop(L, base);
        return LuaVar(state);
    }
    lua_remove(L, handler);
    int n = lua_gettop(L) - base;
    if (n <= 0) {
        lua_settop(L, base);
        return LuaVar(state);
    }
    if (n == 1) return takeTop(state);
    RefData r{LUA_REFNIL};
    runProtected(L, packThunk, &r, n, 0);
    lua_settop(L, base);
    return LuaVarAccess::adopt(state, r.ref);
}

bool startsWithByteOrderMark(const char* data, size_t size) {
    return data && size >= 3 && static_cast<unsigned char>(data[0]) == 0xEF &&
           static_cast<unsigned char>(data[1]) == 0xBB && static_cast<unsigned char>(data[2]) == 0xBF;
}

int loadBuffer(lua_State* L, const char* data, size_t size, const char* chunkName) {
    if (!data) data = "";
    if (startsWithByteOrderMark(data, size)) {
        data += 3;
        size -= 3;
    }
    if (size > 0 && data[0] == LUA_SIGNATURE[0]) {
        lua_pushnil(L);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbuffer(L, data, size, chunkName);
}

namespace {

utf8string numberText(double n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%lg", n);
    return utf8string(buffer);
}

utf8string scalarDebugString(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) ? "true" : "false";
        case LUA_TNUMBER:
            return numberText(lua_tonumber(L, index));
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return "\"" + utf8string(text, length) + "\"";
        }
        case LUA_TFUNCTION:
            return lua_iscfunction(L, index) ? "<C function>" : "<Lua function>";
        default:
            return "<" + LuaState::luaTypeName(lua_type(L, index)) + ">";
    }
}

}  // namespace

utf8string debugStringAt(lua_State* L, int index, const utf8string& indent) {
    index = absIndex(L, index);
    if (lua_type(L, index) != LUA_TTABLE) return scalarDebugString(L, index);
    if (!lua_checkstack(L, 3)) return "{}";
    utf8string inner = indent + "\t";
    utf8string text = "{\n";
    // lua_next only raises for a key that is not in the table; ours always come from it, and
    // keys are never converted in place.
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        text += inner;
        text += lua_type(L, -2) == LUA_TTABLE ? utf8string("{table}") : scalarDebugString(L, -2);
        text += " = ";
        if (lua_type(L, -1) == LUA_TTABLE) {
            text += indent.empty() ? debugStringAt(L, -1, inner) : utf8string("{..table..}");
        } else {
            text += scalarDebugString(L, -1);
        }
        text += "\n";
        lua_pop(L, 1);
    }
    text += indent + "}";
    return text;
}

void installBridge(lua_State* L, LuaState* owner) {
    lua_pushlightuserdata(L, &dispatcherKey);
    lua_pushcfunction(L, dispatcher);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &handlerKey);
    lua_pushcfunction(L, errorHandler);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &ownerKey);
    lua_pushlightuserdata(L, owner);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace QV::lua
