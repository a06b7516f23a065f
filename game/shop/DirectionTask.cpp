#include "game/shop/DirectionTask.h"

#include "game/shop/Character.h"

DirectionTask::DirectionTask() { setLuaClass(kClassName); }

DirectionTask::~DirectionTask() = default;

bool DirectionTask::taskStart() {
    auto* character = dynamic_cast<Character*>(getActor());
    if (character && direction >= 0 && direction < kNoDirection) character->setDirection(direction);
    // Done with the turn: the refusal ends the task without an update.
    return false;
}
