// LuaVar: registry references, conversions, field access, table operations and calls.
#include "engine/lua/LuaVar.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/Platform.h"
#include "engine/lua/LuaInternal.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaStack.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"

namespace QV {
namespace {

// Every thunk below runs under lua::runProtected: plain data only in its frame.

struct KeyOp {
    // Key bytes passed with an explicit length, so the key need not end at a zero byte. result
    // carries a registry reference out, starting as LUA_REFNIL.
    const char* key;
    size_t length;
    int result;
};

// 1: the table. result = t[key] (ordinary indexing).
int getFieldRefThunk(lua_State* L, void* data) {
    KeyOp* op = static_cast<KeyOp*>(data);
    // The key is pushed inside the protected call, because interning a string can raise.
    lua_pushlstring(L, op->key, op->length);
    lua_gettable(L, 1);
    op->result = lua::rawRef(L);
    return 0;
}

// 1: the table. result = rawget(t, key).
int rawGetFieldRefThunk(lua_State* L, void* data) {
    KeyOp* op = static_cast<KeyOp*>(data);
    // lua_rawget on a non-table would be undefined, so the thunk raises instead. The protected
    // call catches the error, and result stays LUA_REFNIL.
    if (!lua_istable(L, 1)) return luaL_error(L, "a raw read needs a table, not a %s value", luaL_typename(L, 1));
    lua_pushlstring(L, op->key, op->length);
    lua_rawget(L, 1);
    op->result = lua::rawRef(L);
    return 0;
}

// 1: the table, 2: the value. rawset(t, key, value).
int rawSetFieldThunk(lua_State* L, void* data) {
    KeyOp* op = static_cast<KeyOp*>(data);
    if (!lua_istable(L, 1)) return luaL_error(L, "a raw write needs a table, not a %s value", luaL_typename(L, 1));
    lua_pushlstring(L, op->key, op->length);
    // The value is copied above the key, because lua_rawset pops both and slot 2 must not be
    // consumed.
    lua_pushvalue(L, 2);
    lua_rawset(L, 1);
    return 0;
}

// 1: the table. result = rawget(t, key), a new table stored there first when it is nil.
int rawEnsureTableFieldThunk(lua_State* L, void* data) {
    KeyOp* op = static_cast<KeyOp*>(data);
    if (!lua_istable(L, 1)) return luaL_error(L, "a raw read needs a table, not a %s value", luaL_typename(L, 1));
    lua_pushlstring(L, op->key, op->length);
    lua_rawget(L, 1);
    // A missing field becomes a new table, stored raw so that __newindex is bypassed. Later calls
    // return that same stored table.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlstring(L, op->key, op->length);
        // A copy of the new table goes above the key. rawset consumes key and copy and leaves the
        // table on top for rawRef.
        lua_pushvalue(L, -2);
        lua_rawset(L, 1);
    }
    op->result = lua::rawRef(L);
    return 0;
}

// Besides indexed reads, it carries plain results for newTableRefThunk, lengthThunk and
// rawGetByKeyThunk.
struct IndexOp {
    lua_Number index;
    int result;
};

// 1: the table. result = t[index] (ordinary indexing).
int getIndexRefThunk(lua_State* L, void* data) {
    IndexOp* op = static_cast<IndexOp*>(data);
    // The index is pushed as a number, so getIndex(1) reads the same field as t[1] in a script.
    lua_pushnumber(L, op->index);
    lua_gettable(L, 1);
    op->result = lua::rawRef(L);
    return 0;
}

// 1: the table, 2: the key. result = rawget(t, key).
int rawGetByKeyThunk(lua_State* L, void* data) {
    if (!lua_istable(L, 1)) return luaL_error(L, "a raw read needs a table, not a %s value", luaL_typename(L, 1));
    // A copy of the key is used, because lua_rawget replaces its key with the result.
    lua_pushvalue(L, 2);
    lua_rawget(L, 1);
    static_cast<IndexOp*>(data)->result = lua::rawRef(L);
    return 0;
}

// result = a reference to a new string.
int newStringRefThunk(lua_State* L, void* data) {
    KeyOp* op = static_cast<KeyOp*>(data);
    lua_pushlstring(L, op->key, op->length);
    op->result = lua::rawRef(L);
    return 0;
}

// Creating the table inside the protected call catches a memory error, leaving result as
// LUA_REFNIL.
int newTableRefThunk(lua_State* L, void* data) {
    lua_newtable(L);
    static_cast<IndexOp*>(data)->result = lua::rawRef(L);
    return 0;
}

// 1: the table, 2: the value; stored raw at #t + 1 (as table.insert does).
int appendThunk(lua_State* L, void*) {
    if (!lua_istable(L, 1)) return luaL_error(L, "cannot append to a %s value", luaL_typename(L, 1));
    // lua_objlen of a table is a border. For { 10, 20 }, n is 2 and the value goes to index 3.
    // rawseti bypasses __newindex.
    int n = static_cast<int>(lua_objlen(L, 1));
    lua_pushvalue(L, 2);
    lua_rawseti(L, 1, n + 1);
    return 0;
}

struct CallableOp {
    bool callable;
};

// 1: the value. A function, or a table whose metatable's "__call" passes the same test; the
// depth limit stops metatables that lead back to themselves.
int callableThunk(lua_State* L, void* data) {
    CallableOp* op = static_cast<CallableOp*>(data);
    op->callable = false;
    // Each step pushes the metatable and its raw "__call" value on top and tests that next. A
    // table whose metatable's __call is a function is callable after one step. After 16 steps
    // without a function, the answer is false.
    for (int depth = 0; depth < 16; ++depth) {
        int type = lua_type(L, -1);
        if (type == LUA_TFUNCTION) {
            op->callable = true;
            return 0;
        }
        // A value that is neither a function nor a table, or a table without a metatable, ends the
        // walk as not callable.
        if (type != LUA_TTABLE || !lua_getmetatable(L, -1)) return 0;
        lua_pushliteral(L, "__call");
        // rawget, so the metatable's own __index is not consulted when looking for "__call".
        lua_rawget(L, -2);
    }
    return 0;
}

// 1: the value. length = lua_objlen (numbers would be converted in place: done natively).
int lengthThunk(lua_State* L, void* data) {
    // Strings give their byte count, tables a border, and full userdata their block size.
    static_cast<IndexOp*>(data)->result = static_cast<int>(lua_objlen(L, 1));
    return 0;
}

utf8string formatNumber(const char* format, double n) {
    char buffer[512];  // "%lf" of the largest double needs 317 bytes
    int written = std::snprintf(buffer, sizeof buffer, format, n);
    if (written < 0) return {};
    // snprintf reports the length it would have written. When that exceeds the buffer, the text is
    // cut to the buffer size less its terminating zero.
    return utf8string(buffer, static_cast<size_t>(written) < sizeof buffer ? static_cast<size_t>(written) : sizeof buffer - 1);
}

// Runs a KeyOp thunk on the handle's value and adopts the resulting reference.
LuaVar keyOpOnValue(const LuaVar& table, lua::ProtectedFn fn, const utf8string& key) {
    LuaState* state = table.getState();
    lua_State* L = table.getRawState();
    // No interpreter gives a nil handle of the handle's state.
    if (!L) return LuaVar(state);
    KeyOp op{key.c_str(), static_cast<size_t>(key.byteLength()), LUA_REFNIL};
    // The handle's value becomes slot 1 of the thunk.
    table.push();
    lua::runProtected(L, fn, &op, 1, 0);
    return LuaVarAccess::adopt(state, op.result);
}

LuaVar makeKey(LuaState* state, const utf8string& key) { return LuaVar::fromString(state, key); }
LuaVar makeKey(LuaState* state, int key) { return LuaVar::fromNumber(state, key); }

}  // namespace

