// ModifierAlpha's Lua face: the class "ModifierAlpha" with "startAlpha" and "endAlpha".
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/modifiers/ModifierAlpha.h"

namespace QV {

void ModifierAlpha::registerLuaClass(LuaState* state) {
    // The base class is registered first, so "ModifierFraction" exists when it is named as the
    // base.
    if (!isLuaClassDefined(state, "ModifierFraction")) ModifierFraction::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "ModifierAlpha", "ModifierFraction");
    // If the class table is missing, the function returns after logging, and no accessors are
    // bound.
    if (!cls.isTable()) {
        log("ModifierAlpha: the engine scripts did not create the Lua class \"ModifierAlpha\"\n");
        return;
    }
    // Each accessor is bound under a method name and also under the Lua field name "startAlpha" or
    // "endAlpha".
    bindGetter(cls, "getStartAlpha", "startAlpha", boundMethod(state, &ModifierAlpha::getStartAlpha));
    bindGetter(cls, "getEndAlpha", "endAlpha", boundMethod(state, &ModifierAlpha::getEndAlpha));
    bindSetter(cls, "setStartAlpha", "startAlpha", boundMethod(state, &ModifierAlpha::setStartAlpha));
    bindSetter(cls, "setEndAlpha", "endAlpha", boundMethod(state, &ModifierAlpha::setEndAlpha));
}

}  // namespace QV
