/*
 * Keeps the left and target scenes as weak references for one switch, reads an optional boolean
 * "unload", and on proceed hands the target back to the scene manager.
 */
#include "engine/ui/SceneTransition.h"

#include "engine/lua/LuaVar.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/ui/SceneManager.h"

namespace QV {

SceneTransition::SceneTransition(SceneManager* manager) : Scene(manager) {
    setLuaClass("SceneTransition");
    setName("TransitionScene");
    getAnimationRoot()->setName("TransitionScene");
}

void SceneTransition::onShown() {
    if (SmartPtr<Scene> left = from.lock()) left->setSelfInputActive(false);
}

void SceneTransition::setup(const LuaVar& desc) {
    Scene::setup(desc);
    LuaVar value = desc.getField("unload");
    if (value.isBoolean()) unload = value.toBool();
}

void SceneTransition::setScenes(Scene* fromScene, Scene* toScene) {
    from = fromScene;
    to = toScene;
}

void SceneTransition::proceed() {
    // A target that is already gone locks to null, and that null is still passed on to gotoScene.
    if (SceneManager* manager = getSceneManager()) manager->gotoScene(to.lock());
}

}  // namespace QV