// ---- construction, assignment, lifetime

LuaVar::LuaVar(LuaState* s) : state(s), ref(kNil) {}

// A copy from a stateless handle starts as kEmpty. Otherwise it starts with other's marker and,
// when other holds a registry reference (ref >= 0), replaces it below with a reference of its own.
LuaVar::LuaVar(const LuaVar& other) : state(other.state), ref(other.state ? other.ref : kEmpty) {
    if (ref >= 0) {
        lua_State* L = getRawState();
        if (L) {
            lua::pushRef(L, other.ref);
            // Each handle owns a separate registry reference, so destroying one never frees the
            // other's value.
            ref = lua::refTop(L);
        } else {
            // A state whose interpreter is gone gives nil.
            ref = kNil;
        }
    }
}

// The source is left kEmpty, so its destructor has nothing to release.
LuaVar::LuaVar(LuaVar&& other) noexcept : state(other.state), ref(other.ref) { other.ref = kEmpty; }

LuaVar::LuaVar(const LuaTableRef& r) : LuaVar(r.get()) {}

// The stack slot is taken over; a normal slot is removed from the stack, see takeFromStack.
LuaVar::LuaVar(const LuaStackRef& slot) : state(slot.state), ref(kNil) { takeFromStack(slot.index); }

LuaVar::~LuaVar() { release(); }

void LuaVar::release() {
    if (ref >= 0) lua::unref(getRawState(), ref);  // after close there is no interpreter: nothing to give back
    ref = kEmpty;
}

LuaVar& LuaVar::operator=(const LuaVar& other) {
    if (this == &other) return *this;
    if (!other.state) {
        release();
        // From a stateless source, a handle with a state becomes nil. A stateless handle takes
        // over the source's marker.
        ref = state ? kNil : other.ref;
        return *this;
    }
    // Copy then move: the copy gets its own reference before this handle's old one is released.
    LuaVar copy(other);
    *this = std::move(copy);
    return *this;
}

