#include "game/level/TaskSystem.h"

#include <boost/make_shared.hpp>

#include <climits>

#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/Modifier.h"
#include "game/level/Actor.h"
#include "game/level/Level.h"
#include "game/level/Task.h"
#include "game/level/Target.h"
#include "game/level/TasksAnimation.h"
#include "game/level/WorkTask.h"
#include "game/progress/KavPlayer.h"

namespace {

// Skipping steps an animation with this time step, so that every timed step inside ends at once,
// and gives up after this many steps.
constexpr int32_t kSkipStepMs = 16777215;
constexpr int kMaxSkipSteps = 1000;
// Animations the skip control runs to their end at most.
constexpr int kMaxSkippedAnimations = 999;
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

// The ending both finishing and cancelling give a task.
void markEnded(Task* task) {
    task->setRemoved(true);
    task->setStatus(QV::Modifier::kFinished);
}

// The index of the task's first entry, or -1.
int indexOf(const QV::QVVector<boost::shared_ptr<Task>>& list, const Task* task) {
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].get() == task) return i;
    }
    return -1;
}

// The function of that name in the table, called as a method with the task's table; nil when
// the table or the function is missing or the call fails (logged by the call).
QV::LuaVar callTableHook(const QV::LuaVar& table, const char* name, Task* task) {
    if (!table.isTable()) return {};
    const QV::LuaVar hook = table.getField(name);
    if (!hook.isCallable()) return {};
    return hook.call(table, task);
}

// The actor's hook of that name on its owner's Lua table (a script's function replaces the
// native default bound there).
QV::LuaVar callActorHook(Actor* actor, const char* name, Task* task) {
    return callTableHook(actor->getLuaTable(), name, task);
}

// The node that carries the actor, held while a scheduler operation runs its scripts. An
// unowned node (count 0) is not held, since letting go of that hold would delete it.
QV::SmartPtr<QV::GameNode> holdActor(Actor* actor) {
    auto* node = dynamic_cast<QV::GameNode*>(actor);
    return QV::SmartPtr<QV::GameNode>(node && !node->isUnreferenced() ? node : nullptr);
}

// Whether the actor must walk to the target first: a point, or a sprite, object, queue place or
// grid cell that is still there, whose world position differs from the actor's. Compared
// exactly; a NaN on either side counts as different.
bool needsWalk(const Target& target, const QV::Point_t<float>& position) {
    const int32_t kind = target.getKind();
    if (kind < Target::kSprite || kind > Target::kPoint) return false;
    const QV::Point_t<float> there = target.worldPosition();
    return !(position.x == there.x) || !(position.y == there.y);
}

// The walk maker shared by every task system.
TaskSystem::WalkMaker& walkMaker() {
    static TaskSystem::WalkMaker maker;
    return maker;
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
        if (!animation) continue;
        // Ended meanwhile (skipped, removed or finished by a script): not stepped again.
        const bool ended = animation->isRemoved() || (animation->getState() & QV::Modifier::kFinished);
        if (!ended && !stepAnimation(animation.get(), elapsedMs)) continue;
        animation->finish();
        eraseFirst(animations, animation.get());
    }
}

// ---- Queueing

Task* TaskSystem::addTask(const QV::LuaVar& value) {
    const boost::shared_ptr<Task> task = boost::dynamic_pointer_cast<Task>(QV::Modifier::modifierFromLua(value));
    return task && queueTask(task, false) ? task.get() : nullptr;
}

Task* TaskSystem::addTaskAtFront(const QV::LuaVar& value) {
    const boost::shared_ptr<Task> task = boost::dynamic_pointer_cast<Task>(QV::Modifier::modifierFromLua(value));
    return task && queueTask(task, true) ? task.get() : nullptr;
}

bool TaskSystem::addTaskAtFront(const boost::shared_ptr<Task>& task) { return task && queueTask(task, true); }

bool TaskSystem::queueTask(const boost::shared_ptr<Task>& task, bool atFront) {
    const QV::SmartPtr<TaskSystem> keep = hold();
    if (Actor* actor = task->getActor()) {
        const QV::SmartPtr<QV::GameNode> keepActor = holdActor(actor);
        if (!actor->canAddTask(task.get())) return false;
    }
    if (atFront) {
        pending.insert(pending.begin(), task);
    } else {
        pending.push_back(task);
    }
    return true;
}

