// The Lua classes "ModifierRoot" and "AnimTree", and the animation functions of the table "QV".
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/modifiers/AnimTree.h"

namespace QV {
namespace {

// Holds or releases the root or group of that name; pausing "Animation Tree" stops the whole
// tree. Nothing when no such animation runs.
void pauseAnimation(utf8string name, bool paused) {
    if (ModifierPtr found = findAnimation(name)) found->setPaused(paused);
}

}  // namespace

void ModifierRoot::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Modifier")) Modifier::registerLuaClass(state);
    if (!createCppClass(state, "ModifierRoot", "Modifier").isTable()) {
        log("ModifierRoot: the engine scripts did not create the Lua class \"ModifierRoot\"\n");
    }
}

void AnimTree::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "ModifierRoot")) ModifierRoot::registerLuaClass(state);
    if (!createCppClass(state, "AnimTree", "ModifierRoot").isTable()) {
        log("AnimTree: the engine scripts did not create the Lua class \"AnimTree\"\n");
        return;
    }
    LuaTableRef pause = state->getEngineTable()["pauseAnimation"];
    pushLuaFunction(state, &pauseAnimation);
    pause.assignFromStack();
}

}  // namespace QV