LuaVar& LuaVar::operator=(LuaVar&& other) noexcept {
    if (this == &other) return *this;
    release();
    if (!other.state) {  // as for a copy: a stateless source makes this handle nil
        // state stays as it is here, because the source has none.
        ref = state ? kNil : other.ref;
        return *this;
    }
    // The handle moves to the source's state along with its reference.
    state = other.state;
    ref = other.ref;
    other.ref = kEmpty;
    return *this;
}

LuaVar& LuaVar::operator=(const LuaTableRef& r) { return *this = r.get(); }

LuaVar LuaVar::fromString(LuaState* state, const utf8string& text) {
    lua_State* L = LuaState::getRawState(state);
    if (!L) return LuaVar(state);
    KeyOp op{text.c_str(), static_cast<size_t>(text.byteLength()), LUA_REFNIL};
    // The string is interned inside the protected call. On failure result stays LUA_REFNIL.
    lua::runProtected(L, newStringRefThunk, &op, 0, 0);
    return LuaVarAccess::adopt(state, op.result);
}

LuaVar LuaVar::fromNumber(LuaState* state, double value) {
    lua_State* L = LuaState::getRawState(state);
    if (!L) return LuaVar(state);
    lua_pushnumber(L, value);
    return lua::takeTop(state);
}

LuaVar LuaVar::fromBool(LuaState* state, bool value) {
    lua_State* L = LuaState::getRawState(state);
    if (!L) return LuaVar(state);
    lua_pushboolean(L, value);
    return lua::takeTop(state);
}

LuaVar LuaVar::fromPointer(LuaState* state, void* pointer) {
    lua_State* L = LuaState::getRawState(state);
    // A null pointer gives nil rather than a light userdata holding null.
    if (!L || !pointer) return LuaVar(state);
    lua_pushlightuserdata(L, pointer);
    return lua::takeTop(state);
}

void LuaVar::rebind(LuaState* s) {
    release();
    state = s;
    // kEmpty, unlike kNil, reads as LUA_TNONE from luaType.
    ref = kEmpty;
}

void LuaVar::setNil() {
    release();
    ref = kNil;
}

void LuaVar::takeFromStack(int index) {
    lua_State* L = getRawState();
    if (!L) {
        setNil();
        return;
    }
    int top = lua_gettop(L);
    int at = lua::absIndex(L, index);
    // Pseudo-indices such as the registry are copied but never removed. The range check applies
    // only to real slots.
    bool pseudo = at <= LUA_REGISTRYINDEX;
    // A slot outside 1..top leaves the stack untouched and this handle nil.
    if (!pseudo && (at < 1 || at > top)) {
        setNil();  // no such slot
        return;
    }
    lua_pushvalue(L, at);
    // The copy is referenced before the original slot is removed, so the value is always held by
    // something.
    int taken = lua::refTop(L);
    if (!pseudo) lua_remove(L, at);
    // The old reference is released only once the new one is made.
    release();
    ref = taken;
}

void LuaVar::popFromStack() { takeFromStack(-1); }

void LuaVar::push() const {
    lua_State* L = getRawState();
    if (L) lua::pushRef(L, ref);
}

lua_State* LuaVar::getRawState() const { return LuaState::getRawState(state); }

// ---- type tests

int LuaVar::luaType() const {
    // kEmpty is the only marker that reads as none; other negative markers, or no interpreter,
    // read as nil.
    if (ref == kEmpty) return LUA_TNONE;
    lua_State* L = getRawState();
    if (ref < 0 || !L) return LUA_TNIL;
    // Pushed and popped again, so the stack is unchanged.
    lua::pushRef(L, ref);
    int type = lua_type(L, -1);
    lua_pop(L, 1);
    return type;
}

bool LuaVar::isBoolean() const { return luaType() == LUA_TBOOLEAN; }
bool LuaVar::isNumber() const { return luaType() == LUA_TNUMBER; }
bool LuaVar::isString() const { return luaType() == LUA_TSTRING; }
bool LuaVar::isTable() const { return luaType() == LUA_TTABLE; }
bool LuaVar::isFunction() const { return luaType() == LUA_TFUNCTION; }
bool LuaVar::isLightUserdata() const { return luaType() == LUA_TLIGHTUSERDATA; }
bool LuaVar::isUserdata() const { return luaType() == LUA_TUSERDATA; }

bool LuaVar::isCFunction() const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return false;
    lua::pushRef(L, ref);
    bool result = lua_iscfunction(L, -1) != 0;
    lua_pop(L, 1);
    return result;
}

bool LuaVar::isCallable() const {
    int type = luaType();
    if (type == LUA_TFUNCTION) return true;
    if (type != LUA_TTABLE) return false;
    // Only tables reach the protected walk through metatables. Functions are answered above, and
    // every other type is not callable.
    CallableOp op{false};
    push();
    lua::runProtected(getRawState(), callableThunk, &op, 1, 0);
    return op.callable;
}

