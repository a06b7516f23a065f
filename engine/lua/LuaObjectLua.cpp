// The Lua class "LuaObject", base of every scriptable class.
#include <boost/function.hpp>

#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"

namespace QV {

void LuaObject::registerLuaClass(LuaState* state) {
    LuaVar luaClass = createCppClass(state, "LuaObject", "");
    if (!luaClass.isTable()) {
        log("LuaObject: the engine scripts did not create the Lua class \"LuaObject\"\n");
        return;
    }
    // obj:setup(desc) runs the object's most derived setup.
    LuaTableRef field = luaClass["setup"];
    LuaWrapper2<LuaObject*, const LuaVar&>::push(
        state, [](LuaObject* object, const LuaVar& desc) { object->setup(desc); });
    field.assignFromStack();
}

}  // namespace QV
