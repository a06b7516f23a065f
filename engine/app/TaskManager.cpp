// The task list with its deferred changes, and the paced manager the program runs.
#include "engine/app/TaskManager.h"

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>

#include "engine/lua/LuaVar.h"
#include "platform/system/Clock.h"

namespace QV {

FrameClock systemFrameClock() {
    FrameClock clock;
    clock.now = [] { return static_cast<int64_t>(platform::sys::monotonicMs()); };
    clock.sleep = [](uint32_t ms) { platform::sys::sleepMs(ms); };
    return clock;
}

TaskManager::TaskManager(FrameClock frameClock) : clock(std::move(frameClock)) {
    // A clock handed in half-made still works: the missing part is the system's.
    FrameClock system = systemFrameClock();
    if (!clock.now) clock.now = system.now;
    if (!clock.sleep) clock.sleep = system.sleep;
    now = clock.now();
}

TaskManager::~TaskManager() {
    // What a task asks of the manager from its onRemove now is ignored: every listed task gets
    // its one onRemove from this loop, and nothing joins a manager that is going.
    dying = true;
    ++passDepth;
    for (int i = 0; i < tasks.size(); ++i) {
        iTask* task = tasks[i].get();
        task->owner = nullptr;
        task->onRemove();
    }
    // Tasks still waiting to join (a manager dropped inside its own pass) must not keep a
    // pointer to it either.
    for (PendingChange& change : pending) {
        if (change.task && change.task->owner == this) change.task->owner = nullptr;
    }
    // The references go with these locals, after the lists are empty: a task destroyed here
    // that asks about the manager finds nothing half-destroyed.
    QVVector<boost::shared_ptr<iTask>> gone;
    gone.swap(tasks);
    QVVector<PendingChange> dropped;
    dropped.swap(pending);
}

void TaskManager::tick() {
    previous = now;
    now = clock.now();
    update();
}

void TaskManager::update() {
    // In 32 bits, as the tasks take it.
    updateTasks(static_cast<int32_t>(static_cast<uint32_t>(now - previous)));
}

void TaskManager::restartClock() { now = clock.now(); }

void TaskManager::updateTasks(int32_t dt) {
    ++passDepth;
    const int count = tasks.size();  // tasks added by this pass run from the next one
    for (int i = 0; i < count && i < tasks.size(); ++i) {
        // Held: a task may let go of itself (or of another) from its update. A task removed
        // earlier in this pass is still visited: the pass sees the list as it was when it began.
        boost::shared_ptr<iTask> task = tasks[i];
        if (task->removeRequested) {
            pending.push_back({kRemove, task});
            continue;
        }
        if (!task->active || !task->owner) continue;
        if (!task->started) {
            task->start();
            task->started = true;
        }
        task->update(dt);
    }
    if (--passDepth == 0) applyPending();
}

void TaskManager::addTask(const boost::shared_ptr<iTask>& task) {
    if (!task || dying) return;
    task->owner = this;
    task->removeRequested = false;
    if (passDepth > 0) {
        pending.push_back({kAdd, task});
        return;
    }
    if (indexOf(task.get()) < 0) tasks.push_back(task);
}

void TaskManager::removeTask(iTask* task) {
    if (!task || dying || !willBeListed(task)) return;
    // Held until onRemove has returned, whoever else lets go of the task meanwhile.
    boost::shared_ptr<iTask> held;
    int index = indexOf(task);
    if (index >= 0) {
        held = tasks[index];
    } else {
        for (const PendingChange& change : pending) {
            if (change.task.get() == task) held = change.task;
        }
    }
    QVVector<boost::shared_ptr<iTask>> released;
    if (passDepth > 0) {
        pending.push_back({kRemove, held});
    } else {
        eraseNow(task, released);
    }
    // The task keeps its owner; only the manager's destruction clears it, for the tasks it lists.
    task->onRemove();
}

bool TaskManager::hasTask(const iTask* task) const { return indexOf(task) >= 0; }

int TaskManager::indexOf(const iTask* task) const {
    for (int i = 0; i < tasks.size(); ++i) {
        if (tasks[i].get() == task) return i;
    }
    return -1;
}

bool TaskManager::willBeListed(const iTask* task) const {
    bool listed = indexOf(task) >= 0;
    for (const PendingChange& change : pending) {
        if (change.task.get() == task) listed = change.kind == kAdd;
    }
    return listed;
}

void TaskManager::eraseNow(const iTask* task, QVVector<boost::shared_ptr<iTask>>& released) {
    int index = indexOf(task);
    if (index < 0) return;
    released.push_back(tasks[index]);
    tasks.erase(tasks.begin() + index);
}

void TaskManager::applyPending() {
    QVVector<PendingChange> changes;
    changes.swap(pending);
    QVVector<boost::shared_ptr<iTask>> released;
    for (const PendingChange& change : changes) {
        if (!change.task) continue;
        if (change.kind == kAdd) {
            if (indexOf(change.task.get()) < 0) tasks.push_back(change.task);
        } else {
            eraseNow(change.task.get(), released);
        }
    }
    // `released` and `changes` let go of their references here, after the list is settled: a task
    // destroyed now may safely call back into the manager.
}

void TaskManagerTimed::update() {
    // The clock never goes back; should a substitute clock do so, the frame counts as 0 ms
    // rather than as a negative time or a sleep of days.
    int64_t elapsed = now - previous;
    if (elapsed < 0) elapsed = 0;
    if (elapsed < framePeriod) {
        int64_t rest = framePeriod - elapsed;
        if (rest > std::numeric_limits<uint32_t>::max()) rest = std::numeric_limits<uint32_t>::max();
        clock.sleep(static_cast<uint32_t>(rest));
        // `previous` stays, so the frame's time includes the sleep.
        restartClock();
        elapsed = now - previous;
        if (elapsed < 0) elapsed = 0;
    }
    updateTasks(elapsed > kMaxFrameMs ? kMaxFrameMs : static_cast<int32_t>(elapsed));
}

int64_t framePeriodForEntry(const LuaVar& entry) {
    constexpr int64_t kDefaultPeriod = 16;
    if (!entry.isTable()) return kDefaultPeriod;
    LuaVar maxFps = entry.getField("maxFps");
    if (!maxFps.toBool()) return kDefaultPeriod;
    const double whole = std::trunc(maxFps.toNumber());  // a non-number reads as 0
    if (!(whole >= 1)) return kDefaultPeriod;            // also NaN
    // For a whole divisor of at least 1 the quotient truncates exactly as integer division does.
    return static_cast<int64_t>(1000.0 / whole);
}

boost::shared_ptr<TaskManagerTimed> createTaskManager(const LuaVar& entry, FrameClock clock) {
    boost::shared_ptr<TaskManagerTimed> manager = boost::make_shared<TaskManagerTimed>(std::move(clock));
    manager->setFramePeriod(framePeriodForEntry(entry));
    return manager;
}

}  // namespace QV