bool LuaVar::isArray() const {
    if (ref < 0 || !getRawState()) return false;
    // Depends on the script function table.is_array; when it is missing or not callable the answer
    // is false.
    LuaVar isArrayFn = getGlobals().getField("table").getField("is_array");
    if (!isArrayFn.isCallable()) return false;
    return isArrayFn.call(*this).toBool();
}

// ---- conversions

bool LuaVar::toBool() const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return false;
    lua::pushRef(L, ref);
    // Lua truthiness: only nil and false are false, so 0 and "" are true.
    bool result = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return result;
}

bool LuaVar::parseBool() const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return false;
    lua::pushRef(L, ref);
    bool result = false;
    switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN:
            result = lua_toboolean(L, -1) != 0;
            break;
        case LUA_TNUMBER:
            // Any non-zero number is true; strings count only when exactly "true", so "TRUE" and
            // "1" are false.
            result = lua_tonumber(L, -1) != 0;
            break;
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            result = length == 4 && std::memcmp(text, "true", 4) == 0;
            break;
        }
        default:
            break;
    }
    lua_pop(L, 1);
    return result;
}

double LuaVar::toNumber() const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return 0;
    lua::pushRef(L, ref);
    // The value is popped again after reading, so the stack is unchanged.
    const double result = lua::numberAt(L, -1);
    lua_pop(L, 1);
    return result;
}

double LuaVar::parseNumber() const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return 0;
    lua::pushRef(L, ref);
    double result = 0;
    switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN:
            result = lua_toboolean(L, -1) ? 1 : 0;
            break;
        case LUA_TNUMBER:
            result = lua_tonumber(L, -1);
            break;
        case LUA_TSTRING: {
            double parsed = 0;
            // sscanf skips leading blanks and stops at the first non-number: "12px" gives 12, "px"
            // gives 0.
            if (std::sscanf(lua_tostring(L, -1), "%lf", &parsed) == 1) result = parsed;
            break;
        }
        default:
            break;
    }
    lua_pop(L, 1);
    return result;
}

utf8string LuaVar::toString() const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return {};
    lua::pushRef(L, ref);
    utf8string result;
    int type = lua_type(L, -1);
    if (type == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        result = utf8string(text, length);
    } else if (type == LUA_TNUMBER) {
        // Formatted from the number rather than with lua_tolstring, which would turn the stored
        // number into a string in place. Booleans, tables and other types give an empty text.
        result = formatNumber(LUA_NUMBER_FMT, lua_tonumber(L, -1));  // Lua's own number text
    }
    lua_pop(L, 1);
    return result;
}

utf8string LuaVar::toDisplayString() const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return {};
    lua::pushRef(L, ref);
    utf8string result;
    switch (lua_type(L, -1)) {
        case LUA_TBOOLEAN:
            result = lua_toboolean(L, -1) ? "true" : "false";
            break;
        case LUA_TNUMBER: {
            // "%lf" gives six decimals. 2.5 becomes "2.500000", then "2.5" after the trailing
            // zeros go, and 3 becomes "3.000000", then "3." and finally "3".
            std::string text = formatNumber("%lf", lua_tonumber(L, -1)).str();
            if (text.find('.') != std::string::npos) {  // "inf" and "nan" have no point
                while (!text.empty() && text.back() == '0') text.pop_back();
                if (!text.empty() && text.back() == '.') text.pop_back();
            }
            result = utf8string(std::move(text));
            break;
        }
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            result = utf8string(text, length);
            break;
        }
        default:
            break;
    }
    lua_pop(L, 1);
    return result;
}

utf8string LuaVar::typeName() const {
    // Any negative marker, kEmpty included, reads "nil" here, although luaType reports kEmpty as
    // none.
    if (ref < 0) return "nil";
    return LuaState::luaTypeName(luaType());
}

// ---- native objects

void* LuaVar::getCppPointer() const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return nullptr;
    lua::pushRef(L, ref);
    void* result = nullptr;
    int type = lua_type(L, -1);
    // A table yields its "__cpp" field when that field is a light or full userdata; a userdata
    // value yields its own pointer.
    if (type == LUA_TTABLE) {
        lua::getField(L, -1, "__cpp");
        int fieldType = lua_type(L, -1);
        if (fieldType == LUA_TLIGHTUSERDATA || fieldType == LUA_TUSERDATA) result = lua_touserdata(L, -1);
        lua_pop(L, 1);
    } else if (type == LUA_TLIGHTUSERDATA || type == LUA_TUSERDATA) {
        result = lua_touserdata(L, -1);
    }
    lua_pop(L, 1);
    return result;
}

