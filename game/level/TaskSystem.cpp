#include "game/level/TaskSystem.h"

#include "game/level/Task.h"

namespace {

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
