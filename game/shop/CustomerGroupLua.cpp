// CustomerGroup's Lua face: the class "CustomerGroup" over "GameNode"; nothing of its own yet.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/CustomerGroup.h"

void CustomerGroup::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "GameNode")) QV::GameNode::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "GameNode");
    if (!cls.isTable()) QV::log("CustomerGroup: the engine scripts did not create the Lua class \"CustomerGroup\"\n");
}