bool LuaVar::toCppObject(void*& out) const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return false;
    lua::pushRef(L, ref);
    if (lua_type(L, -1) == LUA_TTABLE) {
        lua::getField(L, -1, "__cpp");
        // The table is removed so that only the field remains; the single pop below then balances
        // either path.
        lua_remove(L, -2);
    }
    // Only a light userdata counts here, unlike getCppPointer, which also accepts full userdata.
    bool ok = lua_type(L, -1) == LUA_TLIGHTUSERDATA;
    if (ok) out = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return ok;
}

// ---- reading fields

LuaVar LuaVar::getField(const utf8string& name) const {
    // Without a registry reference or an interpreter, the result is a default handle carrying this
    // state.
    if (ref < 0 || !getRawState()) {
        LuaVar empty;
        empty.state = state;
        return empty;
    }
    LuaVar value = keyOpOnValue(*this, getFieldRefThunk, name);
    // A non-nil value, or a name without '|', is returned at once. Only a nil lookup of a name
    // containing '|' tries its parts.
    if (!value.isNil() || name.findChar('|') < 0) return value;
    // "a|b": after the literal name, each part in order; empty parts are skipped.
    for (const utf8string& part : name.split("|")) {
        if (part.empty()) continue;
        value = keyOpOnValue(*this, getFieldRefThunk, part);
        if (!value.isNil()) return value;
    }
    return value;
}

LuaVar LuaVar::getIndex(int i) const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) {
        LuaVar empty;
        empty.state = state;
        return empty;
    }
    // The index goes over as a lua_Number, as getIndexRefThunk pushes it.
    IndexOp op{static_cast<lua_Number>(i), LUA_REFNIL};
    push();
    lua::runProtected(L, getIndexRefThunk, &op, 1, 0);
    return LuaVarAccess::adopt(state, op.result);
}

bool LuaVar::tryGetString(utf8string& out) const {
    // Only a real string passes. A number is refused even though toString would format it.
    if (!isString()) return false;
    out = toString();
    return true;
}

bool LuaVar::tryGetStringField(const utf8string& key, utf8string& out) const { return getField(key).tryGetString(out); }

bool LuaVar::tryGetStringAt(int i, utf8string& out) const { return getIndex(i).tryGetString(out); }

bool LuaVar::tryGetInt(const utf8string& key, int& out) const {
    LuaVar v = getField(key);
    if (!v.isNumber()) return false;
    // Truncation toward zero: 2.9 gives 2 and -2.9 gives -2. 1e10 is clamped to 2147483647, and
    // NaN fails the first test, so it becomes the minimum.
    double n = std::trunc(v.toNumber());
    // Out of range (or NaN) has no int value: clamp rather than invoke undefined behaviour.
    if (!(n >= -2147483648.0)) n = -2147483648.0;
    if (n > 2147483647.0) n = 2147483647.0;
    out = static_cast<int>(n);
    return true;
}

bool LuaVar::tryGetBool(const utf8string& key, bool& out) const {
    LuaVar v = getField(key);
    if (!v.isBoolean()) return false;
    out = v.toBool();
    return true;
}

bool LuaVar::tryGetBoolAt(int i, bool& out) const {
    LuaVar v = getIndex(i);
    if (!v.isBoolean()) return false;
    out = v.toBool();
    return true;
}

bool LuaVar::tryGetFloat(const utf8string& key, float& out) const {
    LuaVar v = getField(key);
    if (!v.isNumber()) return false;
    out = static_cast<float>(v.toNumber());
    return true;
}

bool LuaVar::tryGetFloatAt(int i, float& out) const {
    LuaVar v = getIndex(i);
    if (!v.isNumber()) return false;
    out = static_cast<float>(v.toNumber());
    return true;
}

int LuaVar::getEnumField(const utf8string& key, const char* const* names, int count) const {
    return getField(key).toEnumIndex(names, count);
}

// Needs a string value; any other type, or null names, gives -1.
int LuaVar::toEnumIndex(const char* const* names, int count) const {
    if (!names || !isString()) return -1;
    utf8string text = toString();
    // A negative count means the list ends at its first null entry. With a count, null entries are
    // skipped. Matching is exact and case-sensitive: "yes_no" against the message box styles gives
    // 2.
    for (int i = 0; count < 0 || i < count; ++i) {
        if (!names[i]) {
            if (count < 0) break;
            continue;
        }
        if (std::strlen(names[i]) == static_cast<size_t>(text.byteLength()) &&
            std::memcmp(names[i], text.c_str(), static_cast<size_t>(text.byteLength())) == 0) {
            return i;
        }
    }
    return -1;
}

// ---- writing and tables

