// A task written in Lua, run by the scheduler for an actor and inside a scripted animation: the
// functions of its description (also as code text), the answers of "start", "update", "skip",
// "click", "getWorkTarget" and "getMouseOverObject", the stored "cancel" that is never called,
// and a finish that runs every finish hook once, whether the task has a "finish" of its own,
// a script class's, or none.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/Level.h"
#include "game/level/LuaTask.h"
#include "game/level/Object.h"
#include "game/level/PlayAnimationTask.h"
#include "game/level/Target.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "platform/system/Log.h"
#include "tests/game/level/TasksAnimationTestSupport.h"

namespace {

// Each test gets a clerk object at (100, 200) that is also the Lua global "clerk", a factory that
// makes LuaTask from descriptions, and Lua hooks that count scheduler and actor callbacks in the
// global "calls".
class LuaTaskTest : public animtest::AnimationLevelTest {
protected:
    void SetUp() override {
        AnimationLevelTest::SetUp();
        // A fatal failure in the base set-up may leave the app or level unmade, so nothing below
        // may run.
        if (HasFatalFailure()) return;
        // Without this registration a description with class 'LuaTask' makes nothing, and made()
        // would give back null.
        app->getObjectFactory()->registerSharedFactory(LuaTask::kClassName,
                                                       boost::make_shared<QV::ScriptableFactory<LuaTask>>());
        // The clerk's place (100, 200) is the point that the work-target case "where the clerk
        // stands" repeats.
        clerk = makeNode<Object>("{ class = 'Object', name = 'clerk', x = 100, y = 200 }", level->getGameLayer());
        ASSERT_NE(clerk, nullptr);
        // The global has to exist before the hook code below runs, because "function
        // clerk:onTaskFinished()" indexes it.
        app->getLuaState()->getGlobals()["clerk"] = clerk->getLuaTable();
        // Every scheduler and actor hook counts its calls in "calls".
        lua("calls = {} local function count(name) calls[name] = (calls[name] or 0) + 1 end "
            "function taskSystem:onTaskFinish() count('system finish') end "
            "function taskSystem:onTaskCancel() count('system cancel') end "
            "function clerk:onTaskFinished() count('actor finished') end");
    }
    void TearDown() override {
        // The walk maker is shared by every scheduler, and one test installs a lambda that
        // captures a local counter, so it is cleared before any later test can call it.
        TaskSystem::setWalkMaker({});
        // The fixture's reference to the clerk is dropped before the base tear-down takes the
        // level away.
        clerk = nullptr;
        AnimationLevelTest::TearDown();
    }

    // A LuaTask made by the factory from the description's Lua code.
    boost::shared_ptr<LuaTask> made(const std::string& descCode) {
        // The cast gives null when the description makes something other than a LuaTask; callers
        // assert on that null.
        return boost::dynamic_pointer_cast<LuaTask>(
            app->getObjectFactory()->createSharedFromDescription(lua("return " + descCode)));
    }
    // The task, queued for the clerk, started by the clerk's step; the task is also the global "t".
    boost::shared_ptr<LuaTask> startedForClerk(const std::string& descCode) {
        // A null task goes straight back, so that callers can assert on it.
        boost::shared_ptr<LuaTask> task = made(descCode);
        if (!task) return task;
        // "t" is set before the task is queued, so scripts that the task runs while starting can
        // already reach it.
        app->getLuaState()->getGlobals()["t"] = task->getLuaTable();
        clerk->addTask(task);
        // This first step of 16 is the one that starts the queued task; later steps in a test are
        // its updates.
        clerk->updateTasks(16);
        return task;
    }
    // A hook that never ran has no entry, and "or 0" turns that into 0. The name is pasted inside
    // quotes, so it must not contain a quote.
    int calls(const char* name) { return int(lua(std::string("return calls['") + name + "'] or 0").toNumber()); }
    // The task counts as running only while the scheduler's running list holds that same pointer.
    bool isRunning(const Task* task) {
        for (const auto& entry : tasks->running) {
            if (entry.get() == task) return true;
        }
        return false;
    }

