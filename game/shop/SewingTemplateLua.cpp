// SewingTemplate's Lua face: the class "SewingTemplate" over "Object"; nothing of its own yet.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/SewingTemplate.h"

void SewingTemplate::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Object::kClassName);
    if (!cls.isTable()) {
        QV::log("SewingTemplate: the engine scripts did not create the Lua class \"SewingTemplate\"\n");
    }
}
