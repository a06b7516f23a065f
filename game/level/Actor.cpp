// The task-owning part of level objects.
#include "game/level/Actor.h"

#include <boost/make_shared.hpp>

#include "engine/core/Lockable.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"

// ---- ActorLockHandle

ActorLockHandle::ActorLockHandle(boost::shared_ptr<QV::Lockable> counter, int32_t mode)
    : counter(std::move(counter)), mode(mode) {
    // A refused lock leaves the handle unlocked, so its release will not give back a count it
    // never took.
    locked = !this->counter || this->counter->lock(mode);
}

// A copy of an unlocked handle shares the counter but stays unlocked.
ActorLockHandle::ActorLockHandle(const ActorLockHandle& other) : counter(other.counter), mode(other.mode) {
    // The copy owns a count of its own.
    if (other.locked) locked = !counter || counter->lock(mode);
}

ActorLockHandle& ActorLockHandle::operator=(const ActorLockHandle& other) {
    // Without this guard, release would clear other.locked too and the handle would end unlocked.
    if (this == &other) return *this;
    // The old counter gets its count back before the handle switches to the other's counter.
    release();
    counter = other.counter;
    mode = other.mode;
    if (other.locked) locked = !counter || counter->lock(mode);
    return *this;
}

ActorLockHandle::~ActorLockHandle() { release(); }

void ActorLockHandle::release() {
    if (!locked) return;
    // Cleared before unlocking so a second release, such as from the destructor after an explicit
    // one, does nothing.
    locked = false;
    if (counter) counter->unlock();
}

// ---- Actor

Actor::Actor() : taskSystem(Level::taskSystemOfCurrent()), lock(boost::make_shared<QV::Lockable>()) {}

Actor::Actor(const Actor& /*other*/) : Actor() {}

Actor::~Actor() {
    // The animations list their actors unowned: this one must leave before it goes.
    QV::SmartPtr<TaskSystem> system = taskSystem.lock();
    // The actor leaves the animations only while the current level still has a task system.
    if (system && Level::taskSystemOfCurrent()) system->removeActorFromAnimations(this);
    // Running tasks are dropped whenever the link lives, whether or not a current level exists.
    if (system) system->dropRunningTasks(tasks);
}

int32_t Actor::updateTasks(int32_t dt) {
    QV::SmartPtr<TaskSystem> system = taskSystem.lock();
    // One live ActorLockHandle makes the count 1, so the task system skips this actor; dt comes
    // back unchanged either way.
    if (system && getLockCount() < 1) system->updateActor(this, dt);
    return dt;
}

bool Actor::canAddTask(Task* task) { return task && task->canBeAdded(); }

bool Actor::acceptsTask(Task* task) const { return acceptingTasks && task && task->getActor() == this; }

void Actor::onTaskAssigned(Task* /*task*/) {}

bool Actor::onTaskStart(Task* /*task*/) { return false; }

bool Actor::default_onTaskUpdate(Task* /*task*/, int32_t /*dt*/) { return false; }

void Actor::onTaskFinishing(Task* /*task*/) {}

void Actor::onTaskFinished(Task* /*task*/) {}

void Actor::onTaskCancel(Task* /*task*/) {}

GridNode* Actor::getGridNode() const { return getTarget().gridNode(); }

Task* Actor::addTask(const boost::shared_ptr<Task>& task) {
    if (!task) return nullptr;
    // The actor is set first so that task->getActor() below names this actor when asked.
    task->setActor(this);
    if (QV::SmartPtr<TaskSystem> system = taskSystem.lock()) {
        // A task whose actor is no live node has no one to ask.
        Actor* own = task->getActor();
        if (!own || own->canAddTask(task.get())) system->pending.push_back(task);
    }
    return task.get();
}

Task* Actor::addTaskAtFront(const boost::shared_ptr<Task>& task) {
    if (!task) return nullptr;
    task->setActor(this);
    // Unlike addTask, no canAddTask check is made before queueing at the front.
    if (QV::SmartPtr<TaskSystem> system = taskSystem.lock()) system->addTaskAtFront(task);
    return task.get();
}

void Actor::cancelTasks() {
    QV::SmartPtr<TaskSystem> system = taskSystem.lock();
    if (!system) return;
    // Each cancellation takes its entry out of the live list: a copy, holding every task.
    QV::QVVector<boost::shared_ptr<Task>> own;
    for (const boost::weak_ptr<Task>& entry : tasks) {
        if (boost::shared_ptr<Task> task = entry.lock()) own.push_back(task);
    }
    for (const boost::shared_ptr<Task>& task : own) {
        // A cancellation's hooks may already have taken a later task out of the list; the copy
        // keeps each task alive meanwhile.
        if (hasTask(task.get())) system->cancelSingleTask(task.get(), this);
    }
}

void Actor::cancelCurrentTask() {
    QV::SmartPtr<TaskSystem> system = taskSystem.lock();
    if (!system || tasks.empty()) return;
    // Only the first entry counts; an expired one leaves nothing to cancel.
    if (const boost::shared_ptr<Task> task = tasks[0].lock()) system->cancelSingleTask(task.get(), this);
}

void Actor::removeTask(const Task* task) {
    // Walking backwards keeps erasures from shifting entries not yet visited; expired entries are
    // pruned along the way, so [A, expired, A] with A leaves an empty list.
    for (int i = tasks.size() - 1; i >= 0; --i) {
        const boost::shared_ptr<Task> entry = tasks[i].lock();
        if (!entry || entry.get() == task) tasks.erase(tasks.begin() + i);
    }
}

bool Actor::hasTask(const Task* task) const {
    for (const boost::weak_ptr<Task>& entry : tasks) {
        // An expired entry locks to null, so it matches a null task.
        if (entry.lock().get() == task) return true;
    }
    return false;
}

bool Actor::runTaskUpdate(Task* task, int32_t dt) {
    const QV::LuaVar& own = getLuaTable();
    const QV::LuaVar hook = own.isTable() ? own.getField("onTaskUpdate") : QV::LuaVar();
    // A nil or false field falls back to the native default; any other true value is called with
    // the owner's table as self.
    if (!hook.toBool()) return default_onTaskUpdate(task, dt);
    return hook.call(own, task, dt).toBool();
}

// Taken in read mode on the actor's shared lock.
ActorLockHandle Actor::lockTasks() { return ActorLockHandle(lock, QV::Lockable::kRead); }

bool Actor::isIdle() {
    // Any entry, live or expired, counts as busy.
    if (!tasks.empty()) return false;
    QV::SmartPtr<TaskSystem> system = taskSystem.lock();
    // A pending task that pickNextTask finds for this actor makes it not idle.
    return !system || !system->pickNextTask(this);
}

TaskSystem* Actor::getTaskSystem() const { return taskSystem.lock().get(); }

// Without a lock object the count is 0, so updateTasks still runs the actor.
int32_t Actor::getLockCount() const { return lock ? lock->getLockCount() : 0; }
