#pragma once
#include <cstdint>

#include "engine/modifiers/Modifier.h"

namespace QV {
class GameNode;
class LuaState;

// A named container whose continuations all run side by side for as long as it exists: it is
// finished from the start (never started nor updated) and is never purged until it is removed;
// removing it removes everything below it. Shared-pointer owned like every modifier. Main
// thread only.
class ModifierRoot : public Modifier {
public:
    explicit ModifierRoot(const utf8string& rootName = {});

    // Modifier
    void setRemoved(bool value) override;
    bool isFinished() const override { return false; }
    // Itself when not removed and named so; otherwise the search through its continuations.
    ModifierPtr findByName(const utf8string& wanted) override;

    // The Lua class "ModifierRoot" (base "Modifier"), in AnimTreeLua.cpp.
    static void registerLuaClass(LuaState* state);
};

// The application's animation tree ("Animation Tree"): the root of every running animation. The
// application creates it (component "AnimTree"), makes it its own tree (setTree with itself),
// keeps it for its whole life and hands it to the tick task, which advances it once per frame
// unless it is paused, and to the purge task. Main thread only.
class AnimTree : public ModifierRoot {
public:
    // state: the application's Lua state, borrowed; may be null.
    explicit AnimTree(LuaState* state = nullptr);

    // Modifier: one frame. Advances the generation, which becomes the frame's key, and runs the
    // continuations with dt milliseconds.
    int32_t update(int32_t dt) override;

    LuaState* getLuaState() const { return luaState; }

    // The Lua class "AnimTree" (base "ModifierRoot") and QV.pauseAnimation(name, paused), in
    // AnimTreeLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    LuaState* luaState = nullptr;
};

// Which animation tree is the application's: modifiers without a tree of their own fall back to
// it, and destroyed nodes stop their animations in it. The application installs its accessor
// when it has created the tree and removes it (null) before the tree goes; tests install their
// own. Also installs (or, for null, removes) the scene's node-removed handler. Returns the
// accessor it replaces. Main thread only.
using AnimTreeAccessor = AnimTree* (*)();
AnimTreeAccessor setApplicationAnimTreeAccessor(AnimTreeAccessor accessor);
// Null when there is none.
AnimTree* getApplicationAnimTree();

// The first root or group of that name in the application's tree, depth first; empty when there
// is no tree or no such name.
ModifierPtr findAnimation(const utf8string& name);

}  // namespace QV
