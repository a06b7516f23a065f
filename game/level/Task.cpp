#include "game/level/Task.h"

#include "engine/scene/GameNode.h"
#include "game/level/Actor.h"

Task::Task() { setLuaClass(kClassName); }

Task::~Task() = default;

bool Task::canBeAdded() { return true; }

bool Task::click(float /*x*/, float /*y*/) { return false; }

Target Task::getWorkTarget() { return Target(); }

QV::SmartPtr<Object> Task::getMouseOverObject() { return {}; }

void Task::setActor(Actor* value) {
    actor = value;
    actorNode = dynamic_cast<QV::GameNode*>(value);
}

Actor* Task::getActor() const { return actorNode.expired() ? nullptr : actor; }
