// The renderer's Lua face: the class "Renderer" with the three settings a component
// description gives before init. They are property setters, so that a description's keys reach
// them through setup.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/render/Renderer.h"

namespace QV {

void Renderer::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "LuaObject")) LuaObject::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "Renderer", "LuaObject");
    if (!cls.isTable()) {
        log("Renderer: the engine scripts did not create the Lua class \"Renderer\"\n");
        return;
    }
    LuaVar setters = cls.getSettersTable();
    LuaTableRef alwaysPadSetter = setters["alwaysPad"];
    pushLuaMethod(state, &Renderer::setAlwaysPad);
    alwaysPadSetter.assignFromStack();
    LuaTableRef verticesSetter = setters["vertices"];
    pushLuaMethod(state, &Renderer::setVertexCapacity);
    verticesSetter.assignFromStack();
    LuaTableRef zBufferSetter = setters["zBuffer"];
    pushLuaMethod(state, &Renderer::setZBuffer);
    zBufferSetter.assignFromStack();
}

}  // namespace QV