LuaTableRef LuaVar::operator[](const LuaVar& key) {
    // Unlike the const forms below, the non-const forms turn a nil handle into a new table first.
    if (isNil()) makeTable();
    return LuaTableRef(*this, key);
}
LuaTableRef LuaVar::operator[](const utf8string& key) {
    if (isNil()) makeTable();
    return LuaTableRef(*this, makeKey(state, key));
}
LuaTableRef LuaVar::operator[](const char* key) { return (*this)[utf8string(key)]; }
LuaTableRef LuaVar::operator[](int key) {
    if (isNil()) makeTable();
    return LuaTableRef(*this, makeKey(state, key));
}
// No table is created here; a reference into nil reads nil.
LuaTableRef LuaVar::operator[](const LuaVar& key) const { return LuaTableRef(*this, key); }
LuaTableRef LuaVar::operator[](const utf8string& key) const { return LuaTableRef(*this, makeKey(state, key)); }
LuaTableRef LuaVar::operator[](const char* key) const { return (*this)[utf8string(key)]; }
LuaTableRef LuaVar::operator[](int key) const { return LuaTableRef(*this, makeKey(state, key)); }

// Replaces whatever the handle held, not only nil.
void LuaVar::makeTable() { *this = newTable(); }

void LuaVar::ensureTable() {
    if (!isTable()) makeTable();
}

// The table is made in this handle's state; the handle's own value plays no part.
LuaVar LuaVar::newTable() const {
    lua_State* L = getRawState();
    if (!L) return LuaVar(state);
    IndexOp op{0, LUA_REFNIL};
    lua::runProtected(L, newTableRefThunk, &op, 0, 0);
    return LuaVarAccess::adopt(state, op.result);
}

LuaVar LuaVar::getGlobals() const {
    if (!getRawState()) return LuaVar(state);
    return state->getGlobals();
}

LuaVar LuaVar::appendValue(const LuaVar& v) {
    if (isNil()) makeTable();
    lua_State* L = getRawState();
    // Without an interpreter the argument is returned and nothing is stored.
    if (!L) return v;
    push();
    lua::pushVar(L, v);
    // A non-table raises inside the thunk and is caught, so nothing is appended. The argument is
    // returned, not a fresh reference to the stored value.
    lua::runProtected(L, appendThunk, nullptr, 2, 0);
    return v;
}

LuaVar LuaVar::appendObject(const LuaObject* object) {
    // A null object appends nil, which leaves the table unchanged.
    LuaVar value(state);
    if (object) value = object->getLuaTable();
    return appendValue(value);
}

LuaVar LuaVar::appendTable() {
    if (isNil()) makeTable();
    // The new table's handle is returned so that the caller can fill it.
    return appendValue(newTable());
}

// Counts every pair, the hash part included. length() gives only a border.
int LuaVar::countEntries() const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return 0;
    lua::pushRef(L, ref);
    int count = 0;
    if (lua_type(L, -1) == LUA_TTABLE) {
        // Keys come from lua_next itself and are never converted: it cannot raise here.
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            ++count;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return count;
}

int LuaVar::length() const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return 0;
    switch (luaType()) {
        case LUA_TNUMBER:
            // A number counts the bytes of its toString text: 12.5 gives "12.5", so 4.
            return toString().byteLength();
        case LUA_TSTRING:
        case LUA_TTABLE:
        case LUA_TUSERDATA: {
            IndexOp op{0, 0};
            push();
            lua::runProtected(L, lengthThunk, &op, 1, 0);
            return op.result;
        }
        default:
            return 0;
    }
}

LuaVar LuaVar::getMetatable() const {
    lua_State* L = getRawState();
    LuaVar none;
    none.state = state;
    if (ref < 0 || !L) return none;
    lua::pushRef(L, ref);
    if (!lua_getmetatable(L, -1)) {
        lua_pop(L, 1);
        return none;
    }
    // The value is removed, leaving the metatable alone on top for takeTop.
    lua_remove(L, -2);
    return lua::takeTop(state);
}

void LuaVar::setMetatable(const LuaVar& metatable) {
    lua_State* L = getRawState();
    if (!L) return;
    // Only tables: lua_setmetatable on a number or string would change the metatable of every
    // value of that type.
    if (!isTable()) {
        log("LuaVar::setMetatable: a " + typeName() + " value cannot take a metatable\n");
        return;
    }
    // A metatable handle of another state is treated as nil, and pushVar pushes nil for it, so the
    // table's metatable is cleared.
    int mtType = metatable.getRawState() == L ? metatable.luaType() : LUA_TNIL;
    if (mtType != LUA_TTABLE && mtType != LUA_TNIL && mtType != LUA_TNONE) {
        log("LuaVar::setMetatable: a metatable must be a table, not a " + metatable.typeName() + "\n");
        return;
    }
    push();
    lua::pushVar(L, metatable);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
}

LuaVar LuaVar::getGettersTable() {
    if (!isTable()) {
        LuaVar none;
        none.state = state;
        return none;
    }
    // Raw access, so an __index on the table neither supplies nor hides "__getters"; a missing one
    // is created and stored.
    return keyOpOnValue(*this, rawEnsureTableFieldThunk, "__getters");
}

LuaVar LuaVar::getSettersTable() {
    if (!isTable()) {
        LuaVar none;
        none.state = state;
        return none;
    }
    return keyOpOnValue(*this, rawEnsureTableFieldThunk, "__setters");
}

