// SceneTransitionFadeBlack's Lua face: the class alone; its timing keys are read natively.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/ui/SceneTransitionFadeBlack.h"

namespace QV {

void SceneTransitionFadeBlack::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "SceneTransition")) SceneTransition::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "SceneTransitionFadeBlack", "SceneTransition");
    if (!cls.isTable()) {
        log("SceneTransitionFadeBlack: the engine scripts did not create the Lua class "
            "\"SceneTransitionFadeBlack\"\n");
        return;
    }
    bindSetupKeys(cls, {"time", "showDelay", "showTime"});
}

}  // namespace QV
