// The Lua class "ModifierGroup": its contents from scripts.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/modifiers/ModifierGroup.h"

namespace QV {

void ModifierGroup::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Modifier")) Modifier::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "ModifierGroup", "Modifier");
    if (!cls.isTable()) {
        log("ModifierGroup: the engine scripts did not create the Lua class \"ModifierGroup\"\n");
        return;
    }
    cls["isGroup"] = LuaVar::fromBool(state, true);
    cls["removeContents"] = boundMethod(state, &ModifierGroup::removeContents);
    // nil outside 0 .. count - 1; the member is held by the group while the call returns.
    cls["getContent"] = boundFunction(
        state, +[](ModifierGroup* self, int index) -> Modifier* { return self->getContent(index).get(); });
}

}  // namespace QV
