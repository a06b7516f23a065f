#include "game/shop/LeaveQueueTask.h"

#include "game/shop/Character.h"
#include "game/shop/Queue.h"
#include "game/shop/QueuePosition.h"

LeaveQueueTask::LeaveQueueTask() { setLuaClass(kClassName); }

LeaveQueueTask::~LeaveQueueTask() = default;

bool LeaveQueueTask::taskStart() {
    leaveQueue();
    return true;
}

void LeaveQueueTask::cancel() { leaveQueue(); }

void LeaveQueueTask::leaveQueue() {
    // The scheduler holds the actor while it starts or cancels the task.
    auto* character = dynamic_cast<Character*>(getActor());
    if (!character) return;
    const boost::shared_ptr<QueuePosition> place = character->getQueueLink();
    if (!place) return;
    // The queue is taken before the place is given up; the link signals run scripts, which may
    // drop the queue's owner.
    Queue* queue = place->getQueue();
    const boost::shared_ptr<QV::BaseObject> keepQueue = queue ? queue->sharedFromThis() : nullptr;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    character->resetQueueLink();
    if (!queue) return;
    if (queue->collapse) queue->collapseLines();
    if (queue->groupedLines) queue->regroupLines();
    if (queue->rearrange) queue->rearrangeLines();
}
