#include "game/level/TaskSystem.h"

#include <climits>

#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/Modifier.h"
#include "game/level/Actor.h"
#include "game/level/Level.h"
#include "game/level/Task.h"
#include "game/level/TasksAnimation.h"

namespace {

// Skipping steps an animation with this time step, so that every timed step inside ends at once,
// and gives up after this many steps.
constexpr int32_t kSkipStepMs = 16777215;
constexpr int kMaxSkipSteps = 1000;
// The frame key of the animations' steps. A member attached in the frame whose key it carries is
// held back; no member carries this one (the trees' generations are never negative), so a step
// also runs what was attached in the current frame, as the animation a script has just built.
// The animations hang in no tree, so their members carry the application tree's generation (0
// before its first frame): a key of 0 would hold those back for ever.
constexpr int32_t kStepKey = INT32_MIN;
// Tries to start a pending task per actor and frame.
constexpr int kMaxPickAttempts = 999;

// A predicate may run a script that changes the lists: the walk goes by index, reading the size
// again at every step, and holds the task it asks about.
template <typename Visit>
bool visitTasks(const QV::QVVector<boost::shared_ptr<Task>>& list, Visit visit) {
    for (int i = 0; i < list.size(); ++i) {
        const boost::shared_ptr<Task> task = list[i];
        if (task && visit(task)) return true;
    }
    return false;
}

// Takes the first entry that is this item out of the list.
template <typename T>
void eraseFirst(QV::QVVector<boost::shared_ptr<T>>& list, const T* item) {
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].get() == item) {
            list.erase(list.begin() + i);
            return;
        }
    }
}

// Takes the task, and every entry whose task has gone, out of the actor's list.
void removeFromActor(Actor* actor, const Task* task) {
    if (!actor) return;
    QV::QVVector<boost::weak_ptr<Task>>& list = actor->tasks;
    for (int i = list.size() - 1; i >= 0; --i) {
        const boost::shared_ptr<Task> entry = list[i].lock();
        if (!entry || entry.get() == task) list.erase(list.begin() + i);
    }
}

// The ending both finishing and cancelling give a task.
void markEnded(Task* task) {
    task->setRemoved(true);
    task->setStatus(QV::Modifier::kFinished);
}

}  // namespace

// A script in a predicate may drop the level's reference to this node: the walks hold it. An
// unowned node (count 0) is not held, since letting go of that hold would delete it.
QV::SmartPtr<TaskSystem> TaskSystem::hold() { return QV::SmartPtr<TaskSystem>(isUnreferenced() ? nullptr : this); }

TaskSystem::TaskSystem() : QV::GameNode("TASKSYSTEM") { setLuaClass(kClassName); }

TaskSystem::~TaskSystem() = default;

void TaskSystem::tick(int32_t elapsedMs) {
    Level* level = Level::getCurrent();
    if (level && level->isSuspended()) return;
    const QV::SmartPtr<TaskSystem> keep = hold();
    // Animations may be added, finished or removed by the steps below.
    const QV::QVVector<boost::shared_ptr<TasksAnimation>> copy = animations;
    for (const boost::shared_ptr<TasksAnimation>& animation : copy) {
        if (!animation || !stepAnimation(animation.get(), elapsedMs)) continue;
        animation->finish();
        eraseFirst(animations, animation.get());
    }
}

void TaskSystem::updateActor(Actor* actor, int32_t dt) {
    if (!actor) return;
    const QV::SmartPtr<TaskSystem> keep = hold();
    const bool held = isActorInAnimation(actor);
    boost::shared_ptr<Task> current;
    for (const boost::weak_ptr<Task>& entry : actor->tasks) {
        current = entry.lock();
        if (current) break;
    }
    if (current) {
        if (!updateTask(current.get(), actor, dt)) return;
        finishTask(current.get(), actor);
        // The next task starts in the next frame.
        return;
    }
    for (int attempt = 0; attempt < kMaxPickAttempts; ++attempt) {
        if (held || !actor->isAcceptingTasks() || !actor->tasks.empty()) return;
        const boost::shared_ptr<Task> next = pickNextTask(actor);
        if (!next) return;
        assignAndStart(next, actor);
        // A refused task was cancelled: it leaves the queue.
        eraseFirst(pending, next.get());
    }
}

boost::shared_ptr<Task> TaskSystem::pickNextTask(Actor* actor) {
    if (!actor || !actor->isAcceptingTasks()) return {};
    boost::shared_ptr<Task> found;
    visitTasks(pending, [&](const boost::shared_ptr<Task>& task) {
        if (task->getActor() != actor) return false;
        found = task;
        return true;
    });
    return found;
}

bool TaskSystem::assignAndStart(const boost::shared_ptr<Task>& task, Actor* actor) {
    if (!task) return false;
    const QV::SmartPtr<TaskSystem> keep = hold();
    task->setActor(actor);
    if (actor) actor->tasks.push_back(task);
    const bool started = task->startTask();
    if (skipping) skipping = task->skippable;
    if (!started) {
        cancelTask(task.get(), actor);
        return false;
    }
    running.push_back(task);
    eraseFirst(pending, task.get());
    return true;
}

bool TaskSystem::updateTask(Task* task, Actor* /*actor*/, int32_t dt) {
    if (!task) return false;
    // Both are asked whatever the first answers.
    bool done = task->tickTask(dt);
    if (skipping && task->skipTask()) done = true;
    return done;
}

