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

    // The animation builder that node, sprite and widget animations share. An animation opens a
    // group in a root that becomes `current`; sequential steps go after `current`; a simultaneous
    // block lets its steps run side by side and closes with a delay as long as its longest step,
    // after which the next steps run.
    // A new group of that name in root's continuations becomes current; null root: nothing, empty.
    ModifierGroupPtr beginAnimation(const ModifierPtr& root, const utf8string& groupName);
    void beginSimultaneousAnimation();
    // m gets node as its client and joins the current animation (side by side with the block's
    // earlier steps inside a block). durationMs only counts inside a block. Returns m, or empty
    // (one log line, nothing attached) when there is nowhere to add it.
    ModifierPtr addAnimation(GameNode* node, const ModifierPtr& m, int32_t durationMs);
    // Closes the block with a delay named "endSimultaneousAnimation" of the longest step's
    // duration, beside the block, which becomes current. With neither a block step nor a current
    // animation it only closes the block (one log line). Returns the delay, or empty.
    ModifierPtr endSimultaneousAnimation(GameNode* node);
    void setCurrent(const ModifierPtr& m) { current = m; }
    const ModifierPtr& getCurrent() const { return current; }
    bool isInSimultaneous() const { return inSimultaneous; }
    const ModifierPtr& getLastInBlock() const { return lastInBlock; }
    int32_t getBlockDuration() const { return blockDuration; }

    // Completion: advances the generation, then finishes everything below m (not m itself) that
    // is neither finished, removed nor attached during this completion, depth first; the
    // contents of a group before its continuations. completeAll does it for the whole tree.
    void complete(const ModifierPtr& m);
    void completeAll();

    LuaState* getLuaState() const { return luaState; }

    // The Lua class "AnimTree" (base "ModifierRoot") and QV.pauseAnimation(name, paused), in
    // AnimTreeLua.cpp.
    static void registerLuaClass(LuaState* state);

private:
    void advanceGeneration();
    void completeNode(Modifier& m);
    void completeList(const QVVector<ModifierPtr>& list);

    LuaState* luaState = nullptr;
    bool inSimultaneous = false;
    ModifierPtr current;      // what the next step attaches to; kept alive while it is current
    ModifierPtr lastInBlock;  // the open block's last step
    int32_t blockDuration = 0;  // ms, the longest step of the open block
};

// Which animation tree is the application's: modifiers without a tree of their own fall back to
// it, and destroyed nodes stop their animations in it. The application installs its accessor
// when it has created the tree and removes it (null) before the tree goes; tests install their
// own. Also installs (or, for null, removes) the scene's node-removed handler and the builders
// of animation steps (installAnimationSteps). Returns the accessor it replaces. Main thread only.
using AnimTreeAccessor = AnimTree* (*)();
AnimTreeAccessor setApplicationAnimTreeAccessor(AnimTreeAccessor accessor);
// Null when there is none.
AnimTree* getApplicationAnimTree();

// The first root or group of that name in the application's tree, depth first; empty when there
// is no tree or no such name.
ModifierPtr findAnimation(const utf8string& name);
// On the application's tree; nothing without one or for a name that matches nothing.
// Completes the first root or group of that name.
void completeAnimation(const utf8string& name);
// Removes the first root or group of that name; cancelAnimations removes every one.
void cancelAnimation(const utf8string& name);
void cancelAnimations(const utf8string& name);
// Removes m; nothing for empty.
void cancelModifier(const ModifierPtr& m);

}  // namespace QV