void LuaVar::setNamedField(const utf8string& key, const LuaVar& value) {
    lua_State* L = getRawState();
    if (!L) return;
    KeyOp op{key.c_str(), static_cast<size_t>(key.byteLength()), LUA_REFNIL};
    push();
    lua::pushVar(L, value);
    // A raw store that bypasses __newindex. For a non-table the thunk raises, the error is caught,
    // and nothing is stored.
    lua::runProtected(L, rawSetFieldThunk, &op, 2, 0);
}

// ---- copies

LuaVar LuaVar::copy(int depth, bool option) const {
    // Depth 0 or a non-table returns this handle's value itself, so a table is shared, not copied.
    if (depth == 0 || !isTable()) return *this;
    LuaVar result = newTable();
    LuaVar copyInto = getGlobals().getField("table").getField("copy_into");
    if (!copyInto.isCallable()) {
        log("LuaVar::copy: the script function table.copy_into is missing\n");
        // Without table.copy_into the empty new table is returned.
        return result;
    }
    copyInto.call(result, *this, depth, option, false);
    return result;
}

void LuaVar::assignCopy(const LuaVar& src, int depth, bool option, bool option2) {
    // As in copy, depth 0 or a non-table makes this handle hold src itself.
    if (depth == 0 || !src.isTable()) {
        *this = src;
        return;
    }
    LuaVar result = src.newTable();
    LuaVar copyInto = src.getGlobals().getField("table").getField("copy_into");
    if (!copyInto.isCallable()) {
        log("LuaVar::assignCopy: the script function table.copy_into is missing\n");
    } else {
        copyInto.call(result, src, depth, option, option2);
    }
    *this = result;
}

// ---- code in descriptions

// Runs description text as code: data-package descriptions only, never saved or received data.
void LuaVar::compileCallbackField(const utf8string& key) {
    if (!isTable()) return;
    // A raw read, so an __index on the table is not consulted.
    LuaVar value = keyOpOnValue(*this, rawGetFieldRefThunk, key);
    // "return " is prepended, so text such as "function(self) return 1 end" evaluates to the
    // function itself.
    if (value.isString()) value = state->runString("return " + value.toString(), false);
    // Only a callable result replaces the field. A string that does not compile, or yields no
    // function, stays as it was.
    if (value.isCallable()) setNamedField(key, value);
}

// Runs description text as code: data-package descriptions only, never saved or received data.
LuaVar LuaVar::runWithSelf(const utf8string& code) const {
    if (!getRawState()) return LuaVar(state);
    LuaTableRef self = state->globalRef("_this");
    // The value reaches the code through the global "_this". The wrapper copies it into a local,
    // clears the global, and calls the code with it as self.
    self = *this;
    utf8string wrapper = "local _wrapper_func = function(self)\t" + code +
                         "\t\t\t\t\t\t\tend\t\t\t\t\t\t\t\t\tlocal _this = _G._this;\t\t\t\t_G._this = nil;\t\t\t\t\t\treturn "
                         "_wrapper_func(_this)\t\t\t";
    // The result is the first value the wrapped code returns, or nil when it does not compile or
    // fails.
    LuaVar result = state->runString(wrapper, false);
    // Code that does not compile never reaches the wrapper's own reset: do not keep the value
    // alive through the global.
    self.erase();
    return result;
}

LuaVar LuaVar::serialize(const utf8string& name, const utf8string& path, bool scramble, int number) const {
    if (!getRawState()) return LuaVar(state);
    return state->serializeTable(*this, name, path, scramble, number);
}

// ---- calls

LuaVar LuaVar::callWithArgs(std::initializer_list<LuaVar> args) const {
    LuaCallArgs c(*this);
    for (const LuaVar& a : args) c.add(a);
    return c.run();
}

LuaVar LuaVar::callWithValue(const LuaVar& value) const {
    LuaCallArgs c(*this);
    c.add(value);
    // Passes true to run, the firstOnly flag.
    return c.run(true);
}

bool LuaVar::fieldIsFalse(const LuaTableRef& field) {
    // nil and false both count as false here; 0 and "" do not.
    return !field.get().toBool();
}

LuaCallArgs::LuaCallArgs(const LuaVar& function) : state(function.getState()) {
    lua_State* L = function.getRawState();
    if (!L) return;
    // The top before the function is pushed is kept, so that an unrun call can be removed by
    // resetting the stack to it.
    base = lua_gettop(L);
    function.push();
    pending = true;
}

LuaCallArgs::LuaCallArgs(const LuaTableRef& field) : state(field.getTable().getState()) {
    lua_State* L = field.getTable().getRawState();
    if (!L) return;
    base = lua_gettop(L);
    field.push();
    pending = true;
}