void TaskSystem::finishTask(Task* task, Actor* actor) {
    if (!task) return;
    const QV::SmartPtr<TaskSystem> keep = hold();
    const boost::shared_ptr<QV::BaseObject> held = task->sharedFromThis();
    task->finishTask();
    removeFromActor(actor, task);
    markEnded(task);
    eraseFirst(running, task);
}

void TaskSystem::cancelTask(Task* task, Actor* actor) {
    if (!task) return;
    const QV::SmartPtr<TaskSystem> keep = hold();
    const boost::shared_ptr<QV::BaseObject> held = task->sharedFromThis();
    task->cancelTask();
    removeFromActor(actor, task);
    markEnded(task);
}

void TaskSystem::cancelAllTasksFor(Actor* actor, bool walksOnly) {
    if (!actor) return;
    const QV::SmartPtr<TaskSystem> keep = hold();
    auto qualifies = [&](const Task& task) { return task.getActor() == actor && (!walksOnly || task.isWalk()); };
    // By index: a cancellation may change the list; the size is read again at every step.
    for (int i = 0; i < pending.size();) {
        const boost::shared_ptr<Task> task = pending[i];
        if (!task || !qualifies(*task)) {
            ++i;
            continue;
        }
        cancelTask(task.get(), actor);
        if (i < pending.size() && pending[i] == task) pending.erase(pending.begin() + i);
    }
    // Each cancellation takes its entry out of the actor's list: a copy, taken before the first.
    QV::QVVector<boost::shared_ptr<Task>> own;
    for (const boost::weak_ptr<Task>& entry : actor->tasks) {
        if (boost::shared_ptr<Task> task = entry.lock()) own.push_back(task);
    }
    for (const boost::shared_ptr<Task>& task : own) {
        if (!walksOnly || task->isWalk()) cancelTask(task.get(), actor);
    }
}

int32_t TaskSystem::countTasksMatching(const TaskPredicate& predicate) {
    if (predicate.empty()) return 0;
    int32_t count = 0;
    auto countOne = [&](const boost::shared_ptr<Task>& task) {
        if (predicate(*task)) ++count;
        return false;
    };
    const QV::SmartPtr<TaskSystem> keep = hold();
    visitTasks(running, countOne);
    visitTasks(pending, countOne);
    return count;
}

boost::shared_ptr<Task> TaskSystem::findPendingTask(const TaskPredicate& predicate) {
    if (predicate.empty()) return {};
    boost::shared_ptr<Task> found;
    const QV::SmartPtr<TaskSystem> keep = hold();
    visitTasks(pending, [&](const boost::shared_ptr<Task>& task) {
        if (!predicate(*task)) return false;
        found = task;
        return true;
    });
    return found;
}

bool TaskSystem::isActorInAnimation(const Actor* actor) const {
    for (const boost::shared_ptr<TasksAnimation>& animation : animations) {
        if (!animation) continue;
        if (animation->exclusive) return true;
        for (const Actor* listed : animation->actors) {
            if (actor && listed == actor) return true;
        }
    }
    return false;
}

// ---- Scripted animations

TasksAnimation* TaskSystem::createAnimation(const QV::utf8string& name, const QV::LuaVar& params,
                                            const QV::LuaVar& root) {
    if (!table.isTable()) return nullptr;
    const QV::SmartPtr<TaskSystem> keep = hold();
    // A level without scripted animations has no "createAnimation": nothing to make, nothing to log.
    const QV::LuaVar script = table.getField("createAnimation");
    if (!script.isCallable()) return nullptr;
    QV::LuaCallArgs call(script);
    call.add(table);
    call.add(name);
    call.add(params);
    call.add(root);
    const QV::LuaVar made = call.run(true);
    QV::Modifier* modifier = nullptr;
    if (!made.toObject(modifier)) return nullptr;
    return dynamic_cast<TasksAnimation*>(modifier);
}

TasksAnimation* TaskSystem::getScriptedAnimation(const QV::utf8string& name) {
    for (const boost::shared_ptr<TasksAnimation>& animation : animations) {
        if (animation && animation->getName() == name) return animation.get();
    }
    return nullptr;
}

bool TaskSystem::stepAnimation(QV::Modifier* animation, int32_t dt) {
    if (!animation) return false;
    const QV::SmartPtr<TaskSystem> keep = hold();
    // The step runs scripts, which may drop the animation's other owners.
    const boost::shared_ptr<QV::BaseObject> held = animation->sharedFromThis();
    animation->updateChildren(dt, kStepKey);
    return animation->isRemoved() || animation->isFinished();
}

bool TaskSystem::skipAnimation(QV::Modifier* animation) {
    if (!animation) return false;
    const QV::SmartPtr<TaskSystem> keep = hold();
    // The steps run scripts, which may drop the animation's other owners.
    const boost::shared_ptr<QV::BaseObject> held = animation->sharedFromThis();
    const bool wasSkipping = skipping;
    skipping = true;
    int steps = 0;
    while (true) {
        animation->updateChildren(kSkipStepMs, kStepKey);
        if (++steps >= kMaxSkipSteps) {
            skipping = wasSkipping;
            return false;
        }
        if (animation->isRemoved() || animation->isFinished()) break;
    }
    animation->finish();
    skipping = wasSkipping;
    return true;
}

bool TaskSystem::hasSkippableAnimation() const {
    for (const boost::shared_ptr<TasksAnimation>& animation : animations) {
        if (!animation) continue;
        if (animation->animSkippable) return true;
        if (animation->timer.isExpired() && !animation->hasUnskippableTask()) return true;
    }
    return false;
}
