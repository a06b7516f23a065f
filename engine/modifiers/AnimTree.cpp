// The modifier root and the application's animation tree.
#include "engine/modifiers/AnimTree.h"

#include <limits>

#include "engine/core/Platform.h"
#include "engine/modifiers/AnimationSteps.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/GameNode.h"

namespace QV {
namespace {

// Null until setApplicationAnimTreeAccessor installs one; while null, getApplicationAnimTree gives
// null and the free functions below do nothing.
AnimTreeAccessor animTreeAccessor = nullptr;

// Installed as the scene's node-removed handler; hands the node to the tree's modifiers through
// Modifier::notifyNodeRemoved, or does nothing once no tree is reachable.
void stopAnimationsOf(GameNode* node) {
    if (AnimTree* tree = getApplicationAnimTree()) Modifier::notifyNodeRemoved(*tree, node);
}

}  // namespace

AnimTreeAccessor setApplicationAnimTreeAccessor(AnimTreeAccessor accessor) {
    AnimTreeAccessor previous = animTreeAccessor;
    animTreeAccessor = accessor;
    // The handler and the step builders follow the accessor: installed with a non-null one,
    // removed with null.
    setNodeRemovedHandler(accessor ? &stopAnimationsOf : nullptr);
    installAnimationSteps(accessor != nullptr);
    return previous;
}

AnimTree* getApplicationAnimTree() { return animTreeAccessor ? animTreeAccessor() : nullptr; }

ModifierPtr findAnimation(const utf8string& name) {
    AnimTree* tree = getApplicationAnimTree();
    return tree ? tree->findByName(name) : ModifierPtr();
}

void completeAnimation(const utf8string& name) {
    AnimTree* tree = getApplicationAnimTree();
    if (!tree) return;
    // Goes through the tree's complete, which advances the generation before finishing the found
    // animation's descendants.
    if (ModifierPtr found = tree->findByName(name)) tree->complete(found);
}

void cancelAnimation(const utf8string& name) {
    if (ModifierPtr found = findAnimation(name)) found->setRemoved(true);
}

void cancelAnimations(const utf8string& name) {
    // A removed root or group is no longer found, so this ends once every one is removed.
    while (ModifierPtr found = findAnimation(name)) found->setRemoved(true);
}

void cancelModifier(const ModifierPtr& m) {
    if (m) m->setRemoved(true);
}

ModifierRoot::ModifierRoot(const utf8string& rootName) {
    name = rootName;
    state |= kFinished;  // so a run goes straight on to the continuations
    setLuaClass("ModifierRoot");
}

void ModifierRoot::setRemoved(bool value) {
    // Setting the same value again does nothing; clearing the flag restores only this root, and
    // its children stay removed.
    if (value == removed) return;
    removed = value;
    if (!value) return;
    // Iterates a copy, since removing children may change the list being walked.
    const ModifierListCopy list(children);
    for (const ModifierPtr& child : list) {
        child->setRemoved(true);
        child->removeDescendants();
    }
}

ModifierPtr ModifierRoot::findByName(const utf8string& wanted) {
    // A removed root no longer answers to its name, which lets cancelAnimations end; self() may be
    // empty for a root nobody owns, and then the search goes on below.
    if (!removed && name == wanted) {
        if (ModifierPtr me = self()) return me;
    }
    return Modifier::findByName(wanted);
}

AnimTree::AnimTree(LuaState* state) : ModifierRoot("Animation Tree"), luaState(state) {
    generation = 0;
    setLuaClass("AnimTree");
}

void AnimTree::advanceGeneration() {
    // Wraps instead of overflowing; a modifier stamped a wrap ago is at worst held for a frame.
    generation = generation == std::numeric_limits<int32_t>::max() ? 0 : generation + 1;
}

int32_t AnimTree::update(int32_t dt) {
    advanceGeneration();
    return updateChildren(dt, generation);
}

ModifierGroupPtr AnimTree::beginAnimation(const ModifierPtr& root, const utf8string& groupName) {
    if (!root) {
        log("AnimTree: beginAnimation without a root\n");
        return ModifierGroupPtr();
    }
    ModifierGroupPtr group = root->addGroup(groupName);
    // The new group becomes current and any left-over block step is dropped, so the first step
    // goes straight into the group; inSimultaneous and blockDuration are left as they are.
    current = group;
    lastInBlock.reset();
    return group;
}

void AnimTree::beginSimultaneousAnimation() {
    lastInBlock.reset();
    blockDuration = 0;
    inSimultaneous = true;
}

ModifierPtr AnimTree::addAnimation(GameNode* node, const ModifierPtr& m, int32_t durationMs) {
    if (!m) return m;
    // Example block with steps A (300 ms) then B (500 ms): A finds no lastInBlock and is added to
    // current; B goes beside A through A->also; blockDuration ends at 500.
    ModifierPtr attachTo = inSimultaneous && lastInBlock ? lastInBlock : current;
    if (!attachTo) {
        log("AnimTree: " + m->toString() + " added with no animation begun; it will not run\n");
        return ModifierPtr();
    }
    m->setClient(node);
    if (inSimultaneous && lastInBlock) {
        lastInBlock->also(m);
    } else {
        current->add(m);
    }
    if (inSimultaneous) {
        lastInBlock = m;
        if (durationMs > blockDuration) blockDuration = durationMs;
    }
    return m;
}

ModifierPtr AnimTree::endSimultaneousAnimation(GameNode* node) {
    ModifierPtr attachTo = lastInBlock ? lastInBlock : current;
    if (!attachTo) {
        // An unattached delay as current would silently swallow every later step. The block is
        // still closed, so that the next animation's steps are not taken for part of it.
        log("AnimTree: endSimultaneousAnimation with no animation begun\n");
        inSimultaneous = false;
        return ModifierPtr();
    }
    // Continuing the example: a 500 ms delay goes beside B, so the steps after the block wait
    // until the longest block step has had its time.
    ModifierPtr delay = ModifierDelay::create(blockDuration);
    delay->setName("endSimultaneousAnimation");
    delay->setClient(node);
    attachTo->also(delay);
    current = delay;
    inSimultaneous = false;
    lastInBlock.reset();
    return delay;
}

void AnimTree::complete(const ModifierPtr& m) {
    // Advancing first gives this completion its own generation, which completeList compares
    // entries against.
    advanceGeneration();
    if (m) completeNode(*m);
}

void AnimTree::completeAll() {
    advanceGeneration();
    completeNode(*this);
}

void AnimTree::completeNode(Modifier& m) {
    // A group's contents are completed before its continuations; both recurse through
    // completeList.
    if (auto* group = dynamic_cast<ModifierGroup*>(&m); group && group->hasContents()) {
        completeList(group->getContents());
    }
    if (!m.getChildren().empty()) completeList(m.getChildren());
}

void AnimTree::completeList(const QVVector<ModifierPtr>& list) {
    const ModifierListCopy copy(list);  // finishing may attach, move or remove members
    for (const ModifierPtr& entry : copy) {
        if (!entry) continue;
        // Entries stamped with the generation just advanced to are not finished, but their
        // descendants are still visited; an entry already finished or removed is only descended
        // into.
        if (!entry->isFinished() && !entry->isRemoved() && entry->getGeneration() != generation) entry->finish();
        completeNode(*entry);
    }
}

}  // namespace QV