// ---- Scheduling

boost::shared_ptr<Task> TaskSystem::pickNextTask(Actor* actor) {
    if (!actor) return {};
    const QV::SmartPtr<TaskSystem> keep = hold();
    const QV::SmartPtr<QV::GameNode> keepActor = holdActor(actor);
    // Over a copy holding every task: the script may change the queue; a task it adds is not
    // asked about, one it takes out is passed over.
    const QV::QVVector<boost::shared_ptr<Task>> queued = pending;
    for (int i = 0; i < queued.size(); ++i) {
        const boost::shared_ptr<Task>& task = queued[i];
        if (!task) continue;
        const bool listed = (i < pending.size() && pending[i] == task) || indexOf(pending, task.get()) >= 0;
        if (!listed) continue;
        Actor* own = task->getActor();
        if (own && own != actor) continue;
        // Taken only while still queued: the script may have cancelled what it accepts.
        if (callActorHook(actor, "acceptsTask", task.get()).toBool() && indexOf(pending, task.get()) >= 0) return task;
    }
    return {};
}

bool TaskSystem::assignAndStart(const boost::shared_ptr<Task>& task, Actor* actor) {
    if (!task) return false;
    const QV::SmartPtr<TaskSystem> keep = hold();
    const QV::SmartPtr<QV::GameNode> keepActor = holdActor(actor);
    task->setActor(actor);
    if (actor) {
        actor->tasks.push_back(task);
        callActorHook(actor, "onTaskAssigned", task.get());
    }
    // The scheduler's script refuses with true, the task with false.
    const bool started = !callHook("onTaskStart", task.get()).toBool() && task->taskStart();
    if (started) {
        if (actor) callActorHook(actor, "onTaskStart", task.get());
        running.push_back(task);
        eraseFirst(pending, task.get());
    } else {
        cancelTask(task.get(), actor);
    }
    if (skipping) skipping = task->skippable;
    return started;
}

bool TaskSystem::updateTask(Task* task, Actor* actor, int32_t dt) {
    if (!task) return false;
    const QV::SmartPtr<TaskSystem> keep = hold();
    const QV::SmartPtr<QV::GameNode> keepActor = holdActor(actor);
    const boost::shared_ptr<QV::BaseObject> held = task->sharedFromThis();
    // All are asked whatever the earlier ones answered.
    bool done = actor && actor->runTaskUpdate(task, dt);
    if (task->tick(dt)) done = true;
    if (skipping && task->skip()) done = true;
    return done;
}

void TaskSystem::finishTask(Task* task, Actor* actor) {
    if (!task) return;
    const QV::SmartPtr<TaskSystem> keep = hold();
    const QV::SmartPtr<QV::GameNode> keepActor = holdActor(actor);
    const boost::shared_ptr<QV::BaseObject> held = task->sharedFromThis();
    if (actor) callActorHook(actor, "onTaskFinishing", task);
    callHook("onTaskFinish", task);
    task->taskFinish();
    if (actor) {
        callActorHook(actor, "onTaskFinished", task);
        actor->removeTask(task);
    }
    markEnded(task);
    eraseFirst(running, task);
}

void TaskSystem::cancelTask(Task* task, Actor* actor) {
    if (!task) return;
    const QV::SmartPtr<TaskSystem> keep = hold();
    const QV::SmartPtr<QV::GameNode> keepActor = holdActor(actor);
    const boost::shared_ptr<QV::BaseObject> held = task->sharedFromThis();
    task->cancel();
    if (actor) callActorHook(actor, "onTaskCancel", task);
    callHook("onTaskCancel", task);
    if (actor) actor->removeTask(task);
    markEnded(task);
}

void TaskSystem::cancelSingleTask(Task* task, Actor* actor) {
    if (!task) return;
    const QV::SmartPtr<TaskSystem> keep = hold();
    const boost::shared_ptr<QV::BaseObject> held = task->sharedFromThis();
    cancelTask(task, actor);
    eraseFirst(pending, task);
    eraseFirst(running, task);
}

