/*
 * Implements the work hooks by first locking the weakly held work object. Without it, each method
 * takes its fallback and calls no script: added, not started, finished at once, no click, no
 * target, no cancel hook. Script hooks go through callIfPresent, so a missing hook answers nil.
 * Methods that run scripts first take a shared reference to the task, so a script that ends the
 * task cannot destroy it during the call.
 */
#include "game/level/WorkTask.h"

#include <boost/make_shared.hpp>

#include "engine/lua/LuaVar.h"
#include "game/level/Actor.h"
#include "game/level/Grid.h"
#include "game/level/Level.h"
#include "game/level/Object.h"

namespace {

// table[name](table, args...) when the table holds a true value there; nil otherwise (a failing
// call answers nil as well).
template <typename... Args>
QV::LuaVar callIfPresent(const QV::LuaVar& table, const char* name, const Args&... args) {
    // A non-table answers nil. This covers the nil table levelTable returns when there is no
    // current level.
    if (!table.isTable()) return {};
    const QV::LuaVar function = table.getField(name);
    // A nil or false field is no hook, so the caller gets nil.
    if (!function.toBool()) return {};
    return function.call(table, args...);
}

// Only a boolean false counts, so nil (no hook, no table, failed call) never refuses. With no
// "onAddWorkTaskOn", for example, canBeAdded answers true.
bool isExplicitFalse(const QV::LuaVar& value) { return value.isBoolean() && !value.toBool(); }

// Nil without a current level, which callIfPresent turns into a nil answer.
QV::LuaVar levelTable() {
    Level* level = Level::getCurrent();
    return level ? level->getLuaTable() : QV::LuaVar();
}

}  // namespace

WorkTask::WorkTask() { setLuaClass(kClassName); }

// Delegates so that the Lua class is set. A "none" target leaves no lock.
WorkTask::WorkTask(Object* object, const Target& target) : WorkTask() {
    workObject = object;
    if (!target.isNone()) setPositionLock(target);
}

WorkTask::~WorkTask() = default;

// ---- LuaObject

void WorkTask::setup(const QV::LuaVar& desc) {
    // The description's setters run scripts.
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    // The base set-up runs first; the two keys below are then applied on top of it.
    Task::setup(desc);
    if (!desc.isTable()) return;
    const QV::LuaVar target = desc.getField("target");
    if (target.toBool()) {
        const Target place(target);
        // Only a target of the object kind replaces the work object; other kinds leave it as it
        // was.
        if (place.getKind() == Target::kObject) workObject = place.getObject();
    }
    const QV::LuaVar lock = desc.getField("positionLock");
    if (lock.toBool()) setPositionLock(Target(lock));
}

// ---- Task

bool WorkTask::canBeAdded() {
    const QV::SmartPtr<Object> object = workObject.lock();
    if (!object) return true;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    return !isExplicitFalse(callIfPresent(object->getLuaTable(), "onAddWorkTaskOn", this));
}

bool WorkTask::taskStart() {
    const QV::SmartPtr<Object> object = workObject.lock();
    if (!object) return false;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    QV::LuaVar answer = callIfPresent(levelTable(), "onWorkStart", this);
    // Traces: if the level answers nil or true, the task starts and the object is not asked. If
    // the level answers false, the object's answer decides; if the object has no hook, that answer
    // is nil and the task still starts.
    if (isExplicitFalse(answer)) {
        answer = callIfPresent(object->getLuaTable(), "onWorkStart", this);
        Actor* actor = getActor();
        // The object's hook may have ended the actor's node: asked again after it.
        if (actor) {
            const QV::LuaVar actorTable = actor->getLuaTable();
            callIfPresent(actorTable, "onActorWorkStart", this, answer);
        }
    }
    return answer.isNil() || answer.toBool();
}

void WorkTask::taskFinish() {
    const QV::SmartPtr<Object> object = workObject.lock();
    if (!object) return;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    // Called unconditionally in this order, whatever each hook answers.
    callIfPresent(levelTable(), "onWorkFinish", this);
    callIfPresent(object->getLuaTable(), "onWorkFinish", this);
    if (Actor* actor = getActor()) {
        const QV::LuaVar actorTable = actor->getLuaTable();
        callIfPresent(actorTable, "onActorWorkFinish", this);
    }
}

void WorkTask::cancel() {
    const QV::SmartPtr<Object> object = workObject.lock();
    if (!object) return;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    callIfPresent(object->getLuaTable(), "onWorkCancel", this);
}

bool WorkTask::click(float x, float y) {
    const QV::SmartPtr<Object> object = workObject.lock();
    if (!object) return false;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    // A missing hook answers nil, which reads as false (click not handled).
    return callIfPresent(object->getLuaTable(), "onWorkClick", this, x, y).toBool();
}

Target WorkTask::getWorkTarget() {
    const QV::SmartPtr<Object> object = workObject.lock();
    return object ? object->getTarget() : Target();
}

QV::SmartPtr<Object> WorkTask::getMouseOverObject() {
    QV::SmartPtr<Object> object = workObject.lock();
    if (!object) return {};
    const QV::LuaVar& own = object->getLuaTable();
    // A missing table or a false or nil flag gives no object, so input is not blocked.
    if (!own.isTable() || !own.getField("blockInputDuringWork").toBool()) return {};
    return object;
}

bool WorkTask::taskUpdate(int32_t dt) {
    const QV::SmartPtr<Object> object = workObject.lock();
    // Without a work object the task is done at once, so it cannot wait for ever.
    if (!object) return true;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    // Both are asked: the object's work step runs every frame, even the frame the timer ends.
    const bool timerDone = Task::taskUpdate(dt);
    const bool workDone = object->runWorkUpdate(this, dt);
    return timerDone || workDone;
}

// ---- WorkTask

Object* WorkTask::getWorkObject() const { return workObject.lock().get(); }

void WorkTask::setWorkObject(Object* object) { workObject = object; }

void WorkTask::setPositionLock(const Target& target) {
    GridNode* node = target.gridNode();
    if (!node) return;
    // The lock takes the node's own X and Y and replaces the stored one. A target with no grid
    // node returns before this line and keeps the earlier lock.
    positionLock = boost::make_shared<GridNodeLock>(GridNodeLock::kPosition, node->getX(), node->getY(), node);
}
