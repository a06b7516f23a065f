// The level object's work: the work tasks at it and of it, the work step a script may replace,
// and the start of work, which withdraws the stock hint about the object.
#include <boost/shared_ptr.hpp>

#include "engine/lua/LuaVar.h"
#include "game/feedback/HintManager.h"
#include "game/level/Level.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "game/progress/KavPlayer.h"

namespace {

// The hint the shop shows while a stocked object runs low.
constexpr const char* kStockHint = "Stock";

}  // namespace

// Each entry is a weak pointer: an expired one locks to null, the cast of null gives null, and the
// entry is skipped; the first live WorkTask decides.
bool Object::hasWorkTask() const {
    for (const boost::weak_ptr<Task>& entry : tasks) {
        const boost::shared_ptr<Task> task = entry.lock();
        if (dynamic_cast<const WorkTask*>(task.get())) return true;
    }
    return false;
}

// Counts the tasks in the current level's task system whose work object is this object; 0 when
// there is no task system.
int32_t Object::workTaskCount() const {
    TaskSystem* system = Level::taskSystemOfCurrent();
    if (!system) return 0;
    return system->countTasksMatching([this](Task& task) {
        const auto* work = dynamic_cast<const WorkTask*>(&task);
        return work && work->getWorkObject() == this;
    });
}

// Counts only pending tasks whose actor is this object and that are WorkTasks, so unlike
// workTaskCount it looks at the actor, not the work object.
int32_t Object::pendingWorkTaskCount() const {
    TaskSystem* system = Level::taskSystemOfCurrent();
    if (!system) return 0;
    const Actor* self = this;
    int32_t count = 0;
    for (const boost::shared_ptr<Task>& task : system->getPending()) {
        if (task->getActor() == self && dynamic_cast<const WorkTask*>(task.get())) ++count;
    }
    return count;
}

bool Object::runWorkUpdate(WorkTask* task, int32_t dt) {
    const QV::LuaVar& own = getLuaTable();
    const QV::LuaVar scripted = own.isTable() ? own.getField("onWorkUpdate") : QV::LuaVar();
    // A nil or false onWorkUpdate in the object's Lua table falls back to the built-in step.
    if (!scripted.toBool()) return default_onWorkUpdate(task, dt);
    // Holds the object while the script runs, since the script may drop its last other reference.
    QV::SmartPtr<QV::GameNode> keep(this);
    return scripted.call(own, task, dt).toBool();
}

bool Object::onWorkStart(WorkTask* /*task*/) {
    const QV::LuaVar& own = getLuaTable();
    const QV::LuaVar notify = own.isTable() ? own.getField("notifyObjectId") : QV::LuaVar();
    Level* level = Level::getCurrent();
    if (!notify.isString() || !level) return true;
    const Object* stocked = level->getObject(notify.toString());
    // The hint is withdrawn only while the named object uses stock and its shown count is below
    // the maximum.
    if (!stocked || !stocked->usesStock || stocked->displayStock >= stocked->maxStock) return true;
    KavPlayer* player = Level::currentProfile();
    HintManager* hints = player ? player->hintManager.get() : nullptr;
    if (!hints) return true;
    // Every path returns true: the hint step never stops work from starting.
    if (Hint* request = HintManager::findRequest(hints->getRequests(), kStockHint, this)) hints->revokeRequest(request);
    return true;
}