void TaskSystem::updateActor(Actor* actor, int32_t dt) {
    if (!actor) return;
    const QV::SmartPtr<TaskSystem> keep = hold();
    const QV::SmartPtr<QV::GameNode> keepActor = holdActor(actor);
    const bool held = isActorInAnimation(actor);
    boost::shared_ptr<Task> current;
    for (const boost::weak_ptr<Task>& entry : actor->tasks) {
        current = entry.lock();
        if (current) break;
    }
    if (current && updateTask(current.get(), actor, dt)) {
        finishTask(current.get(), actor);
        // The next task starts in the next frame.
        return;
    }
    for (int attempt = 0; attempt < kMaxPickAttempts; ++attempt) {
        if (held || !actor->isAcceptingTasks() || !actor->tasks.empty()) return;
        const boost::shared_ptr<Task> next = pickNextTask(actor);
        if (!next) return;
        boost::shared_ptr<Task> assigned = next;
        const Target target = next->getWorkTarget();
        boost::shared_ptr<Task> walk;
        if (needsWalk(target, actor->getActorPosition()) && !walkMaker().empty()) {
            walk = walkMaker()(actor, target);
        }
        if (walk && assignAndStart(walk, actor)) {
            // The task stays pending: it is picked again once the actor stands there.
            assigned = walk;
        } else {
            assignAndStart(next, actor);
        }
        // Only a refused task is still listed: it leaves the queue.
        eraseFirst(pending, assigned.get());
    }
}

void TaskSystem::cancelAllTasksFor(Actor* actor, bool walksOnly) {
    cancelTasksOf(actor, [walksOnly](Task& task) { return !walksOnly || task.isWalk(); });
}

void TaskSystem::abortWorkTasksFor(Actor* actor, Object* object) {
    cancelTasksOf(actor, [object](Task& task) { return isWorkTaskOn(object, task); });
}

void TaskSystem::cancelTasksOf(Actor* actor, const boost::function<bool(Task&)>& qualifies) {
    if (!actor) return;
    const QV::SmartPtr<TaskSystem> keep = hold();
    const QV::SmartPtr<QV::GameNode> keepActor = holdActor(actor);
    // Over copies holding every task: the hooks may change both lists, and a task they add is
    // not visited. A task the hooks already took out of a list is passed over.
    const QV::QVVector<boost::shared_ptr<Task>> queued = pending;
    for (const boost::shared_ptr<Task>& task : queued) {
        if (!task || task->getActor() != actor || !qualifies(*task) || indexOf(pending, task.get()) < 0) continue;
        cancelTask(task.get(), actor);
        eraseFirst(pending, task.get());
    }
    QV::QVVector<boost::shared_ptr<Task>> own;
    for (const boost::weak_ptr<Task>& entry : actor->tasks) {
        if (boost::shared_ptr<Task> task = entry.lock()) own.push_back(task);
    }
    for (const boost::shared_ptr<Task>& task : own) {
        if (!qualifies(*task) || !actor->hasTask(task.get())) continue;
        cancelTask(task.get(), actor);
    }
}

// ---- Questions

boost::shared_ptr<Task> TaskSystem::findRunningTask(const TaskPredicate& predicate) {
    return findIn(running, predicate);
}

boost::shared_ptr<Task> TaskSystem::findPendingTask(const TaskPredicate& predicate) {
    return findIn(pending, predicate);
}

