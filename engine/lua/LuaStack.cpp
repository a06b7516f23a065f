// LuaStackGuard: puts the Lua stack back to the height it had when the guard was made.
#include "engine/lua/LuaStack.h"

#include "engine/lua/LuaInternal.h"

namespace QV {

LuaStackGuard::LuaStackGuard(LuaState* s, int, bool r) : state(s), restore(r) {
    lua_State* L = LuaState::getRawState(state);
    if (L) savedTop = lua_gettop(L);
}

LuaStackGuard::~LuaStackGuard() {
    lua_State* L = LuaState::getRawState(state);  // null once the state was closed meanwhile
    if (!restore || !L) return;
    int top = lua_gettop(L);
    // Growing pushes nils; the stack needs room for them first.
    if (top < savedTop && !lua_checkstack(L, savedTop - top)) return;
    lua_settop(L, savedTop);
}

}  // namespace QV
