// The task-owning part of level objects.
#include "game/level/Actor.h"

#include <boost/make_shared.hpp>

#include "engine/core/Lockable.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"

Actor::Actor() : taskSystem(Level::taskSystemOfCurrent()), lock(boost::make_shared<QV::Lockable>()) {}

Actor::Actor(const Actor& /*other*/) : Actor() {}

Actor::~Actor() = default;

int32_t Actor::updateTasks(int32_t dt) {
    QV::SmartPtr<TaskSystem> system = taskSystem.lock();
    if (system && getLockCount() < 1) system->updateActor(this, dt);
    return dt;
}

GridNode* Actor::getTargetNode() const { return getTarget().gridNode(); }

Task* Actor::addTask(const boost::shared_ptr<Task>& task) {
    if (!task) return nullptr;
    task->setActor(this);
    if (QV::SmartPtr<TaskSystem> system = taskSystem.lock()) {
        // A task whose actor is no live node has no one to ask.
        if (!task->getActor() || task->canBeAdded()) system->pending.push_back(task);
    }
    return task.get();
}

TaskSystem* Actor::getTaskSystem() const { return taskSystem.lock().get(); }

int32_t Actor::getLockCount() const { return lock ? lock->getLockCount() : 0; }
