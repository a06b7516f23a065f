// The Lua class "ModifierFrame": a modifier class whose descriptions set the loop count, the
// frame time and the direction; it adds no methods of its own.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/modifiers/ModifierFrame.h"

namespace QV {

void ModifierFrame::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Modifier")) Modifier::registerLuaClass(state);
    if (!createCppClass(state, "ModifierFrame", "Modifier").isTable()) {
        log("ModifierFrame: the engine scripts did not create the Lua class \"ModifierFrame\"\n");
    }
}

}  // namespace QV
