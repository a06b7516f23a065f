#pragma once
#include <cstdint>
#include <functional>

#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "engine/ui/SceneTransition.h"

namespace QV {
class GameNode;
class LuaState;
class LuaVar;
class SceneManager;

// The engine's transition: fades a black rectangle the size of the logical screen in over the
// scene being left, throws that scene's nodes away, optionally unloads loaded resources and
// holds the black with a "LOADING_LABEL" (dots running) and a "LOADING_SPRITE" of its own
// children, then fades out over the target. Phases: 0 fading in, 1 black, 2 fading out. Times in
// milliseconds. Registered by the program under a name of its choice (the base class is
// "SceneTransition"); the factory gives it the scene manager. Owned like every scene. Main
// thread only.
class SceneTransitionFadeBlack : public SceneTransition {
public:
    static constexpr int32_t kDefaultTime = 1000;
    static constexpr int32_t kDefaultShowDelay = 1000;
    static constexpr int32_t kDefaultShowTime = 1500;
    // The label's dots: up to three, one cycle in this time; its fade-in takes as long.
    static constexpr int32_t kDotsCycleMs = 300;

    // Black at alpha 0, drawn as a rectangle of its colour, as large as the window's unit area
    // when the application has a window.
    explicit SceneTransitionFadeBlack(SceneManager* manager = nullptr);

    // ---- GameNode: the phase's per-frame step (dt in milliseconds).
    void tick(int32_t dt) override;

    // ---- Scene: starts the fade to black, the label's dots and the sprite's fade-in.
    void onActivated() override;

    // ---- LuaObject: the transition's setup, then the numbers "time", "showDelay", "showTime"
    // (truncated toward zero).
    void setup(const LuaVar& desc) override;

    // ---- SceneTransitionFadeBlack, in the order derived classes override them
    // The black is complete: the scene left loses its nodes and is deactivated; phase 1.
    virtual void onFadedToBlack();
    // Unloads (when unload is set), shows the target and fades the black out; phase 2 was set.
    virtual void reveal();

    int32_t getPhase() const { return phase; }
    int32_t getTime() const { return time; }
    int32_t getShowDelay() const { return showDelay; }
    int32_t getShowTime() const { return showTime; }
    void setTime(int32_t value) { time = value; }
    void setShowDelay(int32_t value) { showDelay = value; }
    void setShowTime(int32_t value) { showTime = value; }
    // The "LOADING_LABEL" found at activation while it lives; null otherwise.
    GameNode* getLoadingLabel() const;

    // The Lua class "SceneTransitionFadeBlack" (base "SceneTransition", registered first when
    // missing), in SceneTransitionFadeBlackLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    // A tween of a sprite's alpha to `to` (from its current alpha, or from `from` when it is not
    // negative) over ms, in a new group of this transition's root, followed by `then` when given.
    void fadeAlpha(GameNode* node, float from, float to, int32_t ms, std::function<void()> then = nullptr);
    // The descendant of that name when it is a sprite, moved to be the last child.
    Sprite* takeLoadingNode(const utf8string& name, bool moveLast);

    // Weak: scripts may remove it while the transition runs.
    WeakPtr<GameNode> loadingLabel;
    int32_t showDelay = kDefaultShowDelay;
    int32_t showTime = kDefaultShowTime;
    int32_t time = kDefaultTime;
    int32_t phase = 0;
};

}  // namespace QV
