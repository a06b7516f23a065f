// The tick task and its walk over the node tree.
#include "engine/app/TaskTickUpdate.h"

#include <unordered_set>

#include "engine/core/MessageSender.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/scene/GameTree.h"

namespace QV {
namespace {

// The children already walked in one pass over a child list. Most lists are short, so the
// first few live in a small array searched in place; a long list spills into a hash set
// instead of paying a linear search per child.
class VisitedSet {
public:
    // True when the node was not in the set yet.
    bool insert(const GameNode* node) {
        if (!overflow.empty()) return overflow.insert(node).second;
        for (int i = 0; i < count; ++i) {
            if (firstNodes[i] == node) return false;
        }
        if (count < kInline) {
            firstNodes[count++] = node;
            return true;
        }
        overflow.reserve(2 * kInline);
        overflow.insert(firstNodes, firstNodes + count);
        return overflow.insert(node).second;
    }

private:
    static constexpr int kInline = 16;
    const GameNode* firstNodes[kInline] = {};
    int count = 0;
    std::unordered_set<const GameNode*> overflow;
};

}  // namespace

TaskTickUpdate::TaskTickUpdate(const SmartPtr<GameTree>& tree, const boost::shared_ptr<AnimTree>& animations,
                               MessageSender* messageSender)
    : iTask("UpdateTask"), gameTree(tree), animTree(animations), sender(messageSender) {}

TaskTickUpdate::~TaskTickUpdate() = default;

void TaskTickUpdate::update(int32_t dt) {
    if (gameTree && !gameTree->isSuspended()) tickWalk(gameTree.get(), dt);
    if (animTree && !animTree->isPaused()) animTree->update(dt);
    // Messages queued during the frame (input, window events, game messages) go out at its end.
    if (sender) sender->processQueue();
}

void TaskTickUpdate::tickWalk(GameNode* node, int32_t dt) {
    if (!node) return;
    node->update(dt);
    VisitedSet visited;
    GameNode* child = node->getFirstChild();
    while (child) {
        if (child->isSuspended() || child->isObsolete() || !visited.insert(child)) {
            child = child->getSibling();
            continue;
        }
        // Held across its walk: whatever the ticks release, the next sibling is read from a
        // live node.
        SmartPtr<GameNode> held(child);
        tickWalk(child, dt);
        // A child that left this list would lead into another parent's children; the walk
        // starts over at the first child instead, and the set skips what was done.
        child = child->getParent() == node ? child->getSibling() : node->getFirstChild();
    }
}

}  // namespace QV
