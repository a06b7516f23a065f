// LabelLetters' Lua face: the class "LabelLetters" over "Label". It adds no methods.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/LabelLetters.h"

namespace QV {

void LabelLetters::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Label")) Label::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "LabelLetters", "Label");
    if (!cls.isTable()) log("LabelLetters: the engine scripts did not create the Lua class \"LabelLetters\"\n");
}

}  // namespace QV
