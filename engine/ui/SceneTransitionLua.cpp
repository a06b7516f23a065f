// SceneTransition's Lua face: the class alone; its description key "unload" is read natively.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/ui/SceneTransition.h"

namespace QV {

void SceneTransition::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Scene")) Scene::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "SceneTransition", "Scene");
    if (!cls.isTable()) {
        log("SceneTransition: the engine scripts did not create the Lua class \"SceneTransition\"\n");
        return;
    }
    bindSetupKeys(cls, {"unload"});
}

}  // namespace QV
