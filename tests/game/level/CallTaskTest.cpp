// A call when the task's turn comes: the Lua "start" through the task's table and class decides
// the start (only an explicit false refuses, a failure starts); the game's data script's
// "start" calls the task's "func" with the task.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/lua/LuaVar.h"
#include "game/level/CallTask.h"
#include "platform/system/Log.h"
#include "tests/game/level/WorkTaskTestSupport.h"

namespace {

using worktasktest::Trace;

// Adds a loader for the game's own task script on top of the task-level fixture.
class CallTaskTest : public worktasktest::TaskLevelTest {
protected:
    // The game's own script that gives "CallTask" its "start".
    void runTasksScript() {
        // QV_SOURCE_DIR roots the path, so the script is read from the source tree, not an
        // installed copy.
        std::ifstream file(std::string(QV_SOURCE_DIR) + "/data/script/tasks.lua");
        std::stringstream text;
        text << file.rdbuf();
        // The ASSERT leaves only this helper, so the caller checks separately that "start" now
        // exists.
        ASSERT_FALSE(text.str().empty());
        state->runString(QV::utf8string(text.str()), false);
    }
};

// The first return value of start decides. Only an explicit false refuses, and then the scheduler
// reports a cancel instead of a start. Returning nothing or nil, a Lua error, a start that is not
// a function, and a false in second place all start the task.
TEST_F(CallTaskTest, OnlyAnExplicitFalseFromStartRefusesAndTheSchedulerCancelsIt) {
    struct Case {
        const char* start;  // Lua for the task's own "start"
        bool started;
    };
    const Case cases[] = {
        {"nil", true},
        {"function(self) end", true},
        {"function(self) return nil end", true},
        {"function(self) return false end", false},
        {"function(self) return self.name ~= 'call' end", false},
        {"function(self) return 0 end", true},
        {"function(self) return false, false end", true},
        {"function(self) error('broken start') end", true},
        {"false", true},
        {"42", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        // The recorder is rebuilt on each pass, so every case's trace begins empty.
        recorder.emplace(state);
        // The hooks on the clerk's table record each onTaskStart and onTaskCancel call with the
        // task's name, in order.
        recorder->install(clerk->getLuaTable(), "clerk", "onTaskStart");
        recorder->install(clerk->getLuaTable(), "clerk", "onTaskCancel");
        auto call = described<CallTask>("name = 'call'");
        ASSERT_NE(call, nullptr);
        state->getGlobals()["call"] = call->getLuaTable();
        lua(std::string("call.start = ") + c.start);
        clerk->addTask(call);
        // After one frame the trace holds the frame marker, then exactly one start or cancel for
        // "call".
        const Trace expected = c.started ? Trace{"frame 1", "clerk.onTaskStart(call)"}
                                         : Trace{"frame 1", "clerk.onTaskCancel(call)"};
        EXPECT_EQ(frames(1), expected);
        // Cancelling and clearing both queues leaves the clerk with no task, so the next case's
        // frame sees only its own.
        clerk->cancelTasks();
        tasks->pending.clear();
        tasks->running.clear();
    }
}

TEST_F(CallTaskTest, TheClassesStartAnswersWhenTheTaskHasNoneOfItsOwn) {
    // With no start of its own, the task falls back to its class's start; the global records which
    // task it ran for.
    lua("getClass('CallTask').start = function(self) classStartOf = self.name return false end");
    auto call = described<CallTask>("name = 'viaClass'");
    ASSERT_NE(call, nullptr);
    EXPECT_FALSE(call->taskStart());
    EXPECT_EQ(lua("return classStartOf").toString(), "viaClass");
    lua("getClass('CallTask').start = nil");
    // Once the class's start is removed, taskStart finds none and starts.
    EXPECT_TRUE(call->taskStart());
}

TEST_F(CallTaskTest, TheGameScriptsStartCallsTheFuncWithTheTaskAndAlwaysStarts) {
    runTasksScript();
    ASSERT_TRUE(lua("return type(getClass('CallTask').start) == 'function'").toBool());
    // A table whose metatable has __call counts as callable, so the "table f" case checks that
    // func need not be a plain function.
    lua("calls = {} "
        "callable = setmetatable({}, { __call = function(_, task) calls[#calls + 1] = 'table ' .. task.name end })");
    struct Case {
        const char* func;
        const char* calls;
    };
    const Case cases[] = {
        {"function(task) calls[#calls + 1] = 'function ' .. task.name return false end", "function f"},
        {"callable", "table f"},
        {"nil", ""},
        {"42", ""},
        {"'print'", ""},
        {"function() error('broken func') end", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.func);
        lua("calls = {}");
        auto call = described<CallTask>(std::string("name = 'f', func = ") + c.func);
        ASSERT_NE(call, nullptr);
        platform::sys::ScopedLogCapture log;
        // With the game script's start, taskStart returns true every time. A callable func is
        // called with the task, a non-callable one is skipped, and a failing one leaves no entry.
        EXPECT_TRUE(call->taskStart());
        EXPECT_EQ(lua("return table.concat(calls, ',')").toString(), c.calls);
    }

    // Through the scheduler the call runs once, at the start.
    lua("taskSystem:addTask({ class = 'CallTask', name = 'f', actor = clerk, func = function(task) "
        "calls[#calls + 1] = 'scheduled ' .. task.name end })");
    lua("calls = {}");
    frames(3);
    EXPECT_EQ(lua("return table.concat(calls, ',')").toString(), "scheduled f");
    EXPECT_TRUE(clerk->isIdle());
}

}  // namespace