boost::shared_ptr<Task> TaskSystem::findIn(const QV::QVVector<boost::shared_ptr<Task>>& list,
                                           const TaskPredicate& predicate) {
    if (predicate.empty()) return {};
    boost::shared_ptr<Task> found;
    const QV::SmartPtr<TaskSystem> keep = hold();
    visitTasks(list, [&](const boost::shared_ptr<Task>& task) {
        if (!predicate(*task)) return false;
        found = task;
        return true;
    });
    return found;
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

bool TaskSystem::isWorkTaskOn(const Object* object, const Task& task) {
    const auto* work = dynamic_cast<const WorkTask*>(&task);
    return work && work->getWorkObject() == object;
}

bool TaskSystem::isWorkTaskOfActor(const Actor* actor, const Task& task) {
    return task.getActor() == actor && dynamic_cast<const WorkTask*>(&task);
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

void TaskSystem::removeActorFromAnimations(const Actor* actor) {
    for (const boost::shared_ptr<TasksAnimation>& animation : animations) {
        if (!animation) continue;
        QV::QVVector<Actor*>& listed = animation->actors;
        for (int i = 0; i < listed.size(); ++i) {
            if (listed[i] == actor) {
                listed.erase(listed.begin() + i);
                break;
            }
        }
    }
}

void TaskSystem::dropRunningTasks(const QV::QVVector<boost::weak_ptr<Task>>& tasks) {
    for (const boost::weak_ptr<Task>& entry : tasks) {
        if (const boost::shared_ptr<Task> task = entry.lock()) eraseFirst(running, task.get());
    }
}

void TaskSystem::setWalkMaker(const WalkMaker& maker) { walkMaker() = maker; }

QV::LuaVar TaskSystem::callHook(const char* name, Task* task) { return callTableHook(table, name, task); }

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

QV::LuaVar TaskSystem::newAnimation(const QV::LuaVar& description, const QV::LuaVar& actors) {
    const QV::SmartPtr<TaskSystem> keep = hold();
    const boost::shared_ptr<TasksAnimation> made = boost::make_shared<TasksAnimation>();
    QV::LuaObject& scriptable = *made;
    scriptable.setup(description);
    if (KavPlayer* player = Level::currentProfile(); player && !player->markAnimationSeen(made->getName())) {
        made->timer.reset();
        made->timer.setActive(false);
    }
    animations.push_back(made);
    if (actors.isTable()) {
        for (const auto& entry : actors) {
            Actor* actor = QV::castLuaObject<Actor>(entry.value().getCppPointer());
            if (!actor) continue;
            bool listed = false;
            for (const Actor* other : made->actors) listed = listed || other == actor;
            if (!listed) made->actors.push_back(actor);
        }
    }
    return made->getLuaTable();
}

bool TaskSystem::handleTrigger(const QV::utf8string& type, const QV::LuaVar& trigger) {
    if (type != "animation" || !trigger.isTable()) return false;
    const QV::LuaVar given = trigger.getField("name");
    if (!given.isString()) return false;
    const QV::SmartPtr<TaskSystem> keep = hold();
    QV::utf8string name = given.toString();
    if (const QV::LuaVar group = trigger.getField("upgradeGroup"); group.isString()) {
        KavPlayer* player = Level::currentProfile();
        name += "-";
        if (player) name += player->upgrade(group.toString()).selection;
    }
    createAnimation(name, trigger.getField("params"), trigger.getField("root"));
    return true;
}

TasksAnimation* TaskSystem::getScriptedAnimation(const QV::utf8string& name) {
    for (const boost::shared_ptr<TasksAnimation>& animation : animations) {
        if (animation && animation->getName() == name) return animation.get();
    }
    return nullptr;
}

void TaskSystem::removeAnimation(const QV::utf8string& name) {
    if (TasksAnimation* animation = getScriptedAnimation(name)) animation->setRemoved(true);
}

void TaskSystem::onAnimationFinished() {
    const QV::SmartPtr<TaskSystem> keep = hold();
    // The hooks may change the list.
    const QV::QVVector<boost::shared_ptr<TasksAnimation>> copy = animations;
    for (const boost::shared_ptr<TasksAnimation>& animation : copy) {
        if (!animation) continue;
        animation->finishReported = true;
        animation->callTaskSystemHook("onAnimationFinished");
    }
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

void TaskSystem::skipAnimations() {
    const QV::SmartPtr<TaskSystem> keep = hold();
    const bool wasSkipping = skipping;
    skipping = true;
    for (int count = 0; count < kMaxSkippedAnimations && !animations.empty(); ++count) {
        const boost::shared_ptr<TasksAnimation> front = animations.front();
        if (front && !front->allowAutoSkip) break;
        if (front && !skipAnimation(front.get())) break;
        // Not simply the first entry: the skip's scripts may have unlisted it already, or put
        // another one first.
        eraseFirst(animations, front.get());
        if (!skipping) break;
    }
    skipping = wasSkipping;
}

bool TaskSystem::hasSkippableAnimation() const {
    for (const boost::shared_ptr<TasksAnimation>& animation : animations) {
        if (!animation) continue;
        if (animation->animSkippable) return true;
        if (animation->timer.isExpired() && !animation->hasUnskippableTask()) return true;
    }
    return false;
}
