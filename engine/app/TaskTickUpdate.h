#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/SmartPtr.h"
#include "engine/core/Task.h"

namespace QV {
class AnimTree;
class GameNode;
class GameTree;
class MessageSender;

// "UpdateTask": makes the scene live once per frame. Ticks the game tree (unless its root is
// suspended), advances the animation tree (unless it is paused) and then delivers the messages
// queued during the frame. Holds the two trees for its whole life; the sender (the application)
// is borrowed and must outlive the task. Any of the three may be null. Main thread only.
class TaskTickUpdate : public iTask {
public:
    TaskTickUpdate(const SmartPtr<GameTree>& gameTree, const boost::shared_ptr<AnimTree>& animTree,
                   MessageSender* sender);
    ~TaskTickUpdate() override;

    // iTask
    void update(int32_t dt) override;

    // The tick walk: the node's update, then each child that is neither suspended nor obsolete,
    // first child first. A child is walked at most once per pass over its parent's list, so one
    // that a sibling's tick moves further down the list is not ticked twice; a child that its own
    // tick moves elsewhere does not lead the walk into its new parent's list.
    static void tickWalk(GameNode* node, int32_t dt);

private:
    SmartPtr<GameTree> gameTree;
    boost::shared_ptr<AnimTree> animTree;
    MessageSender* sender = nullptr;
};

}  // namespace QV
