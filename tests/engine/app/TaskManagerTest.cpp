// The task manager: frame pacing with a fake clock, "maxFps", the pass over the tasks with its
// deferred list changes, activation, and destruction.
#include "engine/app/TaskManager.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"

namespace {

using QV::iTask;
using QV::TaskManager;
using QV::TaskManagerTimed;
using QV::utf8string;

// A clock that only moves when the test (or a sleep) moves it; sleeps are recorded.
struct FakeClock {
    // Starts at 1000 rather than 0, so a manager built at once stamps 1000 as its current time;
    // the pacing cases then expect 1000 as the previous stamp after one tick.
    int64_t time = 1000;
    std::vector<uint32_t> sleeps;

    // The lambdas capture this, so the FakeClock must outlive every manager built from it. The
    // fixture member does, and `clock = FakeClock()` keeps the same object, so earlier captures
    // still point at live state.
    QV::FrameClock frameClock() {
        QV::FrameClock c;
        c.now = [this] { return time; };
        // A sleep moves the time forward by its length, so a stamp taken after the sleep includes
        // it. In the 5 ms case the manager sleeps 11 and getNow reads 1016.
        c.sleep = [this](uint32_t ms) {
            sleeps.push_back(ms);
            time += ms;
        };
        return c;
    }
};

// Writes "name:event" into a log shared with the test; hooks let it act from inside a pass.
class ProbeTask : public iTask {
public:
    // Holds a reference to the fixture's log, so the task must not be used after the fixture is
    // gone.
    ProbeTask(const char* name, std::vector<std::string>& sharedLog) : iTask(name), log(sharedLog) {}

    // Each hook runs after its log entry, so whatever a hook triggers is logged after the event
    // that ran it, as in "a:update(4) b:onRemove".
    void start() override {
        log.push_back(getName().str() + ":start");
        if (onStart) onStart();
    }
    void update(int32_t dt) override {
        log.push_back(getName().str() + ":update(" + std::to_string(dt) + ")");
        if (onUpdate) onUpdate();
    }
    void onRemove() override {
        log.push_back(getName().str() + ":onRemove");
        if (onRemoved) onRemoved();
    }

    std::vector<std::string>& log;
    // Empty by default; a case sets one to act from inside a pass and clears it afterwards.
    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void()> onRemoved;
};

std::string joined(const std::vector<std::string>& entries) {
    std::string text;
    // Joins with single spaces and no leading space; no entries give "".
    for (const std::string& entry : entries) text += (text.empty() ? "" : " ") + entry;
    return text;
}

class TaskManagerTest : public testing::Test {
protected:
    boost::shared_ptr<ProbeTask> probe(const char* name) { return boost::make_shared<ProbeTask>(name, log); }
    // Returns the log and empties it, so each expectation sees only what happened since the last
    // call.
    std::string takeLog() {
        std::string text = joined(log);
        log.clear();
        return text;
    }

