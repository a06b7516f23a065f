// Scene's Lua face: the class "Scene" with its dialog methods, and QV.anim.animation. No
// behaviour lives here and nothing raises a Lua error: arguments of the wrong kind do nothing.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneManager.h"

namespace QV {
namespace {

Scene* asScene(const LuaVar& value) { return castLuaObject<Scene>(value.getCppPointer()); }

// A name finds a listed dialog (nothing is made); an object counts when it is a live dialog.
Dialog* resolveDialog(Scene* scene, const LuaVar& value) {
    if (value.isString()) return scene->findDialog(value.toString()).get();
    return castLuaObject<Dialog>(value.getCppPointer());
}

// A name: a new dialog from "dialogs". A table: a node built from it, listed when it is a dialog
// (released otherwise). Anything else: nil.
Dialog* luaCreateDialog(Scene* self, const LuaVar& value) {
    if (value.isString()) return self->createDialogByName(value.toString());
    if (!value.isTable()) return nullptr;
    SceneManager* manager = self->getSceneManager();
    ObjectFactory* registry = manager && manager->getObjectFactory() ? manager->getObjectFactory() : getNodeFactory();
    if (!registry) return nullptr;
    SmartPtr<Dialog> dialog = dynamicPointerCast<Dialog>(registry->createFromDescription(value));
    if (!dialog) return nullptr;
    self->addDialog(dialog);
    return dialog.get();
}

void luaOpenDialog(Scene* self, const LuaVar& value) {
    if (Dialog* dialog = resolveDialog(self, value)) self->openDialog(SmartPtr<Dialog>(dialog));
}

void luaCloseDialog(Scene* self, const LuaVar& value) {
    if (Dialog* dialog = resolveDialog(self, value)) self->closeDialog(dialog);
}

void luaRemoveDialog(Scene* self, const LuaVar& value) {
    if (Dialog* dialog = resolveDialog(self, value)) self->removeDialog(dialog);
}

// nil or false: an unnamed group in the current scene. Otherwise a scene object, or a table
// {scene, name}, or a name; a missing scene is the current one. Nil when there is no scene.
Modifier* luaAnimation(const LuaVar& value) {
    Scene* scene = nullptr;
    utf8string name;
    if (value.toBool()) {
        scene = asScene(value);
        if (!scene && value.isTable()) scene = asScene(value.getIndex(1));
        if (value.isString()) {
            name = value.toString();
        } else if (value.isTable() && !asScene(value)) {
            value.tryGetStringAt(2, name);
        }
    }
    if (!scene) {
        SceneManager* manager = getApplicationSceneManager();
        scene = manager ? manager->getCurrentScene() : nullptr;
    }
    // The scene's root holds the group until Lua has its table.
    return addSceneAnimation(scene, name).get();
}

}  // namespace

void Scene::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Dialog")) Dialog::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "Scene", "Dialog");
    if (!cls.isTable()) {
        log("Scene: the engine scripts did not create the Lua class \"Scene\"\n");
        return;
    }
    cls["createDialog"] = boundFunction(state, &luaCreateDialog);
    cls["openDialog"] = boundFunction(state, &luaOpenDialog);
    cls["closeDialog"] = boundFunction(state, &luaCloseDialog);
    cls["removeDialog"] = boundFunction(state, &luaRemoveDialog);
    bindSetupKeys(cls, {"onActivate", "onDeactivate"});

    LuaTableRef engineTable = state->globalRef("QV");
    engineTable.ensureTable();
    LuaTableRef anim = engineTable["anim"];
    anim.ensureTable();
    pushLuaFunction(state, &luaAnimation);
    anim["animation"].assignFromStack();
}

}  // namespace QV
