#include "game/level/Task.h"

#include "engine/lua/LuaVar.h"
#include "engine/scene/GameNode.h"
#include "game/level/Actor.h"
#include "game/level/Level.h"
#include "game/level/TaskSystem.h"

Task::Task() : taskSystem(Level::taskSystemOfCurrent()) { setLuaClass(kClassName); }

Task::Task(int32_t duration) : Task() { timer.setDuration(duration); }

Task::~Task() = default;

// ---- Modifier

int32_t Task::update(int32_t dt) {
    if (isFinished()) return dt;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();  // the hooks run scripts
    Actor* own = getActor();
    const QV::SmartPtr<TaskSystem> system = taskSystem.lock();
    if (!system) return -1;
    if (!system->updateTask(this, own, dt)) return -1;
    finish();
    return dt;
}

void Task::start() {
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    const QV::LuaVar& own = getLuaTable();
    if (own.isTable() && own.getField("condition").toBool()) {
        const QV::LuaVar evaluate = own.getField("evaluateActorSetting");
        if (!evaluate.isCallable() || !evaluate.call(own, "condition").toBool()) {
            setStatus(kFinished);
            return;
        }
    }
    const QV::SmartPtr<TaskSystem> system = taskSystem.lock();
    const boost::shared_ptr<Task> task = boost::dynamic_pointer_cast<Task>(keep);
    if (!system || !task || !system->assignAndStart(task, getActor())) setStatus(kFinished);
}

void Task::finish() {
    if (isFinished()) return;
    // Marked first: a hook below that finishes the task again finds it finished.
    setStatus(kFinished);
    const QV::SmartPtr<TaskSystem> system = taskSystem.lock();
    if (!system) return;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    system->finishTask(this, getActor());
}

// ---- Task

bool Task::canBeAdded() { return true; }

bool Task::startTask() { return true; }

bool Task::tickTask(int32_t dt) { return updateTask(dt); }

void Task::finishTask() {}

void Task::cancelTask() {}

bool Task::click(float /*x*/, float /*y*/) { return false; }

bool Task::skipTask() { return true; }

Target Task::getWorkTarget() { return Target(); }

QV::SmartPtr<Object> Task::getMouseOverObject() { return {}; }

bool Task::updateTask(int32_t dt) {
    if (timer.isRunning()) timer.time += dt;
    return timer.isExpired();
}

// ---- Actor

void Task::setActor(Actor* value) {
    actor = value;
    actorNode = dynamic_cast<QV::GameNode*>(value);
}

Actor* Task::getActor() const { return actorNode.expired() ? nullptr : actor; }

TaskSystem* Task::getTaskSystem() const { return taskSystem.lock().get(); }
