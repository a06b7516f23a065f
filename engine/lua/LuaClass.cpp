// The native half of Lua class registration: two calls into the engine scripts.
#include "engine/lua/LuaClass.h"

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"

namespace QV {

bool isLuaClassDefined(LuaState* state, const utf8string& name) {
    if (!state || !state->isOpen()) return false;
    return state->getClass(name).toBool();
}

LuaVar createCppClass(LuaState* state, const utf8string& name, const utf8string& baseName) {
    if (!state || !state->isOpen()) return LuaVar();
    state->globalRef("createCppClass").call(name);
    LuaTableRef setupMetatable = state->globalRef("setupMetatable");
    return baseName.empty() ? setupMetatable.call(name) : setupMetatable.call(name, baseName);
}

}  // namespace QV
