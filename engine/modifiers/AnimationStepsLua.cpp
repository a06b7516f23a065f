// The animation calls of the Lua class "GameNode": opening an animation, simultaneous blocks,
// steps and cancelling a node's animations, all on the application's animation tree. None raises
// a Lua error; argument faults go to debugTrace.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/AnimationSteps.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/GameNode.h"

namespace QV {
namespace {

constexpr int kNoSelf = -100;

GameNode* asNode(const LuaVar& value) { return castLuaObject<GameNode>(value.getCppPointer()); }

// A new sequence group in the current scene's animation root, which the following steps fill;
// nil while there is no tree or no current scene.
Modifier* luaBeginAnimation() {
    AnimTree* tree = getApplicationAnimTree();
    if (!tree) return nullptr;
    ModifierPtr root = getSceneAnimationRoot();
    if (!root) return nullptr;
    // The root holds the group, so it outlives this call until Lua has its table.
    return tree->beginAnimation(root, utf8string()).get();
}

void luaBeginSimultaneousAnimation() {
    if (AnimTree* tree = getApplicationAnimTree()) tree->beginSimultaneousAnimation();
}

// The block closes whatever self is, so that later steps are not taken for part of it; self, when
// it is a node, is the client of the closing delay.
void luaEndSimultaneousAnimation(const LuaVar& self) {
    if (AnimTree* tree = getApplicationAnimTree()) tree->endSimultaneousAnimation(asNode(self));
}

// Without a keyword, or with "all", "tree" or "node": every animation whose client is the node
// stops, wherever it sits in the tree.
void luaCancelAnimations(const LuaVar& self, const LuaVar& keyword) {
    AnimTree* tree = getApplicationAnimTree();
    if (!tree) return;
    GameNode* node = asNode(self);
    if (!node) {
        debugTrace(kNoSelf, utf8string());
        return;
    }
    if (keyword.isString()) {
        const utf8string word = keyword.toString();
        if (word != "all" && word != "tree" && word != "node") {
            debugTrace(2, "Unrecognized keyword.");
            return;
        }
    }
    Modifier::notifyNodeRemoved(*tree, node);
}

}  // namespace

void bindNodeAnimationCalls(LuaState* state, LuaVar& cls) {
    cls["beginAnimation"] = boundFunction(state, &luaBeginAnimation);
    cls["beginSimultaneousAnimation"] = boundFunction(state, &luaBeginSimultaneousAnimation);
    cls["endSimultaneousAnimation"] = boundFunction(state, &luaEndSimultaneousAnimation);
    cls["addSequentialAnimation"] = boundFunction(state, &addSequentialAnimation);
    cls["cancelAnimations"] = boundFunction(state, &luaCancelAnimations);
}

}  // namespace QV
