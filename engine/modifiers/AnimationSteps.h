#pragma once
#include <cstdint>

#include "engine/modifiers/Modifier.h"
#include "engine/modifiers/ModifierFraction.h"

namespace QV {
class AnimTree;
class GameNode;
class LuaState;
class LuaVar;
class ModifierFrame;
class Sprite;

// Animation step tables: scripts describe an animation as a list of tables, one per step, and
// hand each to a node ("addSequentialAnimation") between the begin and end calls of the
// application tree's builder. Each table becomes one modifier per key group it holds, all handed
// to the builder as soon as they exist; the last one made is what the next step waits for.
// The scene layer reaches these builders through the seams of GameNode.h, which
// installAnimationSteps fills. Main thread only.

// The ease pair of a step's tweens from its "style": "easeInOut", "easeIn", "easeOut" (or the
// same in lower case); anything else is linear.
FractionFunctionPair readEaseStyle(const LuaVar& step);

// The key groups every node understands (moves along a line or a path, removal, visibility,
// sound, particles, a new child, a call, a command, a delay, following, a wave), in that order.
// duration in milliseconds. Returns the last modifier made (as addAnimation returned it); empty
// when the table holds none of the keys, is not a table, or there is no tree or node.
ModifierPtr buildNodeAnimationStep(GameNode* node, AnimTree* tree, const LuaVar& step, int32_t duration);
// The groups of sprites (alpha, colour, rotation, relative rotation, scale, relative scale,
// skew, frames, blink, colour blink, clip rectangle), in that order; nothing for a node that is
// not a sprite. Returns as above.
ModifierPtr buildSpriteAnimationStep(GameNode* node, AnimTree* tree, const LuaVar& step, int32_t duration);

// One step of the animation being built in the application's tree: the node of the table's
// "client|sprite" (else self) makes the step's modifiers for "duration" milliseconds, and the
// last one made becomes the builder's current modifier. Nothing without an application tree;
// a step that is not a table or has no node is reported (debugTrace) and adds nothing. index
// only numbers the step in the report of a step that makes nothing.
void addSequentialAnimation(const LuaVar& self, const LuaVar& index, const LuaVar& step);

// The five animation calls of the Lua class "GameNode" ("beginAnimation",
// "beginSimultaneousAnimation", "endSimultaneousAnimation", "addSequentialAnimation",
// "cancelAnimations"), in AnimationStepsLua.cpp.
void bindNodeAnimationCalls(LuaState* state, LuaVar& cls);

// The sprite's description key "frameTime": stops the running frame animation (marks it
// removed); for a frameTime above 0 starts an endless, looping one over every frame of the
// sprite's image in direction 0 (forward) or 1 (backward), with the sprite as its client, in
// the application's tree, and returns it. Empty otherwise, and without an application tree.
boost::shared_ptr<ModifierFrame> runSpriteFrameAnimation(Sprite* sprite,
                                                         const boost::shared_ptr<ModifierFrame>& running,
                                                         int32_t frameTime, int32_t direction);

// Fills (or, with false, empties) the node's and the sprite's step builders, the binder of the
// node's Lua class and the sprite's frame animator. setApplicationAnimTreeAccessor does it with
// the tree's accessor; the Lua class must be registered after it to get the calls.
void installAnimationSteps(bool on);

// Where "beginAnimation" opens a new animation: the current scene's animation root. Scenes
// install the accessor; empty, or returning empty, means there is no current scene and
// "beginAnimation" answers nil. Returns the accessor it replaces. Main thread only.
using SceneAnimationRootAccessor = ModifierPtr (*)();
SceneAnimationRootAccessor setSceneAnimationRootAccessor(SceneAnimationRootAccessor accessor);
ModifierPtr getSceneAnimationRoot();

}  // namespace QV
