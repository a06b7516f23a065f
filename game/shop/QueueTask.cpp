#include "game/shop/QueueTask.h"

#include "game/shop/Character.h"
#include "game/shop/QueuePosition.h"

namespace {

// The actor's queue place while the actor is a character holding one.
boost::shared_ptr<QueuePosition> queuePlaceOf(Actor* actor) {
    auto* character = dynamic_cast<Character*>(actor);
    return character ? character->getQueueLink() : boost::shared_ptr<QueuePosition>();
}

}  // namespace

QueueTask::QueueTask() { setLuaClass(kClassName); }

QueueTask::~QueueTask() = default;

bool QueueTask::taskStart() {
    if (const boost::shared_ptr<QueuePosition> place = queuePlaceOf(getActor())) {
        const Target spot = place->getTarget();
        if (spot.getKind() == Target::kObject && spot.getObject()) setWorkObject(spot.getObject());
    }
    return WorkTask::taskStart();
}

void QueueTask::cancel() {
    // A slot may let go of the task.
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    cancelledSignal();
}

Target QueueTask::getWorkTarget() { return Target::ofQueuePlace(queuePlaceOf(getActor()).get()); }

// GCC takes the group key inside boost's connect for unset.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
boost::signals2::connection QueueTask::connectCancelled(const std::function<void()>& slot) {
    return cancelledSignal.connect(slot);
}
#pragma GCC diagnostic pop
