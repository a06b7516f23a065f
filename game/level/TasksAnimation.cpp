#include "game/level/TasksAnimation.h"

#include "engine/lua/LuaVar.h"
#include "game/level/Actor.h"
#include "game/level/Level.h"
#include "game/level/TaskSystem.h"

namespace {

// The current level's task system's Lua function of that name, called as a method with the
// animation, when the script defined one.
void callTaskSystemHook(const char* name, TasksAnimation* animation) {
    TaskSystem* system = Level::taskSystemOfCurrent();
    if (!system) return;
    QV::SmartPtr<QV::GameNode> keep(system->isUnreferenced() ? nullptr : system);
    const QV::LuaVar& table = system->getLuaTable();
    if (!table.isTable()) return;
    const QV::LuaVar hook = table.getField(name);
    if (hook.isCallable()) hook.call(table, animation);
}

}  // namespace

TasksAnimation::TasksAnimation() { setLuaClass(kClassName); }

TasksAnimation::~TasksAnimation() = default;

bool TasksAnimation::canStart() const {
    if (exclusive) {
        const TaskSystem* system = Level::taskSystemOfCurrent();
        return !system || system->running.empty();
    }
    for (const Actor* actor : actors) {
        if (actor && actor->taskCount() > 0) return false;
    }
    return true;
}

int32_t TasksAnimation::updateChildren(int32_t dt, int32_t key) {
    // The hooks run scripts, which may drop every other owner.
    const QV::ModifierPtr keep = self();
    if (!started) {
        if (!canStart()) return dt;
        started = true;
        callTaskSystemHook("onAnimationStarted", this);
    }
    timer.update(dt);
    const int32_t left = QV::ModifierGroup::updateChildren(dt, key);
    QV::purgeModifierChildren(keep);
    if (!getContents().empty() || !getChildren().empty()) return left;
    // A step after the end (a second skip) reports nothing again.
    const bool endsNow = (getState() & kFinished) == 0;
    finish();
    if (endsNow && !finishReported) callTaskSystemHook("onAnimationFinished", this);
    return left;
}

void TasksAnimation::finish() {
    if (getState() & kFinished) return;
    QV::ModifierGroup::finish();
}
