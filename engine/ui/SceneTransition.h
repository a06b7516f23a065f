#pragma once
#include "engine/core/WeakPtr.h"
#include "engine/ui/Scene.h"

namespace QV {
class LuaState;
class LuaVar;
class SceneManager;

// A scene that carries a switch from one scene to another: while it runs it is the current scene
// and sits above both, and when it is done it asks the scene manager for the target (proceed). It
// serves one switch. Holds both scenes weakly: either may go away while it runs, and every step
// on a scene that is gone is skipped. Registered as "SceneTransition" (base "Scene"); named
// "TransitionScene", as is its animation root. Owned like every scene. Main thread only.
class SceneTransition : public Scene {
public:
    explicit SceneTransition(SceneManager* manager = nullptr);

    // ---- Dialog: when shown, the scene being left stops taking input itself.
    void onShown() override;

    // ---- LuaObject: the scene's setup, then the boolean "unload".
    void setup(const LuaVar& desc) override;

    // ---- SceneTransition, in the order derived classes override them
    virtual void setScenes(Scene* from, Scene* to);
    // Asks the scene manager to go to the target (nothing without a manager).
    virtual void proceed();

    // The scenes while they live; null afterwards (and before setScenes).
    SmartPtr<Scene> getFrom() const { return from.lock(); }
    SmartPtr<Scene> getTo() const { return to.lock(); }
    // Whether loaded resources are unloaded while the screen is covered; true by default.
    bool getUnload() const { return unload; }
    void setUnload(bool value) { unload = value; }

    // The Lua class "SceneTransition" (base "Scene", registered first when missing), in
    // SceneTransitionLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    WeakPtr<Scene> from;
    WeakPtr<Scene> to;
    bool unload = true;
};

}  // namespace QV
