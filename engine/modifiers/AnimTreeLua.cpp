// The Lua classes "ModifierRoot" and "AnimTree", and the animation functions of the table "QV".
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObjectCast.h"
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

// A modifier object as its owner; empty for anything else (or a modifier nobody owns).
ModifierPtr modifierOf(const LuaVar& value) {
    Modifier* object = nullptr;
    if (!value.toObject(object) || !object) return ModifierPtr();
    return boost::dynamic_pointer_cast<Modifier>(object->sharedFromThis());
}

// A modifier object is removed itself; a string removes the first animation of that name.
void luaCancelAnimation(LuaVar target) {
    if (target.isString()) {
        cancelAnimation(target.toString());
    } else {
        cancelModifier(modifierOf(target));
    }
}

// A modifier object, or the first animation of that name, is completed in the application's tree.
void luaCompleteAnimation(LuaVar target) {
    if (target.isString()) {
        completeAnimation(target.toString());
        return;
    }
    AnimTree* tree = getApplicationAnimTree();
    ModifierPtr m = modifierOf(target);
    if (tree && m) tree->complete(m);
}

void luaCompleteAnimations() {
    if (AnimTree* tree = getApplicationAnimTree()) tree->completeAll();
}

LuaVar luaGetAnimation(utf8string name) {
    ModifierPtr found = findAnimation(name);
    return found ? found->getLuaTable() : LuaVar();
}

// Stores the function left on top of the stack as table[key].
template <typename R, typename... A>
void storeFunction(LuaTableRef field, LuaState* state, R (*function)(A...)) {
    pushLuaFunction(state, function);
    field.assignFromStack();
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
    LuaTableRef engineTable = state->globalRef("QV");
    engineTable.ensureTable();
    storeFunction(engineTable["pauseAnimation"], state, &pauseAnimation);
    storeFunction(engineTable["cancelAnimation"], state, &luaCancelAnimation);
    storeFunction(engineTable["completeAnimation"], state, &luaCompleteAnimation);
    storeFunction(engineTable["completeAnimations"], state, &luaCompleteAnimations);
    LuaTableRef anim = engineTable["anim"];
    anim.ensureTable();
    storeFunction(anim["get"], state, &luaGetAnimation);
}

}  // namespace QV