    QV::SmartPtr<Object> clerk;
};

TEST_F(LuaTaskTest, DescribedFunctionsAndTextAnswerTheScheduler) {
    struct Case {
        const char* name;
        const char* desc;
        // Whether the task is in the running list after the step that starts it.
        bool started;
        // Whether the second step of 16 ends the task. For example, text "dt == 16" answers true
        // on that step, while a timer of 1000 is not yet done after 16.
        bool doneAtFirstFrame;
    };
    const Case cases[] = {
        {"update as text", "{ class = 'LuaTask', duration = 1000, update = 'function(self, dt) return dt == 16 end' }",
         true, true},
        {"update as a function", "{ class = 'LuaTask', duration = 1000, update = function() return 1 end }", true,
         true},
        {"update answering nothing", "{ class = 'LuaTask', duration = 1000, update = function() end }", true, false},
        {"update failing", "{ class = 'LuaTask', duration = 1000, update = function() error('x') end }", true, false},
        {"no update: the timer", "{ class = 'LuaTask', duration = 1000 }", true, false},
        {"no update, no duration: the timer of 0", "{ class = 'LuaTask' }", true, true},
        {"start answering nothing", "{ class = 'LuaTask', start = function() end }", true, true},
        {"start answering 0", "{ class = 'LuaTask', start = 'function() return 0 end' }", true, true},
        {"start answering false", "{ class = 'LuaTask', start = function() return false end }", false, false},
        {"start failing", "{ class = 'LuaTask', start = function() error('x') end }", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counters are cleared for each case, since the cancel count is compared against
        // exactly 0 or 1.
        lua("calls = {}");
        boost::shared_ptr<LuaTask> task = startedForClerk(c.desc);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(isRunning(task.get()), c.started);
        // Only an explicit false from "start" is a refusal; nothing, 0, or an error still starts
        // the task.
        EXPECT_EQ(calls("system cancel"), c.started ? 0 : 1) << "a refused start is cancelled";
        clerk->updateTasks(16);
        // A task that was never started is not counted as done, so a refused start expects false
        // here.
        EXPECT_EQ(!isRunning(task.get()) && c.started, c.doneAtFirstFrame);
        // The clerk's queue is cancelled and the running list emptied, so the next case starts
        // from nothing.
        tasks->cancelAllTasksFor(clerk.get());
        tasks->running.clear();
    }
}

TEST_F(LuaTaskTest, TextThatDoesNotCompileOrIsNoFunctionIsNotStored) {
    // The capture starts before the task is made, because the compile message is logged while the
    // description is read.
    platform::sys::ScopedLogCapture log;
    boost::shared_ptr<LuaTask> task = made(
        "{ class = 'LuaTask', name = 'broken', start = 'function( return', click = 'function() return true end', "
        "  finish = '42', cancel = 12, update = 'nil' }");
    ASSERT_NE(task, nullptr);
    // Only the text that does not compile is worth a line, and it names the task and the key.
    EXPECT_NE(log.text().find("LuaTask \"broken\": the description's \"start\" does not compile"), std::string::npos)
        << log.text();
    // "finish" is text that is no function, and "cancel" is a number; neither is stored, and
    // neither gets a log line.
    EXPECT_EQ(log.text().find("\"finish\""), std::string::npos) << log.text();
    app->getLuaState()->getGlobals()["t"] = task->getLuaTable();
    // rawget skips the class, so nil here shows the key was not stored on the task's own table.
    EXPECT_TRUE(lua("return rawget(t, 'start') == nil and rawget(t, 'finish') == nil and rawget(t, 'cancel') == nil "
                    "and rawget(t, 'update') == nil")
                    .toBool());
    EXPECT_TRUE(lua("return type(rawget(t, 'click')) == 'function'").toBool());
    // With no "start" stored, starting succeeds as if none had been described.
    EXPECT_TRUE(task->taskStart());
    EXPECT_TRUE(task->click(1.0f, 2.0f));
    // The description keeps its text.
    QV::LuaVar desc = lua("desc = { class = 'LuaTask', update = 'function() return true end' } return desc");
    ASSERT_NE(app->getObjectFactory()->createSharedFromDescription(desc), nullptr);
    EXPECT_TRUE(lua("return type(desc.update) == 'string'").toBool());
}

TEST_F(LuaTaskTest, SkipEndsTheTaskWhileSkippingUnlessItAnswersFalse) {
    struct Case {
        const char* name;
        const char* skip;
        bool ends;
    };
    const Case cases[] = {
        {"no skip", "nil", true},
        {"answering nothing", "function() end", true},
        {"answering false", "function() return false end", false},
        {"answering nil, false", "function() return nil, false end", true},
        {"failing", "function() error('x') end", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A duration of -1 keeps the task running through both steps below; only "skip" can end
        // it.
        boost::shared_ptr<LuaTask> task = startedForClerk("{ class = 'LuaTask', duration = -1 }");
        ASSERT_NE(task, nullptr);
        lua(std::string("t.skip = ") + c.skip);
        clerk->updateTasks(16);
        EXPECT_TRUE(isRunning(task.get())) << "only while skipping";
        // Skipping is switched on for exactly one step and then off again, so later cases start
        // without it.
        tasks->skipping = true;
        clerk->updateTasks(16);
        tasks->skipping = false;
        // Only a first answer of false keeps the task: "nil, false" answers nil first, so it ends.
        EXPECT_EQ(!isRunning(task.get()), c.ends);
        tasks->cancelAllTasksFor(clerk.get());
        tasks->running.clear();
    }
}

TEST_F(LuaTaskTest, TheDescribedCancelIsNeverCalled) {
    boost::shared_ptr<LuaTask> task =
        startedForClerk("{ class = 'LuaTask', duration = -1, cancel = function() cancelled = true end }");
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(lua("return type(rawget(t, 'cancel')) == 'function'").toBool());
    // The cancel goes through Lua, the same way a script would ask for it.
    lua("taskSystem:cancelTask(t)");
    EXPECT_EQ(calls("system cancel"), 1);
    EXPECT_FALSE(lua("return cancelled").toBool());
    EXPECT_FALSE(isRunning(task.get()));
}

TEST_F(LuaTaskTest, TheWorkTargetDecidesWhetherTheActorWalksFirst) {
    int walks = 0;
    // Each walk that the scheduler asks for is counted. Its timer never ends, so the LuaTask stays
    // queued behind it and is not running when a walk was made.
    TaskSystem::setWalkMaker([&](Actor*, const Target&) {
        ++walks;
        auto walk = boost::make_shared<Task>();
        walk->timer.setInfinite();
        return walk;
    });
    struct Case {
        const char* name;
        const char* getWorkTarget;
        int walks;
    };
    const Case cases[] = {
        {"none", "nil", 0},
        {"where the clerk stands", "function() return { x = 100, y = 200 } end", 0},
        {"the clerk itself", "function() return clerk end", 0},
        {"elsewhere", "function() return { 300, 200 } end", 1},
        {"something that is no place", "function() return true end", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        walks = 0;
        boost::shared_ptr<LuaTask> task = made("{ class = 'LuaTask', duration = -1 }");
        ASSERT_NE(task, nullptr);
        app->getLuaState()->getGlobals()["t"] = task->getLuaTable();
        lua(std::string("t.getWorkTarget = ") + c.getWorkTarget);
        clerk->addTask(task);
        clerk->updateTasks(16);
        EXPECT_EQ(walks, c.walks);
        EXPECT_EQ(isRunning(task.get()), c.walks == 0);
        tasks->cancelAllTasksFor(clerk.get());
        tasks->running.clear();
    }
    // Read back from Lua through the task's "workTarget".
    boost::shared_ptr<LuaTask> task = made("{ class = 'LuaTask' }");
    app->getLuaState()->getGlobals()["t"] = task->getLuaTable();
    lua("function t:getWorkTarget() return { x = 7, y = 9 } end");
    EXPECT_TRUE(lua("return t.workTarget.x == 7 and t.workTarget.y == 9").toBool());
    EXPECT_EQ(task->getWorkTarget().getKind(), Target::kPoint);
}

TEST_F(LuaTaskTest, TheHoverObjectAndTheClickComeFromTheScript) {
    boost::shared_ptr<LuaTask> task = made("{ class = 'LuaTask' }");
    ASSERT_NE(task, nullptr);
    app->getLuaState()->getGlobals()["t"] = task->getLuaTable();
    struct Case {
        const char* script;
        bool isClerk;
    };
    const Case cases[] = {
        {"t.getMouseOverObject = nil", false},
        {"function t:getMouseOverObject() return clerk end", true},
        {"function t:getMouseOverObject() return 5 end", false},
        {"function t:getMouseOverObject() return {} end", false},
        {"function t:getMouseOverObject() return taskSystem end", false},
        {"function t:getMouseOverObject() error('x') end", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        lua(c.script);
        // Only an Object comes back; a number, a plain table, the scheduler or an error all give
        // null.
        EXPECT_EQ(task->getMouseOverObject().get(), c.isClerk ? clerk.get() : nullptr);
    }

    // A task with no click function reports the click as not handled.
    EXPECT_FALSE(task->click(3.0f, 4.0f)) << "no click function takes nothing";
    // The script records whether self is the task and which coordinates it got, and handles only
    // clicks with x above 10.
    lua("function t:click(x, y) clicked = { self == t, x, y } return x > 10 end");
    EXPECT_FALSE(task->click(3.0f, 4.5f));
    EXPECT_TRUE(lua("return clicked[1] and clicked[2] == 3 and clicked[3] == 4.5").toBool());
    EXPECT_TRUE(task->click(30.0f, 4.0f));
}

// Without a "finish" of its own the task's table reaches the modifier's native "finish" through
// its class; calling that from the scheduler's finish would run the finish sequence once more.
TEST_F(LuaTaskTest, EveryFinishHookRunsOnceQueuedOrAsAModifier) {
    // CarefulTask inherits from LuaTask and counts its own finish calls, so its finish comes
    // through the class and not through the description.
    lua("local careful = class('CarefulTask', 'LuaTask') "
        "function careful:finish() finished = (finished or 0) + 1 end");
    struct Case {
        const char* name;
        const char* desc;
        int ownFinishes;
    };
    const Case cases[] = {
        {"no finish of its own", "{ class = 'LuaTask' }", 0},
        {"its own finish", "{ class = 'LuaTask', finish = function() finished = (finished or 0) + 1 end }", 1},
        {"its own finish as text", "{ class = 'LuaTask', finish = 'function() finished = (finished or 0) + 1 end' }",
         1},
        {"a script class's finish", "{ class = 'CarefulTask' }", 1},
    };
    for (const Case& c : cases) {
        // Each case runs once queued for the clerk and once as a step of a scripted animation.
        for (const bool asModifier : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (asModifier ? ", in an animation" : ", queued"));
            lua("calls = {} finished = 0");
            boost::shared_ptr<LuaTask> task = made(c.desc);
            ASSERT_NE(task, nullptr);
            if (asModifier) {
                // An animation step gets its actor set directly instead of being queued for it.
                task->setActor(clerk.get());
                auto scene = boost::make_shared<TasksAnimation>();
                scene->add(task);
                tasks->animations.push_back(scene);
                // One tick is enough to run the animation out, because a task without a duration
                // has a timer of 0.
                tasks->tick(16);
                EXPECT_TRUE(tasks->animations.empty());
            } else {
                clerk->addTask(task);
                // Two steps are needed: the first starts the task, and the second finds its zero
                // timer done.
                clerk->updateTasks(16);
                clerk->updateTasks(16);
            }
            EXPECT_FALSE(isRunning(task.get()));
            // Each hook is expected exactly once, whichever kind of finish the task has.
            EXPECT_EQ(calls("system finish"), 1);
            EXPECT_EQ(calls("actor finished"), 1);
            EXPECT_EQ(int(lua("return finished").toNumber()), c.ownFinishes);
        }
    }
    // The modifier's "finish" called by a script still ends a task as it always did.
    boost::shared_ptr<LuaTask> task = made("{ class = 'LuaTask', duration = -1 }");
    clerk->addTask(task);
    clerk->updateTasks(16);
    app->getLuaState()->getGlobals()["t"] = task->getLuaTable();
    lua("calls = {} t:finish()");
    EXPECT_EQ(calls("system finish"), 1);
    EXPECT_FALSE(isRunning(task.get()));
}

}  // namespace
