#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <optional>

#include "engine/core/SmartPtr.h"
#include "engine/core/Task.h"

namespace QV {
class AnimTree;
class GameTree;
class Renderer;

// "PurgeTask": once per frame, after drawing, unlinks and releases the nodes marked obsolete
// (walking the tree only when a node may have been marked since its last purge, see
// GameNode::getObsoleteGeneration), takes the removed and finished animations out of the
// animation tree, and has the renderer free the GPU copies idle for more than 500 ms by the task
// manager's clock. Holds both trees for its whole life; the renderer is borrowed and must outlive
// the task. Any of the three may be null. Main thread only.
class TaskPurge : public iTask {
public:
    TaskPurge(const SmartPtr<GameTree>& gameTree, const boost::shared_ptr<AnimTree>& animTree,
              Renderer* renderer = nullptr);
    ~TaskPurge() override;

    // iTask
    void update(int32_t dt) override;

private:
    SmartPtr<GameTree> gameTree;
    boost::shared_ptr<AnimTree> animTree;
    Renderer* renderer = nullptr;  // not owned
    std::optional<uint64_t> purgedGeneration;  // the obsolete generation the last purge started at
};

}  // namespace QV
