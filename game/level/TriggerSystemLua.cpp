// TriggerSystem's Lua face: the class "TriggerSystem" over "SpriteExt". It binds nothing of its
// own: scripts reach the system through the level's "triggerSystem" and use SpriteExt's members.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/TriggerSystem.h"

void TriggerSystem::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, SpriteExt::kClassName)) SpriteExt::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, SpriteExt::kClassName);
    if (!cls.isTable()) {
        QV::log("TriggerSystem: the engine scripts did not create the Lua class \"TriggerSystem\"\n");
        return;
    }
    // Set-up stores the list itself: the generic copy would duplicate every entry.
    QV::bindSetupKeys(cls, {"triggers"});
}
