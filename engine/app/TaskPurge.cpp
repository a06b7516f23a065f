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
    // Most frames mark nothing, and the walk over a large tree would find nothing. A node marked
    // during the purge (by a destructor) changes the generation again, so the next frame looks.
    const uint64_t generation = GameNode::getObsoleteGeneration();
    if (gameTree && purgedGeneration != generation) {
        purgedGeneration = generation;
        GameNode::purgeObsolete(gameTree.get());
    }
    if (animTree) purgeModifier(animTree);
    if (renderer && getOwner()) renderer->purgeIdle(static_cast<uint64_t>(getOwner()->getNow()));
}

}  // namespace QV
