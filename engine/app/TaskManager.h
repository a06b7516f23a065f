#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/QVVector.h"
#include "engine/core/Task.h"

namespace QV {
class LuaVar;

// Where a task manager reads the time and how it waits. The program uses the system's monotonic
// clock; tests hand in a fake one so that no test waits on the wall clock.
struct FrameClock {
    std::function<int64_t()> now;          // milliseconds; must never go back
    std::function<void(uint32_t)> sleep;   // blocks for that many milliseconds
};

// The 64-bit monotonic millisecond clock and the platform sleep.
FrameClock systemFrameClock();

// Owns the per-frame tasks and runs them once per frame in insertion order. Changes to the list
// requested while a pass runs (from a task's start, update or onRemove) wait until the outermost
// pass ends, so a pass always sees the list as it was when it began. Owned by the application
// (shared pointer); tasks keep a borrowed pointer to it, cleared before it goes away. Must not
// be destroyed from inside its own pass. Main thread only.
class TaskManager {
public:
    // Kinds of deferred change.
    enum PendingKind : int32_t { kAdd = 1, kRemove = 2 };
    struct PendingChange {
        int32_t kind = kAdd;
        boost::shared_ptr<iTask> task;
    };

    explicit TaskManager(FrameClock clock = systemFrameClock());
    // Each listed task, in order, loses its owner and gets onRemove; then all are released.
    virtual ~TaskManager();
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Runs the tasks with the time since the previous tick.
    virtual void update();

    // Once per frame, from the main loop: reads the clock and updates.
    void tick();
    // One pass over the tasks with dt milliseconds.
    void updateTasks(int32_t dt);
    // Appends the task unless it is listed already; a null task is ignored. The task's owner is
    // set at once, also when the addition waits for a running pass to end. Adding a task that
    // asked to leave withdraws the request, so a task that once left can come back.
    void addTask(const boost::shared_ptr<iTask>& task);
    // Calls the task's onRemove at once and takes it out of the list (after a running pass, which
    // still updates it). The task keeps its owner. A task waiting to join the list does not join;
    // one that is neither listed nor waiting is left alone.
    void removeTask(iTask* task);
    void removeTask(const boost::shared_ptr<iTask>& task) { removeTask(task.get()); }
    // Makes the current clock reading the frame's time stamp (`previous` stays).
    void restartClock();

    // The clock reading of the current and of the previous tick, in milliseconds; `now` is the
    // frame's time stamp for tasks that age things.
    int64_t getNow() const { return now; }
    int64_t getPrevious() const { return previous; }
    // The frame period the timed manager paces to, in milliseconds.
    int64_t getFramePeriod() const { return framePeriod; }
    void setFramePeriod(int64_t ms) { framePeriod = ms; }
    const QVVector<boost::shared_ptr<iTask>>& getTasks() const { return tasks; }
    const QVVector<PendingChange>& getPending() const { return pending; }
    int32_t getPassDepth() const { return passDepth; }
    bool hasTask(const iTask* task) const;

protected:
    int64_t now = 0;
    int64_t previous = 0;
    int64_t framePeriod = 16;
    QVVector<boost::shared_ptr<iTask>> tasks;
    QVVector<PendingChange> pending;
    int32_t passDepth = 0;
    FrameClock clock;

private:
    int indexOf(const iTask* task) const;
    // Whether the pending records made so far leave the task in the list.
    bool willBeListed(const iTask* task) const;
    // Takes the task out of the list now; the reference goes to `released`, so no task is
    // destroyed while the list is being changed.
    void eraseNow(const iTask* task, QVVector<boost::shared_ptr<iTask>>& released);
    void applyPending();

    bool dying = false;  // set by the destructor
};

// The manager the program runs: sleeps away the rest of each frame period and hands the tasks
// at most 100 ms per frame, so a stall (a debugger, a slow load) does not make everything jump.
class TaskManagerTimed : public TaskManager {
public:
    static constexpr int32_t kMaxFrameMs = 100;

    explicit TaskManagerTimed(FrameClock clock = systemFrameClock()) : TaskManager(std::move(clock)) {}

    void update() override;
};

// The frame period for the component entry's "maxFps": 1000 / its integer part, in whole
// milliseconds; 16 when the field is missing or false, or its integer part is below 1 (which
// would otherwise divide by zero or give a negative period).
int64_t framePeriodForEntry(const LuaVar& entry);

// A timed manager paced by the entry's "maxFps". Inside the application's own createTaskManager
// call it as QV::createTaskManager, since the member hides it.
boost::shared_ptr<TaskManagerTimed> createTaskManager(const LuaVar& entry, FrameClock clock = systemFrameClock());

}  // namespace QV
