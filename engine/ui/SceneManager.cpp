/*
 * Implements the scene manager, which switches scenes through the shared fields previous, current,
 * pending and transition. Each update first drops obsolete scenes that are not active. It then
 * hands at most one request to switchScene, which picks the next scene, publishes it to Lua and
 * runs the enter and leave callbacks. finishSwitch then resets and deactivates the scene left
 * behind. Registration puts each scene under the scenes node and its animation root under the
 * manager's root, and a file-level accessor exposes the application's manager.
 */
#include "engine/ui/SceneManager.h"

#include "engine/core/Message.h"
#include "engine/input/InputHandler.h"
#include "engine/lua/DataManager.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/AnimationSteps.h"
#include "engine/scene/GameNode.h"
#include "engine/window/InputMessages.h"

namespace QV {
namespace {

// Null until an accessor is installed; getApplicationSceneManager returns null while it is.
SceneManagerAccessor gSceneManagerAccessor = nullptr;

// Where "beginAnimation" opens its group: the current scene's root.
ModifierPtr currentSceneAnimationRoot() {
    SceneManager* manager = getApplicationSceneManager();
    // During a transition getCurrentScene gives its target, so groups opened by "beginAnimation"
    // land in the target's root.
    Scene* scene = manager ? manager->getCurrentScene() : nullptr;
    return scene ? ModifierPtr(scene->getAnimationRoot()) : ModifierPtr();
}

}  // namespace

SceneManager::SceneManager(GameNode* parent, AnimTree* animTree, LuaState* state, DataManager* dataManager,
                           ObjectFactory* factory)
    : iTask("SceneManager"),
      luaState(state),
      dataManager(dataManager),
      factory(factory),
      scenesNode(new GameNode()),
      animationRoot(new ModifierRoot("Scene Manager")),
      liveSelf(std::make_shared<SceneManager*>(this)) {
    // Scenes' and transitions' roots are later added under this root, so they only tick when an
    // animation tree was given.
    if (animTree) animTree->add(animationRoot);
    if (parent) GameNode::appendChild(parent, scenesNode.get());
    // Without an open Lua state neither the "scenesNode" global nor the "QV" functions exist.
    if (luaState && luaState->isOpen()) {
        luaState->getGlobals().setNamedField("scenesNode", scenesNode->getLuaTable());
        bindLuaFunctions();
    }
}

SceneManager::~SceneManager() {
    *liveSelf = nullptr;
    // The node and root are marked before the pointers are released, so other holders see them
    // obsolete and removed.
    scenesNode->setObsolete(true);
    animationRoot->setRemoved(true);
    transition = nullptr;
    animationRoot.reset();
    scenesNode = nullptr;
    pending = nullptr;
    current = nullptr;
    previous = nullptr;
    scenes = QVVector<SmartPtr<Scene>>();
}

DataManager* SceneManager::getDataManager() const {
    return dataManager ? dataManager : getApplicationDataManager();
}

// ---- Per frame

void SceneManager::update(int32_t) {
    // The index only advances when nothing was erased, so the element shifted into slot i is
    // checked next; obsolete active scenes stay listed.
    for (int i = 0; i < scenes.size();) {
        if (scenes[i]->isObsolete() && scenes[i]->getSceneState() != Scene::kStateActive) {
            scenes.erase(scenes.begin() + i);
        } else {
            ++i;
        }
    }
    // With no current scene a request is switched in at once, and no finish is needed because
    // there is no scene to leave.
    if (!current) {
        if (pending) switchScene();
        return;
    }
    // While the current scene is not yet active the request waits, possibly across many updates.
    if (current->getSceneState() == Scene::kStateActive && pending) {
        if (pending == current) {
            // Switching a scene to itself would leave it both previous and current, and the
            // finish would then hide the only scene: it stays as it is.
            pending = nullptr;
        } else {
            switchScene();
            finishSwitch();
        }
    }
    // Re-appending every update keeps a running transition the last child of its parent, above
    // scenes registered after it started.
    if (transition && transition == current) {
        if (GameNode* parent = transition->getParent()) GameNode::appendChild(parent, transition.get());
    }
}

void SceneManager::switchScene() {
    SmartPtr<Scene> next;
    SmartPtr<Scene> stranded;
    bool endsTransition = false;
    // Example: A active, transition T selected, gotoScene(B) gives next = T and T.setScenes(A, B).
    // When T later asks for B while running, next = B, T is marked obsolete and A becomes
    // stranded.
    if (!transition || transition == current) {
        next = pending;
        if (transition) {
            stranded = transition->getFrom();
            transition->setObsolete(true);
            transition->getAnimationRoot()->setRemoved(true);
            transition = nullptr;
            endsTransition = true;
        }
    } else {
        next = transition;
        transition->setScenes(current.get(), pending.get());
    }
    previous = current;
    current = next;
    pending = nullptr;
    publishGlobals();
    // Held here: the callbacks below may change every field.
    SmartPtr<Scene> entering = current;
    SmartPtr<Scene> leaving = previous;
    // Reached with a null next only when no transition was involved; the fields are already
    // updated and no callbacks run.
    if (!entering) return;
    if (!endsTransition) entering->show();
    // The leaving scene gives up input and runs onDeactivate before the entering scene's activate.
    if (leaving) leaving->leaveActive();
    entering->activate();
    // A transition ended before its black was complete still holds the scene it was leaving on
    // screen; nothing else would ever hide it.
    if (stranded && stranded != entering && stranded->getSceneState() == Scene::kStateShown) stranded->deactivate();
}

void SceneManager::finishSwitch() {
    SmartPtr<Scene> leaving = previous;
    if (!leaving) return;
    const int32_t state = leaving->getSceneState();
    // Early return leaves previous set, so a scene that is neither shown nor active stays recorded
    // as previous.
    if (state != Scene::kStateShown && state != Scene::kStateActive) return;
    // Input state is reset across the whole subtree of the scene left, before it is hidden.
    InputHandler::resetSubtreeInput(leaving.get());
    // While a transition runs the scene left stays on screen under it.
    if (!(transition && transition == current)) leaving->deactivate();
    previous = nullptr;
}

void SceneManager::publishGlobals() {
    if (!luaState || !luaState->isOpen()) return;
    LuaVar globals = luaState->getGlobals();
    // While a transition runs, Lua's "scene" is its target, matching getCurrentScene, and
    // "transition" is the transition itself.
    auto* running = dynamic_cast<SceneTransition*>(current.get());
    if (running) {
        SmartPtr<Scene> target = running->getTo();
        globals.setNamedField("scene", target ? target->getLuaTable() : LuaVar());
        globals.setNamedField("transition", running->getLuaTable());
    } else {
        globals.setNamedField("scene", current ? current->getLuaTable() : LuaVar());
        globals.setNamedField("transition", LuaVar());
    }
}

// ---- Messages

void SceneManager::onMessage(Message* message) {
    if (!message || message->type != kMessageCloseRequested) return;
    SmartPtr<Scene> scene(getCurrentScene());
    if (!scene || !scene->onCloseRequest()) return;
    // The request is only turned down when its payload is a CancelMessage.
    if (auto* request = message->getPayloadAs<CancelMessage>()) request->cancel();
}

// ---- The dialogs' and the cheats' questions

void SceneManager::removeDialogFromCurrentScene(Dialog* dialog) {
    if (Scene* scene = getCurrentScene()) scene->removeDialog(dialog);
}

Scene* SceneManager::getCurrentScene() const {
    if (auto* running = dynamic_cast<SceneTransition*>(current.get())) return running->getTo().get();
    return current.get();
}

bool SceneManager::isDialogOf(GameNode* scene, GameNode* node) const {
    auto* owner = dynamic_cast<Scene*>(scene);
    auto* dialog = dynamic_cast<Dialog*>(node);
    // A scene never counts as a dialog of another scene, although Scene derives from Dialog.
    return owner && dialog && !dynamic_cast<Scene*>(node) && owner->hasDialog(dialog);
}

// ---- Scenes

Scene* SceneManager::registerScene(const utf8string& name, const SmartPtr<Scene>& scene) {
    if (!scene) return nullptr;
    // The scene takes the given name; duplicates are not checked, so findScene returns the first
    // scene registered under a name.
    scene->setName(name);
    scenes.push_back(scene);
    GameNode::appendChild(scenesNode.get(), scene.get());
    animationRoot->add(scene->getAnimationRoot());
    return scene.get();
}

SmartPtr<Scene> SceneManager::instantiate(const utf8string& descName) const {
    DataManager* data = getDataManager();
    // Null when neither a given nor an application data manager exists.
    return data ? data->instantiateScene<Scene>(descName) : SmartPtr<Scene>();
}

Scene* SceneManager::addScene(const utf8string& descName, const utf8string& registerName) {
    return registerScene(registerName.empty() ? descName : registerName, instantiate(descName));
}

Scene* SceneManager::createScene(const LuaVar& value) {
    if (value.isString()) {
        const utf8string name = value.toString();
        return addScene(name, name);
    }
    // Tables need the registry passed in; without it only names work.
    if (!factory || !value.isTable()) return nullptr;
    SmartPtr<Scene> scene = dynamicPointerCast<Scene>(factory->createFromDescription<GameNode>(value));
    // Registered under the name the description gave the scene.
    return scene ? registerScene(scene->getName(), scene) : nullptr;
}

SceneTransition* SceneManager::setTransition(const utf8string& name) {
    // An entry that makes a plain scene, or none, yields null here and the earlier selection
    // stays.
    SmartPtr<SceneTransition> made = dynamicPointerCast<SceneTransition>(instantiate(name));
    if (!made) return nullptr;
    // A selection that never ran would otherwise stay under the scenes node for good.
    if (transition && transition != current) {
        transition->setObsolete(true);
        transition->getAnimationRoot()->setRemoved(true);
    }
    transition = made;
    GameNode::appendChild(scenesNode.get(), made.get());
    animationRoot->add(made->getAnimationRoot());
    return made.get();
}

void SceneManager::gotoScene(const SmartPtr<Scene>& scene) {
    pending = scene;
    // Only a non-null scene is reported, and only when a reporter is set.
    if (scene && screenViews) screenViews(scene->getName());
}

void SceneManager::gotoSceneByName(const utf8string& name) { gotoScene(SmartPtr<Scene>(findScene(name))); }

Scene* SceneManager::findScene(const utf8string& name) const {
    for (const SmartPtr<Scene>& scene : scenes) {
        if (scene->getName() == name) return scene.get();
    }
    return nullptr;
}

void SceneManager::removeScene(Scene* scene) {
    if (!scene) return;
    // Holding a reference keeps the scene alive past the erase, which may drop the list's last
    // reference.
    SmartPtr<Scene> held(scene);
    scene->setObsolete(true);
    for (int i = 0; i < scenes.size(); ++i) {
        if (scenes[i].get() == scene) {
            scenes.erase(scenes.begin() + i);
            break;
        }
    }
    // The collection runs even when the scene was not listed.
    if (luaState && luaState->isOpen()) luaState->collectGarbage();
}

void SceneManager::hideScenes() {
    // Copies taken first, because deactivate callbacks may change current or pending.
    SmartPtr<Scene> shown = current;
    SmartPtr<Scene> asked = pending;
    if (shown) shown->deactivate();
    if (asked) asked->deactivate();
}

// ---- The application's scene manager

SceneManagerAccessor setApplicationSceneManagerAccessor(SceneManagerAccessor accessor) {
    SceneManagerAccessor previousAccessor = gSceneManagerAccessor;
    gSceneManagerAccessor = accessor;
    // Any installed accessor installs currentSceneAnimationRoot as the seam; a null accessor
    // removes it.
    setSceneAnimationRootAccessor(accessor ? &currentSceneAnimationRoot : nullptr);
    return previousAccessor;
}

SceneManager* getApplicationSceneManager() { return gSceneManagerAccessor ? gSceneManagerAccessor() : nullptr; }

}  // namespace QV
