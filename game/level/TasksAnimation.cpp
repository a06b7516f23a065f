#include "game/level/TasksAnimation.h"

#include <vector>

#include "engine/lua/LuaVar.h"
#include "game/level/Actor.h"
#include "game/level/Level.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"

TasksAnimation::TasksAnimation() { setLuaClass(kClassName); }

TasksAnimation::~TasksAnimation() = default;

void TasksAnimation::callTaskSystemHook(const char* name) {
    TaskSystem* system = Level::taskSystemOfCurrent();
    if (!system) return;
    QV::SmartPtr<QV::GameNode> keep(system->isUnreferenced() ? nullptr : system);
    const QV::LuaVar& table = system->getLuaTable();
    if (!table.isTable()) return;
    const QV::LuaVar hook = table.getField(name);
    if (hook.isCallable()) hook.call(table, this);
}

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
        // The copy kept in the list holds the lock: one count per actor, whatever the handle's
        // own copies do meanwhile.
        for (Actor* actor : actors) {
            if (actor) locks.push_back(actor->lockTasks());
        }
        started = true;
        callTaskSystemHook("onAnimationStarted");
    }
    timer.update(dt);
    const int32_t left = QV::ModifierGroup::updateChildren(dt, key);
    QV::purgeModifierChildren(keep);
    if (!getContents().empty() || !getChildren().empty()) return left;
    // A step after the end (a second skip) reports nothing again.
    const bool endsNow = (getState() & kFinished) == 0;
    finish();
    if (endsNow && !finishReported) callTaskSystemHook("onAnimationFinished");
    return left;
}

void TasksAnimation::finish() {
    if (getState() & kFinished) return;
    QV::ModifierGroup::finish();
    for (ActorLockHandle& lock : locks) lock.release();
    locks.clear();
}

bool TasksAnimation::hasUnskippableTask() const {
    // A long chain of continuations nests as deep as it is long: a work list, not recursion.
    std::vector<const QV::Modifier*> open{this};
    while (!open.empty()) {
        const QV::Modifier* member = open.back();
        open.pop_back();
        const auto* task = dynamic_cast<const Task*>(member);
        if (task && !task->skippable) return true;
        for (const QV::ModifierPtr& child : member->getChildren()) {
            if (child) open.push_back(child.get());
        }
        const auto* group = dynamic_cast<const QV::ModifierGroup*>(member);
        if (!group || !group->hasContents()) continue;
        for (const QV::ModifierPtr& content : group->getContents()) {
            if (content) open.push_back(content.get());
        }
    }
    return false;
}
