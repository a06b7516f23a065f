// The modifier root and the application's animation tree.
#include "engine/modifiers/AnimTree.h"

#include <limits>

#include "engine/scene/GameNode.h"

namespace QV {
namespace {

AnimTreeAccessor animTreeAccessor = nullptr;

void stopAnimationsOf(GameNode* node) {
    if (AnimTree* tree = getApplicationAnimTree()) tree->onNodeRemoved(node);
}

}  // namespace

AnimTreeAccessor setApplicationAnimTreeAccessor(AnimTreeAccessor accessor) {
    AnimTreeAccessor previous = animTreeAccessor;
    animTreeAccessor = accessor;
    setNodeRemovedHandler(accessor ? &stopAnimationsOf : nullptr);
    return previous;
}

AnimTree* getApplicationAnimTree() { return animTreeAccessor ? animTreeAccessor() : nullptr; }

ModifierPtr findAnimation(const utf8string& name) {
    AnimTree* tree = getApplicationAnimTree();
    return tree ? tree->findByName(name) : ModifierPtr();
}

ModifierRoot::ModifierRoot(const utf8string& rootName) {
    name = rootName;
    state |= kFinished;  // so a run goes straight on to the continuations
    setLuaClass("ModifierRoot");
}

void ModifierRoot::setRemoved(bool value) {
    if (value == removed) return;
    removed = value;
    if (!value) return;
    QVVector<ModifierPtr> list(children);
    for (const ModifierPtr& child : list) {
        child->setRemoved(true);
        child->removeDescendants();
    }
}

ModifierPtr ModifierRoot::findByName(const utf8string& wanted) {
    if (!removed && name == wanted) {
        if (ModifierPtr me = self()) return me;
    }
    return Modifier::findByName(wanted);
}

AnimTree::AnimTree(LuaState* state) : ModifierRoot("Animation Tree"), luaState(state) {
    generation = 0;
    setLuaClass("AnimTree");
}

int32_t AnimTree::update(int32_t dt) {
    // Wraps instead of overflowing; a modifier stamped a wrap ago is at worst held for a frame.
    generation = generation == std::numeric_limits<int32_t>::max() ? 0 : generation + 1;
    return updateChildren(dt, generation);
}

}  // namespace QV
