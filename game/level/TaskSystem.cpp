#include "game/level/TaskSystem.h"

#include <climits>

#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/Modifier.h"
#include "game/level/Task.h"
#include "game/level/TasksAnimation.h"

namespace {

// Skipping steps an animation with this time step, so that every timed step inside ends at once,
// and gives up after this many steps.
constexpr int32_t kSkipStepMs = 16777215;
constexpr int kMaxSkipSteps = 1000;
// The frame key of a skip's steps. A member attached in the frame whose key it carries is held
// back; no member carries this one (the trees' generations are never negative), so a skip also
// runs what was attached in the current frame, as the animation a script has just built.
constexpr int32_t kSkipKey = INT32_MIN;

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

}  // namespace

// A script in a predicate may drop the level's reference to this node: the walks hold it. An
// unowned node (count 0) is not held, since letting go of that hold would delete it.
QV::SmartPtr<TaskSystem> TaskSystem::hold() { return QV::SmartPtr<TaskSystem>(isUnreferenced() ? nullptr : this); }

TaskSystem::TaskSystem() : QV::GameNode("TASKSYSTEM") { setLuaClass(kClassName); }

TaskSystem::~TaskSystem() = default;

void TaskSystem::tick(int32_t /*elapsedMs*/) {}

void TaskSystem::updateActor(Actor* /*actor*/, int32_t /*dt*/) {}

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

bool TaskSystem::isActorInAnimation(const Actor* /*actor*/) const { return false; }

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

bool TaskSystem::skipAnimation(QV::Modifier* animation) {
    if (!animation) return false;
    const QV::SmartPtr<TaskSystem> keep = hold();
    // The steps run scripts, which may drop the animation's other owners.
    const boost::shared_ptr<QV::BaseObject> held = animation->sharedFromThis();
    const bool wasSkipping = skipping;
    skipping = true;
    int steps = 0;
    while (true) {
        animation->updateChildren(kSkipStepMs, kSkipKey);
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
