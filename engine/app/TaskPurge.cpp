// The purge task.
#include "engine/app/TaskPurge.h"

#include "engine/modifiers/AnimTree.h"
#include "engine/scene/GameTree.h"

namespace QV {

TaskPurge::TaskPurge(const SmartPtr<GameTree>& tree, const boost::shared_ptr<AnimTree>& animations)
    : iTask("PurgeTask"), gameTree(tree), animTree(animations) {}

TaskPurge::~TaskPurge() = default;

void TaskPurge::update(int32_t /*dt*/) {
    if (gameTree) GameNode::purgeObsolete(gameTree.get());
    if (animTree) purgeModifier(animTree);
}

}  // namespace QV