LuaCallArgs::~LuaCallArgs() {
    lua_State* L = LuaState::getRawState(state);
    // A staged call that was never run drops its function and arguments. After run, pending is
    // false and the stack is left alone.
    if (pending && L) lua_settop(L, base);
}

void LuaCallArgs::add(const LuaVar& value) {
    lua_State* L = LuaState::getRawState(state);
    // An argument that cannot be pushed is left out and not counted, so the call receives fewer
    // arguments.
    if (!pending || !L || !lua_checkstack(L, 1)) return;
    lua::pushVar(L, value);
    ++count;
}

void LuaCallArgs::add(const LuaTableRef& field) {
    lua_State* L = LuaState::getRawState(state);
    if (!pending || !L || !lua_checkstack(L, 1)) return;
    // A field of another state goes as nil, since its references mean nothing in L.
    if (field.getTable().getRawState() == L) {
        field.push();
    } else {
        lua_pushnil(L);
    }
    ++count;
}

void LuaCallArgs::add(const utf8string& text) {
    lua_State* L = LuaState::getRawState(state);
    if (!pending || !L || !lua_checkstack(L, 1)) return;
    lua::pushString(L, text);
    ++count;
}

void LuaCallArgs::add(const char* text) {
    lua_State* L = LuaState::getRawState(state);
    if (!pending || !L || !lua_checkstack(L, 1)) return;
    // A null text goes as an empty string.
    lua::pushString(L, text, text ? std::strlen(text) : 0);
    ++count;
}

void LuaCallArgs::addBool(bool value) {
    lua_State* L = LuaState::getRawState(state);
    if (!pending || !L || !lua_checkstack(L, 1)) return;
    lua_pushboolean(L, value);
    ++count;
}

void LuaCallArgs::addNumber(double value) {
    lua_State* L = LuaState::getRawState(state);
    if (!pending || !L || !lua_checkstack(L, 1)) return;
    lua_pushnumber(L, value);
    ++count;
}

void LuaCallArgs::addObject(const LuaObject* object) {
    lua_State* L = LuaState::getRawState(state);
    if (!pending || !L || !lua_checkstack(L, 1)) return;
    if (object) {
        lua::pushVar(L, object->getLuaTable());
    } else {
        lua_pushnil(L);
    }
    ++count;
}

void LuaCallArgs::addNil() {
    lua_State* L = LuaState::getRawState(state);
    if (!pending || !L || !lua_checkstack(L, 1)) return;
    lua_pushnil(L);
    ++count;
}

LuaVar LuaCallArgs::run(bool firstOnly) {
    if (!pending || !LuaState::getRawState(state)) return LuaVar();
    // Cleared before the call, so the destructor does not reset the stack again. protectedCall
    // receives base and the argument count.
    pending = false;
    return lua::protectedCall(state, count, base, firstOnly);
}

// ---- debugging and comparison

utf8string LuaVar::toDebugString(const utf8string& indent) const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return "<nil>";
    lua::pushRef(L, ref);
    utf8string text = lua::debugStringAt(L, -1, indent);
    lua_pop(L, 1);
    return text;
}

bool LuaVar::equalsText(const utf8string& text) const {
    // A nil handle equals only the empty text.
    if (isNil()) return text.byteLength() == 0;
    return equalsString(text);
}

// Only the boolean true; 1 and "true" do not count.
bool LuaVar::isTrue() const { return isBoolean() && toBool(); }

bool LuaVar::equalsString(const utf8string& text) const {
    lua_State* L = getRawState();
    if (ref < 0 || !L) return false;
    lua::pushRef(L, ref);
    bool equal = false;
    // Only a real string: lua_tolstring would turn a number into one in place.
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        equal = length == static_cast<size_t>(text.byteLength()) && std::memcmp(bytes, text.c_str(), length) == 0;
    }
    lua_pop(L, 1);
    return equal;
}

LuaVar LuaVar::rawGetByKey(const LuaVar& key) const {
    lua_State* L = getRawState();
    if (!L) return LuaVar(state);
    IndexOp op{0, LUA_REFNIL};
    push();
    lua::pushVar(L, key);
    lua::runProtected(L, rawGetByKeyThunk, &op, 2, 0);
    return LuaVarAccess::adopt(state, op.result);
}

bool LuaVar::operator==(const LuaVar& other) const {
    // Two nil or stateless handles are equal even across states; a nil handle never equals a
    // non-nil one.
    bool nilHere = ref < 0 || !getRawState();
    bool nilThere = other.ref < 0 || !other.getRawState();
    if (nilHere || nilThere) return nilHere && nilThere;
    // Values of different interpreters are never equal.
    if (getRawState() != other.getRawState()) return false;
    lua_State* L = getRawState();
    lua::pushRef(L, ref);
    lua::pushRef(L, other.ref);
    // Raw equality: __eq is not consulted, tables and functions compare by identity, and numbers
    // and strings by value.
    bool equal = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return equal;
}

}  // namespace QV
