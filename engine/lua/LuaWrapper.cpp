// The Lua side of bound functions: the userdata that holds a wrapper, its "__gc", the closure
// scripts call, and the argument and result steps that touch the Lua stack.
//
// Lua here is compiled as C, so its errors are longjmps. Every function in this file that can
// raise one (allocation, lua_error) has a frame of trivially destructible values only; the C++
// body of a bound function runs in frames of its own that have returned before anything here
// raises. C++ exceptions stop in callGuarded and never reach a Lua frame.
#include "engine/lua/LuaWrapper.h"

#include <exception>
#include <memory>

#include "engine/core/Platform.h"
#include "engine/lua/LuaInternal.h"
#include "engine/lua/LuaState.h"

namespace QV {
namespace {

// The userdata starts with this cell; the wrapper follows it, aligned. The magic value lets
// the call and "__gc" functions refuse a userdata that is not one of ours (a script can swap
// upvalues and call metamethods by hand through the debug library).
constexpr std::uint64_t kCellMagic = 0x5156'4C75'6157'7261ULL;

struct WrapperCell {
    std::uint64_t magic;
    LuaWrapperBase* wrapper;  // null before construction and once destroyed
};

WrapperCell* cellAt(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    if (lua_objlen(L, index) < sizeof(WrapperCell)) return nullptr;
    auto* cell = static_cast<WrapperCell*>(lua_touserdata(L, index));
    return cell->magic == kCellMagic ? cell : nullptr;
}

// What pushWrapper hands to buildClosure, which runs protected.
struct PushJob {
    LuaState* state;
    std::size_t size;
    std::size_t align;
    LuaWrapperBase::Construct construct;
    const void* function;
    int ref;  // the closure in the registry, or LUA_NOREF
};

// Onto L, which may be a coroutine of the state (the registry is shared). A handle of another
// interpreter names a slot of the wrong registry and pushes nil.
void pushValue(lua_State* L, const LuaVar& value, const LuaState* state) {
    if (value.getState() == state) {
        lua::pushRef(L, value.getRef());
    } else {
        lua_pushnil(L);
    }
}

}  // namespace

void LuaWrapperBase::pushNil(LuaState* state) {
    if (lua_State* L = LuaState::getRawState(state)) lua_pushnil(L);
}

void LuaWrapperBase::pushWrapper(LuaState* state, std::size_t size, std::size_t align, Construct construct,
                                 const void* function) {
    lua_State* L = LuaState::getRawState(state);
    if (!L) return;  // no interpreter: there is no stack to leave a value on
    PushJob job{state, size, align, construct, function, LUA_NOREF};
    lua::runProtected(L, &LuaWrapperBase::buildClosure, &job, 0, 0);
    if (job.ref >= 0) {
        lua::pushRef(L, job.ref);
        lua::unref(L, job.ref);
    } else {
        log("LuaWrapper: cannot create a bound function (out of memory)\n");
        lua_pushnil(L);
    }
}

int LuaWrapperBase::buildClosure(lua_State* L, void* data) {
    auto* job = static_cast<PushJob*>(data);
    void* block = lua_newuserdata(L, sizeof(WrapperCell) + job->size + job->align);
    auto* cell = new (block) WrapperCell{kCellMagic, nullptr};
    // The metatable goes on before the wrapper exists, so that once it does, a collection of
    // the userdata always destroys it, whatever fails after this point.
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &LuaWrapperBase::collectFunction);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    void* memory = cell + 1;
    std::size_t space = job->size + job->align;
    if (!std::align(job->align, job->size, memory, space)) return 0;
    cell->wrapper = job->construct(memory, job->state, job->function);
    if (!cell->wrapper) return 0;
    // The key the direct path reads "__cpp" with, kept here so that the read allocates nothing.
    lua_pushliteral(L, "__cpp");
    lua_pushcclosure(L, &LuaWrapperBase::callFunction, 2);
    job->ref = lua::rawRef(L);
    return 0;
}

int LuaWrapperBase::collectFunction(lua_State* L) {
    WrapperCell* cell = cellAt(L, 1);
    if (!cell || !cell->wrapper) return 0;
    LuaWrapperBase* wrapper = cell->wrapper;
    cell->wrapper = nullptr;  // a second "__gc" on the same userdata finds nothing to destroy
    wrapper->~LuaWrapperBase();
    return 0;
}

