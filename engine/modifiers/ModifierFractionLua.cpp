// ModifierFraction's Lua face: the class "ModifierFraction" with "fraction" and "calcFraction".
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/modifiers/ModifierFraction.h"

namespace QV {

void ModifierFraction::registerLuaClass(LuaState* state) {
    // The base class is registered first when missing, so that "Modifier" exists to be named as
    // the base on the next line.
    if (!isLuaClassDefined(state, "Modifier")) Modifier::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "ModifierFraction", "Modifier");
    // Without a class table there is nothing to bind to: the failure is logged and neither binding
    // is made.
    if (!cls.isTable()) {
        log("ModifierFraction: the engine scripts did not create the Lua class \"ModifierFraction\"\n");
        return;
    }
    bindGetter(cls, "getFraction", "fraction", boundMethod(state, &ModifierFraction::getFraction));
    // Assigning "calcFraction" from Lua goes through setCalcFraction, so any non-nil value also
    // re-arms the lookup in computeFraction.
    bindSetter(cls, "setCalcFraction", "calcFraction", boundMethod(state, &ModifierFraction::setCalcFraction));
}

}  // namespace QV
