// The purge task.
#include "engine/app/TaskPurge.h"

#include "engine/app/TaskManager.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameTree.h"

namespace QV {

TaskPurge::TaskPurge(const SmartPtr<GameTree>& tree, const boost::shared_ptr<AnimTree>& animations,
                     Renderer* owner)
    : iTask("PurgeTask"), gameTree(tree), animTree(animations), renderer(owner) {}

TaskPurge::~TaskPurge() = default;

void TaskPurge::update(int32_t /*dt*/) {
    if (gameTree) GameNode::purgeObsolete(gameTree.get());
    if (animTree) purgeModifier(animTree);
    if (renderer && getOwner()) renderer->purgeIdle(static_cast<uint64_t>(getOwner()->getNow()));
}

}  // namespace QV