int LuaWrapperBase::callFunction(lua_State* L) {
    WrapperCell* cell = cellAt(L, lua_upvalueindex(1));
    LuaWrapperBase* wrapper = cell ? cell->wrapper : nullptr;
    if (!wrapper || !wrapper->hasFunction()) return 0;
    const int results = callGuarded(wrapper, L);
    if (results >= 0) return results;
    // The body's frames are gone and its exception destroyed: raising here skips no destructor.
    wrapper->pushError(L);
    return lua_error(L);
}

int LuaWrapperBase::callGuarded(LuaWrapperBase* wrapper, lua_State* L) noexcept {
    try {
        return wrapper->call(L);
    } catch (const std::exception& e) {
        wrapper->keepError(e.what());
    } catch (...) {
        wrapper->keepError("unknown native exception in a bound function");
    }
    return -1;
}

void LuaWrapperBase::keepError(const char* message) noexcept {
    errorFallback = nullptr;
    try {
        errorText = message ? message : "";
    } catch (...) {
        errorFallback = "out of memory while reporting an error of a bound function";
    }
}

void LuaWrapperBase::pushError(lua_State* L) {
    if (errorFallback) {
        lua_pushstring(L, errorFallback);
    } else {
        lua_pushlstring(L, errorText.data(), errorText.size());
    }
}

void LuaWrapperBase::arrangeArguments(lua_State* thread, int count) {
    lua_State* main = LuaState::getRawState(state);
    lua_State* L = thread ? thread : main;
    if (!L) return;
    if (!main) main = L;
    const int top = lua_gettop(L);
    if (count == 2 && top > 2 && lua_istable(L, 1)) {
        // Rule 2: obj:m(a, b, c) hands the method the array {a, b, c}.
        lua_createtable(L, top - 1, 0);
        for (int i = 2; i <= top; ++i) {
            lua_pushvalue(L, i);
            lua_rawseti(L, -2, i - 1);
        }
        lua_replace(L, 2);
        lua_settop(L, 2);
    } else if (count >= 3 && top < count) {
        lua_settop(L, 0);  // rule N: too few arguments, none is taken
        lua_settop(L, count);
    } else {
        lua_settop(L, count);
    }
    // Handles live in the main thread's registry view; a call from a coroutine moves its
    // arguments over so that they are taken from there like any other.
    if (main != L && count > 0) {
        if (!lua_checkstack(main, count)) luaL_error(L, "bound function: no stack space for the arguments");
        lua_xmove(L, main, count);
    }
}

bool LuaWrapperBase::readDirectArguments(lua_State* L, int count, bool objectFirst, void*& object,
                                         LuaRawArgument* args) {
    // Only inside the closure (a thread is given) is upvalue 2 the key; any other number of
    // arguments goes through the argument rule.
    if (!L || lua_gettop(L) != count) return false;
    int first = 1;
    if (objectFirst) {
        if (lua_type(L, 1) != LUA_TTABLE || lua_type(L, lua_upvalueindex(2)) != LUA_TSTRING) return false;
        lua_pushvalue(L, lua_upvalueindex(2));
        lua_rawget(L, 1);
        // Anything but an address ("<deleted>", or nothing of its own so that the class's
        // lookup would answer) is the general path's to judge.
        const bool isAddress = lua_type(L, -1) == LUA_TLIGHTUSERDATA;
        object = lua_touserdata(L, -1);
        lua_pop(L, 1);
        if (!isAddress) return false;
        first = 2;
    }
    for (int i = first; i <= count; ++i) args[i - 1] = {lua::numberAt(L, i), lua_toboolean(L, i) != 0};
    return true;
}

int LuaWrapperBase::pushPending(lua_State* thread) {
    lua_State* L = thread ? thread : LuaState::getRawState(state);
    if (!L) return 0;
    switch (pending.kind) {
        case LuaPendingResult::Kind::none:
            return 0;
        case LuaPendingResult::Kind::nil:
            lua_pushnil(L);
            break;
        case LuaPendingResult::Kind::boolean:
            lua_pushboolean(L, pending.boolean ? 1 : 0);
            break;
        case LuaPendingResult::Kind::number:
            lua_pushnumber(L, pending.number);
            break;
        case LuaPendingResult::Kind::text:
            lua_pushlstring(L, pending.text.c_str(), static_cast<size_t>(pending.text.byteLength()));
            break;
        case LuaPendingResult::Kind::value:
            pushValue(L, pending.value, state);
            break;
        case LuaPendingResult::Kind::object:
            pushValue(L, pending.object->getLuaTable(), state);
            break;
    }
    clearPending();
    return 1;
}

void LuaWrapperBase::clearPending() {
    pending.kind = LuaPendingResult::Kind::none;
    pending.object = nullptr;
    if (pending.value.getRef() >= 0) pending.value.setNil();
}

}  // namespace QV
