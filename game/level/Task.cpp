/*
 * Runs a task either inside a modifier tree or through the scheduler. The modifier steps hold the
 * task through its own shared pointer while scripts run, then pass start, step and finish to the
 * task system taken at construction. The actor is kept as a raw pointer that counts only while its
 * node lives, and can be looked up by name later.
 */
#include "game/level/Task.h"

#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/scene/GameNode.h"
#include "game/level/Actor.h"
#include "game/level/Level.h"
#include "game/level/TaskSystem.h"

// The task system is fixed here. A task built while no level is current keeps none, so
// modifierStart then finishes it unassigned.
Task::Task() : taskSystem(Level::taskSystemOfCurrent()) { setLuaClass(kClassName); }

Task::Task(Actor* value) : Task() { setActor(value); }

Task::Task(int32_t duration) : Task() { timer.setDuration(duration); }

Task::~Task() = default;

// ---- The modifier steps

int32_t Task::modifierUpdate(int32_t dt) {
    // A task already finished by a script or by the scheduler hands the whole dt on.
    // modifierFinish then returns at once.
    if (isFinished()) {
        modifierFinish();
        return dt;
    }
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();  // the hooks run scripts
    Actor* own = getActor();
    const QV::SmartPtr<TaskSystem> system = taskSystem.lock();
    // Without a task system it answers -1 on every step, as an unfinished task does, and is never
    // finished from here.
    if (!system) return -1;
    if (!system->updateTask(this, own, dt)) return -1;
    modifierFinish();
    return dt;
}

void Task::modifierStart() {
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    const QV::LuaVar& own = getLuaTable();
    if (own.isTable() && !QV::LuaVar::fieldIsFalse(own["condition"])) {
        // A missing or failing "evaluateActorSetting" answers nil: the condition does not hold.
        if (!own.getField("evaluateActorSetting").call(own, "condition").toBool()) {
            setStatus(kFinished);
            return;
        }
    }
    const QV::SmartPtr<TaskSystem> system = taskSystem.lock();
    // keep holds the task as a BaseObject, but the scheduler needs a Task. A failed cast ends it
    // like a refusal.
    const boost::shared_ptr<Task> task = boost::dynamic_pointer_cast<Task>(keep);
    if (!system || !task || !system->assignAndStart(task, getActor())) setStatus(kFinished);
}

void Task::modifierFinish() {
    if (isFinished()) return;
    // Marked first: a hook below that finishes the task again finds it finished.
    setStatus(kFinished);
    const QV::SmartPtr<TaskSystem> system = taskSystem.lock();
    if (!system) return;
    // finishTask runs hooks that may drop the task's other owners, so it is held until they
    // return.
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    system->finishTask(this, getActor());
}

// ---- Task

bool Task::canBeAdded() { return true; }

bool Task::taskStart() { return true; }

bool Task::tick(int32_t dt) { return taskUpdate(dt); }

void Task::taskFinish() {}

void Task::cancel() {}

bool Task::click(float /*x*/, float /*y*/) { return false; }

bool Task::skip() { return true; }

Target Task::getWorkTarget() { return Target(); }

QV::SmartPtr<Object> Task::getMouseOverObject() { return {}; }

bool Task::taskUpdate(int32_t dt) {
    // Timer::update adds with saturation: an endless run of steps never wraps the time round.
    timer.update(dt);
    return timer.isExpired();
}

// ---- Actor

void Task::setActor(Actor* value) {
    actor = value;
    // A null value clears both, so getActor falls back to the name lookup again.
    actorNode = dynamic_cast<QV::GameNode*>(value);
}

Actor* Task::getActor() const {
    if (!actor && !actorName.empty()) {
        Level* level = Level::getCurrent();
        QV::GameNode* found = level ? level->findChild(actorName, true) : nullptr;
        actor = dynamic_cast<Actor*>(found);
        // The node is linked only when it carries an actor. Otherwise both stay empty and the next
        // call searches again.
        actorNode = found && actor ? found : nullptr;
    }
    // A node deleted since would leave actor dangling. The expired weak link keeps that pointer
    // from being returned.
    return actorNode.expired() ? nullptr : actor;
}

TaskSystem* Task::getTaskSystem() const { return taskSystem.lock().get(); }
