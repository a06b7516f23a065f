#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/app/Task.h"
#include "engine/core/SmartPtr.h"

namespace QV {
class AnimTree;
class GameTree;

// "PurgeTask": once per frame, after drawing, unlinks and releases the nodes marked obsolete
// and takes the removed and finished animations out of the animation tree. Holds both trees for
// its whole life; either may be null. Main thread only.
class TaskPurge : public iTask {
public:
    TaskPurge(const SmartPtr<GameTree>& gameTree, const boost::shared_ptr<AnimTree>& animTree);
    ~TaskPurge() override;

    // iTask
    void update(int32_t dt) override;

private:
    SmartPtr<GameTree> gameTree;
    boost::shared_ptr<AnimTree> animTree;
};

}  // namespace QV
