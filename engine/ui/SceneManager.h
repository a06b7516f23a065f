#pragma once
#include <boost/shared_ptr.hpp>

#include <functional>
#include <memory>

#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/Task.h"
#include "engine/core/iMessageListener.h"
#include "engine/core/utf8string.h"
#include "engine/input/CheatManager.h"
#include "engine/ui/Dialog.h"
#include "engine/ui/Scene.h"
#include "engine/ui/SceneTransition.h"

namespace QV {
class AnimTree;
class DataManager;
class GameNode;
class LuaState;
class LuaVar;
class Message;
class ModifierRoot;
class ObjectFactory;

// Owns the scenes of the application and decides which one is current. "gotoScene" only records
// a request; the switch happens at the next update once the current scene is active, so scenes
// may ask for the next one from inside their own callbacks, and at most one switch happens per
// update. A switch may pass through a transition scene, which sits above both scenes while it
// runs and then asks for the real target. A per-frame task and a message listener of the
// application, which owns it through a shared pointer; the parent node, animation tree, Lua
// state, data manager and registry are borrowed and must outlive it. Main thread only.
class SceneManager : public iTask, public iMessageListener, public iDialogScenes, public iCheatScenes {
public:
    // Reports a screen view with the scene's name; installed by the application (the analytics).
    using ScreenViewReporter = std::function<void(const utf8string& screenName)>;

    // parent: where the scenes node goes (the game tree); animTree receives the root "Scene
    // Manager". dataManager null: the application's data manager, looked up at each use. Any of
    // them may be null. With a Lua state: the global "scenesNode" and the functions "getScene",
    // "createScene", "removeScene", "setTransition" and "gotoScene" of the table "QV".
    SceneManager(GameNode* parent, AnimTree* animTree, LuaState* state, DataManager* dataManager,
                 ObjectFactory* factory);
    // Marks the scenes node obsolete and the animation root removed, then lets go of every scene.
    // The bound Lua functions do nothing afterwards.
    ~SceneManager() override;
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // ---- iTask: drops obsolete inactive scenes, then carries out a pending request (see the
    // class comment); a running transition moves to the top of the scenes node.
    void update(int32_t dt) override;

    // ---- iMessageListener: the window's close request (1026) is turned down when the current
    // scene's onCloseRequest answers true.
    void onMessage(Message* message) override;

    // ---- iDialogScenes
    void removeDialogFromCurrentScene(Dialog* dialog) override;

    // ---- iCheatScenes
    // The current scene; while a transition runs, its target (null when the target is gone).
    Scene* getCurrentScene() const override;
    bool isDialogOf(GameNode* scene, GameNode* node) const override;

    // ---- Scenes
    // Names the scene, lists it, moves it under the scenes node and its animation root under the
    // manager's. Returns the scene; null does nothing.
    Scene* registerScene(const utf8string& name, const SmartPtr<Scene>& scene);
    // A new scene from the "scenes" entry descName, registered under registerName (descName when
    // empty). Null when the entry is missing or makes no scene.
    Scene* addScene(const utf8string& descName, const utf8string& registerName = {});
    // A string: addScene(value). Anything else: a node built from it as a description, registered
    // under its own name when it is a scene. Null otherwise.
    Scene* createScene(const LuaVar& value);
    // The transition for the next switch, from the "scenes" entry of that name; attached under
    // the scenes node but not listed. Null, keeping the earlier selection, when the entry makes
    // no transition. A selection that never ran is dropped when replaced.
    SceneTransition* setTransition(const utf8string& name);
    // The scene becomes the pending request, replacing an earlier one; a screen view with its
    // name is reported. Null clears the request.
    void gotoScene(const SmartPtr<Scene>& scene);
    // gotoScene(findScene(name)): an unregistered name clears the request and reports nothing.
    void gotoSceneByName(const utf8string& name);
    // The first listed scene of that name; null when none.
    Scene* findScene(const utf8string& name) const;
    // Marks the scene obsolete, unlists it and runs a full Lua garbage collection.
    void removeScene(Scene* scene);
    // Deactivates the current and the pending scene (shutdown).
    void hideScenes();

    void setScreenViewReporter(ScreenViewReporter reporter) { screenViews = std::move(reporter); }

    // The scene (or transition) on screen, the request, and the scene being left by a switch.
    Scene* getRunningScene() const { return current.get(); }
    Scene* getPendingScene() const { return pending.get(); }
    Scene* getPreviousScene() const { return previous.get(); }
    SceneTransition* getTransition() const { return transition.get(); }
    const QVVector<SmartPtr<Scene>>& getScenes() const { return scenes; }
    GameNode* getScenesNode() const { return scenesNode.get(); }
    const boost::shared_ptr<ModifierRoot>& getAnimationRoot() const { return animationRoot; }
    // The data manager given, else the application's; null when there is none.
    DataManager* getDataManager() const;
    ObjectFactory* getObjectFactory() const { return factory; }
    LuaState* getLuaState() const { return luaState; }

private:
    // Makes the next scene current (see update): the transition when one is selected, else the
    // request; ends a running transition.
    void switchScene();
    // Resets the input of the scene left and deactivates it unless a transition now runs.
    void finishSwitch();
    // "scene": the current scene's table (the target's during a transition); "transition".
    void publishGlobals();
    // Makes a scene (or transition) from a description table or an entry of "scenes".
    SmartPtr<Scene> instantiate(const utf8string& descName) const;
    void bindLuaFunctions();  // in SceneManagerLua.cpp

    LuaState* luaState;
    DataManager* dataManager;
    ObjectFactory* factory;
    QVVector<SmartPtr<Scene>> scenes;  // registration order
    SmartPtr<Scene> previous;
    SmartPtr<Scene> current;
    SmartPtr<Scene> pending;
    SmartPtr<GameNode> scenesNode;
    boost::shared_ptr<ModifierRoot> animationRoot;
    SmartPtr<SceneTransition> transition;
    ScreenViewReporter screenViews;
    // What the bound Lua functions hold instead of `this`: emptied by the destructor.
    std::shared_ptr<SceneManager*> liveSelf;
};

// The application's scene manager, for code that has none at hand: addCurrentSceneAnimation,
// "anim.animation" and the nodes' "beginAnimation" (whose scene-root seam this installs, or
// removes for null). The application installs its accessor; tests install their own. Returns the
// accessor it replaces. Main thread only.
using SceneManagerAccessor = SceneManager* (*)();
SceneManagerAccessor setApplicationSceneManagerAccessor(SceneManagerAccessor accessor);
// Null when there is none.
SceneManager* getApplicationSceneManager();

}  // namespace QV