    FakeClock clock;
    std::vector<std::string> log;
};

// ---- pacing

TEST_F(TaskManagerTest, TimedFrameSleepsTheRestOfThePeriodAndCapsTheFrameTime) {
    struct Case {
        const char* name;
        int64_t period;
        int64_t frameMs;  // time that passed since the previous tick
        std::vector<uint32_t> sleeps;
        int32_t dt;
    };
    // The cases are consistent with this rule: the sleep is the period minus the elapsed time
    // (counted as 0 when negative), and dt runs from the previous stamp to the stamp after the
    // sleep, kept within 0..100. For example, -40 with period 16 sleeps 16 and gives -24, which
    // becomes 0; a frame of 0 with period 22 sleeps 22 and gives 22.
    const Case cases[] = {
        {"a 250 ms frame hands on at most 100", 16, 250, {}, 100},
        {"a 5 ms frame sleeps 11 and hands on 16", 16, 5, {11}, 16},
        {"a frame of exactly the period does not sleep", 16, 16, {}, 16},
        {"a 100 ms frame is not capped", 16, 100, {}, 100},
        {"a 101 ms frame is capped", 16, 101, {}, 100},
        {"an instant frame sleeps the whole period", 22, 0, {22}, 22},
        {"a period of 0 never sleeps", 0, 0, {}, 0},
        {"a clock that went back counts as 0 ms", 16, -40, {16}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the clock to 1000 and empties the log before the manager is built, so each case
        // starts from the same stamps.
        clock = FakeClock();
        log.clear();
        TaskManagerTimed manager(clock.frameClock());
        manager.setFramePeriod(c.period);
        manager.addTask(probe("t"));
        clock.time += c.frameMs;
        manager.tick();
        EXPECT_EQ(clock.sleeps, c.sleeps);
        // The first tick starts the task before its first update, so start and update appear
        // together.
        EXPECT_EQ(takeLog(), "t:start t:update(" + std::to_string(c.dt) + ")");
        // The frame's time stamp includes the sleep; the previous one is the last tick's.
        EXPECT_EQ(manager.getNow(), clock.time);
        EXPECT_EQ(manager.getPrevious(), 1000);
    }
}

// The untimed manager hands on the raw elapsed time, here 250, with no 100 cap and no sleep.
TEST_F(TaskManagerTest, PlainManagerHandsOnTheWholeFrameWithoutSleeping) {
    TaskManager manager(clock.frameClock());
    manager.addTask(probe("t"));
    clock.time += 250;
    manager.tick();
    clock.time += 3;
    manager.tick();
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_EQ(takeLog(), "t:start t:update(250) t:update(3)");
}

// Before any tick the previous stamp is 0; restartClock leaves it there and only re-reads now.
TEST_F(TaskManagerTest, RestartClockMovesOnlyTheCurrentStamp) {
    TaskManager manager(clock.frameClock());
    EXPECT_EQ(manager.getNow(), 1000);
    clock.time = 1500;
    manager.restartClock();
    EXPECT_EQ(manager.getNow(), 1500);
    EXPECT_EQ(manager.getPrevious(), 0);
}

TEST_F(TaskManagerTest, MaxFpsGivesTheFramePeriod) {
    struct Case {
        const char* entry;
        int64_t period;
    };
    // The results match cutting the rate to a whole number and dividing 1000 by it: 60 gives 16,
    // 45.9 gives 1000/45 = 22, 2000 and larger give 0. A numeric string counts as a number.
    // Anything else (nil, a bool, NaN, a non-numeric string, or a rate below 1 such as 0.5 or -30)
    // gives 16.
    const Case cases[] = {
        {"{ maxFps = 60 }", 16},       {"{ maxFps = 45.9 }", 22},  {"{ maxFps = false }", 16},
        {"{}", 16},                    {"{ maxFps = 0.5 }", 16},   {"{ maxFps = 0 }", 16},
        {"{ maxFps = -30 }", 16},      {"{ maxFps = 1 }", 1000},   {"{ maxFps = '50' }", 20},
        {"{ maxFps = 'fast' }", 16},   {"{ maxFps = true }", 16},  {"{ maxFps = 0/0 }", 16},
        {"{ maxFps = 2000 }", 0},      {"{ maxFps = 1e300 }", 0},  {"nil", 16},
    };
    QV::LuaState state;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The "return " prefix makes the chunk yield the entry itself; the "nil" case yields a nil
        // value.
        QV::LuaVar entry = state.runString(utf8string("return ") + c.entry, false);
        EXPECT_EQ(QV::framePeriodForEntry(entry), c.period);
        // Builds the manager from the same entry, and its period must match the free function's
        // result.
        boost::shared_ptr<TaskManagerTimed> manager = QV::createTaskManager(entry, clock.frameClock());
        ASSERT_TRUE(manager);
        EXPECT_EQ(manager->getFramePeriod(), c.period);
    }
}

// ---- the list

TEST_F(TaskManagerTest, TasksRunInInsertionOrderAndJoinOnlyOnce) {
    TaskManager manager(clock.frameClock());
    auto a = probe("a");
    auto b = probe("b");
    manager.addTask(a);
    manager.addTask(b);
    // Adding a listed task again and adding null are both ignored, so two tasks remain.
    manager.addTask(a);
    manager.addTask(nullptr);
    EXPECT_EQ(manager.getTasks().size(), 2);
    EXPECT_EQ(a->getOwner(), &manager);
    manager.updateTasks(7);
    // Tasks run in insertion order. Each task's start comes just before its own first update, not
    // all starts first.
    EXPECT_EQ(takeLog(), "a:start a:update(7) b:start b:update(7)");
    manager.updateTasks(8);
    EXPECT_EQ(takeLog(), "a:update(8) b:update(8)");
}

TEST_F(TaskManagerTest, ChangesMadeDuringAPassWaitForItsEnd) {
    TaskManager manager(clock.frameClock());
    auto a = probe("a");
    auto b = probe("b");
    auto late = probe("late");
    manager.addTask(a);
    manager.addTask(b);
    // Runs inside a's update. The additions made here only wait, while the owner is set at once.
    a->onUpdate = [&] {
        manager.addTask(late);
        manager.addTask(late);
        EXPECT_EQ(late->getOwner(), &manager);  // at once, though the addition waits
        EXPECT_EQ(manager.getTasks().size(), 2);
    };
    manager.updateTasks(5);
    EXPECT_EQ(takeLog(), "a:start a:update(5) b:start b:update(5)");
    // After the pass, the pending task has been appended once despite the double add, and the
    // pending list is empty.
    EXPECT_EQ(manager.getTasks().size(), 3);
    EXPECT_TRUE(manager.getPending().empty());
    a->onUpdate = nullptr;
    manager.updateTasks(5);
    // The late task was not updated in the pass that added it; it starts and updates in the next
    // one.
    EXPECT_EQ(takeLog(), "a:update(5) b:update(5) late:start late:update(5)");
}

using ProbePtr = boost::shared_ptr<ProbeTask>;

std::string listedNames(const TaskManager& manager) {
    std::vector<std::string> names;
    for (const auto& task : manager.getTasks()) names.push_back(task->getName().str());
    return joined(names);
}

TEST_F(TaskManagerTest, RemovalCases) {
    struct Case {
        const char* name;
        // Runs with a and b listed, both started once.
        std::function<void(TaskManager&, const ProbePtr& a, const ProbePtr& b)> act;
        std::string log;     // what act caused
        std::string listed;  // afterwards
    };
    const Case cases[] = {
        {"removeTask calls onRemove at once and takes the task out",
         [](TaskManager& m, const ProbePtr&, const ProbePtr& b) { m.removeTask(b); }, "b:onRemove", "a"},
        {"removing a task that is not listed does nothing",
         [](TaskManager& m, const ProbePtr& a, const ProbePtr&) {
             // Shares a's log, so any stray onRemove on it would appear in the result.
             auto stranger = boost::make_shared<ProbeTask>("s", a->log);
             m.removeTask(stranger);
         },
         "", "a b"},
        {"a task asking to leave is taken out by the next pass, without onRemove",
         [](TaskManager& m, const ProbePtr& a, const ProbePtr&) {
             // The request is made from inside a's own update: pass 4 still updates a, and from
             // pass 5 on a is gone with no onRemove.
             a->onUpdate = [a] { a->requestRemove(); };
             m.updateTasks(4);
             m.updateTasks(5);
         },
         "a:update(4) b:update(4) b:update(5)", "b"},
        {"a task removed earlier in a pass is still updated in it, then leaves",
         [](TaskManager& m, const ProbePtr& a, const ProbePtr& b) {
             // Removing b from a's update calls b's onRemove at once. b is still updated in the
             // same pass because the list only changes when the pass ends.
             a->onUpdate = [&m, b] { m.removeTask(b); };
             m.updateTasks(4);
             a->onUpdate = nullptr;
             m.updateTasks(5);
         },
         "a:update(4) b:onRemove b:update(4) a:update(5)", "a"},
        {"a task removed and added again in one pass stays",
         [](TaskManager& m, const ProbePtr& a, const ProbePtr& b) {
             a->onUpdate = [&m, b] {
                 m.removeTask(b);
                 m.addTask(b);
             };
             m.updateTasks(4);
         },
         "a:update(4) b:onRemove b:update(4)", "a b"},
        {"a task added and removed in one pass never joins",
         [](TaskManager& m, const ProbePtr& a, const ProbePtr&) {
             auto extra = boost::make_shared<ProbeTask>("x", a->log);
             // onRemove fires even though x never joined the list.
             a->onUpdate = [&m, extra] {
                 m.addTask(extra);
                 m.removeTask(extra);
             };
             m.updateTasks(4);
         },
         "a:update(4) x:onRemove b:update(4)", "a b"},
        {"a task removing itself from its onRemove is removed once",
         [](TaskManager& m, const ProbePtr&, const ProbePtr& b) {
             // Removing b again from inside its onRemove must not call onRemove a second time.
             b->onRemoved = [&m, b] { m.removeTask(b); };
             m.removeTask(b);
         },
         "b:onRemove", "a"},
        {"adding a task that asked to leave withdraws the request",
         [](TaskManager& m, const ProbePtr& a, const ProbePtr&) {
             a->requestRemove();
             // Re-adding a listed task that asked to leave cancels its request, so it stays and
             // keeps updating.
             m.addTask(a);
             m.updateTasks(4);
         },
         "a:update(4) b:update(4)", "a b"},
        {"a task that left by asking runs again once added back",
         [](TaskManager& m, const ProbePtr& a, const ProbePtr&) {
             a->requestRemove();
             m.updateTasks(4);
             m.addTask(a);
             // Re-adding appends a after b. a is not started again, since it was started before
             // leaving.
             m.updateTasks(5);
         },
         "b:update(4) b:update(5) a:update(5)", "b a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskManager manager(clock.frameClock());
        ProbePtr a = probe("a");
        ProbePtr b = probe("b");
        manager.addTask(a);
        manager.addTask(b);
        // Starts both tasks and drops that log, so each case records only what its own act caused.
        manager.updateTasks(1);
        log.clear();
        c.act(manager, a, b);
        EXPECT_EQ(takeLog(), c.log);
        EXPECT_EQ(listedNames(manager), c.listed);
        // Leaving the list, by removeTask or by asking, keeps the owner.
        for (const ProbePtr& task : {a, b}) EXPECT_EQ(task->getOwner(), &manager) << task->getName().str();
        // These hooks capture the task's own shared pointer (a in its onUpdate, b in its
        // onRemoved). Clearing them breaks that cycle and keeps a hook from running again.
        a->onUpdate = nullptr;
        b->onRemoved = nullptr;
    }
}

// An inactive task is neither started nor updated. It starts on its first active pass, and
// switching it off and on again does not start it a second time.
TEST_F(TaskManagerTest, InactiveTasksAreStartedOnlyOnceActive) {
    TaskManager manager(clock.frameClock());
    auto a = probe("a");
    a->setActive(false);
    manager.addTask(a);
    manager.updateTasks(1);
    EXPECT_EQ(takeLog(), "");
    EXPECT_FALSE(a->isStarted());
    a->setActive(true);
    manager.updateTasks(2);
    EXPECT_EQ(takeLog(), "a:start a:update(2)");
    a->setActive(false);
    manager.updateTasks(3);
    a->setActive(true);
    manager.updateTasks(4);
    EXPECT_EQ(takeLog(), "a:update(4)");
}

TEST_F(TaskManagerTest, DestructionClearsOwnersThenCallsOnRemoveInOrder) {
    auto a = probe("a");
    auto b = probe("b");
    auto joiner = probe("j");
    {
        TaskManager manager(clock.frameClock());
        manager.addTask(a);
        manager.addTask(b);
        // What a task does from its onRemove while the manager goes must not outlive it.
        a->onRemoved = [&] {
            EXPECT_EQ(a->getOwner(), nullptr);
            EXPECT_EQ(b->getOwner(), &manager);
            manager.addTask(joiner);
            manager.removeTask(b);
        };
    }
    EXPECT_EQ(takeLog(), "a:onRemove b:onRemove");
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(b->getOwner(), nullptr);
    EXPECT_EQ(joiner->getOwner(), nullptr);
    // Once the manager is gone it holds no reference to a, and the hook captured a by reference,
    // so the test's pointer is the only one left.
    EXPECT_EQ(a.use_count(), 1);
}

}  // namespace
