// The Lua class "ModifierDelay": its description keys are read by setup; no methods of its own.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/modifiers/ModifierDelay.h"

namespace QV {

void ModifierDelay::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Modifier")) Modifier::registerLuaClass(state);
    if (!createCppClass(state, "ModifierDelay", "Modifier").isTable()) {
        log("ModifierDelay: the engine scripts did not create the Lua class \"ModifierDelay\"\n");
    }
}

}  // namespace QV
