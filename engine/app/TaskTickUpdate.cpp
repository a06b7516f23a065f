// The tick task and its walk over the node tree.
#include "engine/app/TaskTickUpdate.h"

#include "engine/core/MessageSender.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/scene/GameTree.h"

namespace QV {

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
    // Below the top, suspended and obsolete nodes are skipped with everything under them.
    GameNode::walk(node, [node, dt](GameNode* visited) {
        if (visited != node && (visited->isSuspended() || visited->isObsolete())) return 2;
        visited->update(dt);
        return 0;
    });
}

}  // namespace QV
