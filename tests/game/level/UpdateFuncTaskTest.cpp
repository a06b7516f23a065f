// A wait for a condition: the task's Lua "func" while it reads as true, else the native
// condition, else nothing to wait for (done at once, logged once); through the scheduler, a
// wait for a script's flag.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/lua/LuaVar.h"
#include "game/level/UpdateFuncTask.h"
#include "platform/system/Log.h"
#include "tests/game/level/WorkTaskTestSupport.h"

namespace {

using worktasktest::Trace;

// The task-level fixture as it stands; described, lua, state, recorder, clerk and frames come from
// it.
class UpdateFuncTaskTest : public worktasktest::TaskLevelTest {};

TEST_F(UpdateFuncTaskTest, TheLuaFuncDecidesWhileItReadsAsTrueElseTheNativeCondition) {
    struct Case {
        const char* func;  // Lua for the task's "func"
        bool withNative;
        bool nativeAnswer;
        // The expected answer of one taskUpdate; nativeAsked is how many times the native
        // condition ran.
        bool done;
        int nativeAsked;
    };
    // A Lua func decides whenever the field itself is truthy: 0 is true in Lua, so it finishes,
    // and nil, false or an error keep waiting without asking the native condition. Only when func
    // is false or nil does the native condition run, once, and its answer is the result.
    const Case cases[] = {
        {"function(task) return 0 end", true, false, true, 0},
        {"function(task) return task.name == 'wait' end", false, false, true, 0},
        {"function(task) return nil end", true, true, false, 0},
        {"function(task) return false end", true, true, false, 0},
        {"function(task) error('broken condition') end", true, true, false, 0},
        {"false", true, false, false, 1},
        {"false", true, true, true, 1},
        {"nil", true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.func) + (c.withNative ? " with a native condition" : ""));
        auto wait = described<UpdateFuncTask>("name = 'wait'");
        ASSERT_NE(wait, nullptr);
        // Exposes the task's table as the global "wait", so the next line can set its func.
        state->getGlobals()["wait"] = wait->getLuaTable();
        lua(std::string("wait.func = ") + c.func);
        int asked = 0;
        if (c.withNative) {
            // asked is captured by reference so the row can count calls; the answer is copied in.
            wait->nativeCondition = [&asked, answer = c.nativeAnswer] {
                ++asked;
                return answer;
            };
        }
        EXPECT_EQ(wait->taskUpdate(16), c.done);
        EXPECT_EQ(asked, c.nativeAsked);
    }
}

TEST_F(UpdateFuncTaskTest, WithNothingToAskTheWaitEndsAtItsFirstUpdateWithOneLogLine) {
    auto wait = described<UpdateFuncTask>("name = 'idle', duration = -1");
    ASSERT_NE(wait, nullptr);
    platform::sys::ScopedLogCapture log;
    EXPECT_TRUE(wait->taskUpdate(16));
    // The second update also ends at once, yet the exact comparison below allows a single log
    // line.
    EXPECT_TRUE(wait->taskUpdate(16));
    const std::string text = log.text();
    const std::string line = "UpdateFuncTask \"idle\": neither a \"func\" nor a native condition; it ends at once\n";
    EXPECT_EQ(text, line);

    // An emptied native condition counts as none: never called.
    auto emptied = described<UpdateFuncTask>("name = 'emptied'");
    ASSERT_NE(emptied, nullptr);
    // A default-constructed std::function is empty, so it counts as no condition.
    emptied->nativeCondition = std::function<bool()>();
    EXPECT_TRUE(emptied->taskUpdate(16));
}

TEST_F(UpdateFuncTaskTest, TheSchedulerRunsTheWaitUntilTheScriptsFlagIsSet) {
    // Records the clerk's start and finish callbacks in the trace.
    recorder->install(clerk->getLuaTable(), "clerk", "onTaskStart");
    recorder->install(clerk->getLuaTable(), "clerk", "onTaskFinished");
    // duration = 0 would expire the timer at once, but the wait still lasts until the func returns
    // true; asked counts its calls.
    lua("doorOpen = false asked = 0 "
        "taskSystem:addTask({ class = 'UpdateFuncTask', name = 'door', actor = clerk, duration = 0, "
        "func = function(task) asked = asked + 1 return doorOpen end })");
    EXPECT_EQ(frames(3), (Trace{"frame 1", "clerk.onTaskStart(door)", "frame 2", "frame 3"}))
        << "the timer's 0 ms do not end it";
    lua("doorOpen = true");
    EXPECT_EQ(frames(2), (Trace{"frame 1", "clerk.onTaskFinished(door)", "frame 2"}));
    // Over the five frames the func ran three times in all.
    EXPECT_EQ(lua("return asked").toNumber(), 3);
}

}  // namespace
