// Work at a level object: the level's, the object's and the actor's work hooks as the scheduler
// starts, steps, finishes and cancels the work; the add veto; the timer against the work step;
// shared position locks on grid cells; a work object that goes away at every stage; the
// description set-up and its bad input; the Lua "workObject".
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaVar.h"
#include "game/level/Level.h"
#include "game/level/Grid.h"
#include "game/level/Target.h"
#include "game/level/WorkTask.h"
#include "tests/game/level/WorkTaskTestSupport.h"

namespace {

using worktasktest::Trace;

// The object a script takes out of the level at once (a level purges obsolete nodes only
// between frames; this is what a native caller can do in the middle of a frame).
Object* doomed = nullptr;
void destroyDoomedNow() {
    Level* level = Level::getCurrent();
    if (!doomed || !level) return;
    doomed->setObsolete(true);
    doomed = nullptr;
    QV::GameNode::purgeObsolete(level->getGameLayer());
}

class WorkTaskTest : public worktasktest::TaskLevelTest {
protected:
    // The clerk's work at the counter, named for the trace.
    boost::shared_ptr<WorkTask> work(const char* name, int32_t duration = 0) {
        auto made = boost::make_shared<WorkTask>(counter);
        made->setName(name);
        made->timer.setDuration(duration);
        made->setActor(clerk);
        return made;
    }
    // Every work hook of the level, the counter and the clerk records itself, and the clerk's
    // task hooks; the bodies replace the recording-only ones for the hooks they name.
    void recordWork(const std::vector<std::pair<std::string, std::string>>& bodies = {}) {
        auto bodyOf = [&](const std::string& key) {
            for (const auto& [name, body] : bodies) {
                if (name == key) return body;
            }
            return std::string();
        };
        for (const char* hook : {"onWorkStart", "onWorkFinish"}) {
            recorder->install(level->getLuaTable(), "level", hook, bodyOf(std::string("level.") + hook));
        }
        for (const char* hook : {"onWorkStart", "onWorkFinish", "onWorkCancel"}) {
            recorder->install(counter->getLuaTable(), "counter", hook, bodyOf(std::string("counter.") + hook));
        }
        for (const char* hook : {"onActorWorkStart", "onActorWorkFinish", "onTaskStart", "onTaskCancel"}) {
            recorder->install(clerk->getLuaTable(), "clerk", hook, bodyOf(std::string("clerk.") + hook));
        }
    }
};

// The start's answer: the level's hook first; only its explicit false hands the answer to the
// object's hook, after which the actor hears it.
TEST_F(WorkTaskTest, TheLevelsStartHookDecidesUnlessItAnswersFalse) {
    const std::string noteAnswer = "__hookTrace[#__hookTrace + 1] = 'answer ' .. tostring(arg1)";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> bodies;
        Trace expected;
    };
    const Case cases[] = {
        {"the level answers nil: started, nobody else asked",
         {{"level.onWorkStart", "return nil"}},
         {"frame 1", "level.onWorkStart(w)", "clerk.onTaskStart(w)"}},
        {"the level answers 0: started by its truth",
         {{"level.onWorkStart", "return 0"}},
         {"frame 1", "level.onWorkStart(w)", "clerk.onTaskStart(w)"}},
        {"the level answers false: the object's nil starts, the actor hears it",
         {{"level.onWorkStart", "return false"}, {"clerk.onActorWorkStart", noteAnswer}},
         {"frame 1", "level.onWorkStart(w)", "counter.onWorkStart(w)", "clerk.onActorWorkStart(w)", "answer nil",
          "clerk.onTaskStart(w)"}},
        {"level and object false: refused, then cancelled with the object's cancel hook",
         {{"level.onWorkStart", "return false"}, {"counter.onWorkStart", "return false"},
          {"clerk.onActorWorkStart", noteAnswer}},
         {"frame 1", "level.onWorkStart(w)", "counter.onWorkStart(w)", "clerk.onActorWorkStart(w)", "answer false",
          "counter.onWorkCancel(w)", "clerk.onTaskCancel(w)"}},
        {"the object's answer goes to the actor as it is",
         {{"level.onWorkStart", "return false"}, {"counter.onWorkStart", "return 'yes'"},
          {"clerk.onActorWorkStart", noteAnswer}},
         {"frame 1", "level.onWorkStart(w)", "counter.onWorkStart(w)", "clerk.onActorWorkStart(w)", "answer yes",
          "clerk.onTaskStart(w)"}},
        {"a raising level hook counts as nil",
         {{"level.onWorkStart", "error('broken level')"}},
         {"frame 1", "level.onWorkStart(w)", "clerk.onTaskStart(w)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.emplace(state);
        recordWork(c.bodies);
        auto w = work("w", -1);
        clerk->addTask(w);
        EXPECT_EQ(frames(1), c.expected);
        clerk->cancelTasks();
        tasks->pending.clear();
        tasks->running.clear();
    }

    // Without a level hook the object's, even one that would refuse, is never asked.
    recorder.emplace(state);
    lua("level.onWorkStart = nil");
    recorder->install(counter->getLuaTable(), "counter", "onWorkStart", "return false");
    clerk->addTask(work("w", -1));
    EXPECT_EQ(frames(1), (Trace{"frame 1", "clerk.onTaskStart(w)"}));
    EXPECT_EQ(tasks->running.size(), 1);
}

TEST_F(WorkTaskTest, OnlyAnExplicitFalseFromTheObjectRefusesTheWork) {
    struct Case {
        const char* hook;
        bool added;
    };
    const Case cases[] = {
        {"", true},
        {"function(self, task) return nil end", true},
        {"function(self, task) return 0 end", true},
        {"function(self, task) return task.name ~= 'w' end", false},
        {"function(self, task) return false end", false},
        {"function(self, task) error('broken veto') end", true},
        {"false", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        lua(std::string("counter.onAddWorkTaskOn = ") + (c.hook[0] ? c.hook : "nil"));
        auto w = work("w");
        EXPECT_EQ(w->canBeAdded(), c.added);
        clerk->addTask(w);
        EXPECT_EQ(tasks->pending.size(), c.added ? 1 : 0);
        tasks->pending.clear();
    }
}

// The timer and the object's work step are both asked every update.
TEST_F(WorkTaskTest, TheTimerEndsTheWorkUnlessItsDurationIsNegative) {
    lua("steps = 0 finishNow = false "
        "function counter:onWorkUpdate(task, dt) steps = steps + 1 return finishNow end");
    auto timed = work("timed", 2000);
    std::vector<bool> done;
    for (int i = 0; i < 5; ++i) done.push_back(timed->taskUpdate(500));
    EXPECT_EQ(done, (std::vector<bool>{false, false, false, true, true}));
    EXPECT_EQ(lua("return steps").toNumber(), 5) << "the work step runs in the frame the timer ends";

    auto endless = work("endless", -1);
    for (int i = 0; i < 20; ++i) ASSERT_FALSE(endless->taskUpdate(1000000)) << i;
    lua("finishNow = true");
    EXPECT_TRUE(endless->taskUpdate(16));

    // Through the scheduler: 2000 ms of frames end the work, then the finish hooks run.
    lua("finishNow = false");
    recordWork();
    clerk->addTask(work("w", 2000));
    EXPECT_EQ(frames(5, 500), (Trace{"frame 1", "level.onWorkStart(w)", "clerk.onTaskStart(w)", "frame 2", "frame 3",
                                     "frame 4", "frame 5", "level.onWorkFinish(w)", "counter.onWorkFinish(w)",
                                     "clerk.onActorWorkFinish(w)"}));
    EXPECT_TRUE(clerk->isIdle());
}

TEST_F(WorkTaskTest, ClicksAndTheMouseOverObjectAskTheWorkObject) {
    auto w = work("w");
    EXPECT_FALSE(w->click(1, 2)) << "the native default takes no click";
    lua("function counter:onWorkClick(task, x, y) clicked = task.name .. ' ' .. x .. ' ' .. y return 1 end");
    EXPECT_TRUE(w->click(3, 4));
    EXPECT_EQ(lua("return clicked").toString(), "w 3 4");
    lua("function counter:onWorkClick() error('broken click') end");
    EXPECT_FALSE(w->click(3, 4));

    EXPECT_EQ(w->getMouseOverObject(), nullptr);
    lua("counter.blockInputDuringWork = 1");
    EXPECT_EQ(w->getMouseOverObject().get(), counter);
    lua("counter.blockInputDuringWork = false");
    EXPECT_EQ(w->getMouseOverObject(), nullptr);

    const Target target = w->getWorkTarget();
    EXPECT_EQ(target.getKind(), counter->getTarget().getKind());
    EXPECT_EQ(target.worldPosition(), counter->getTarget().worldPosition());
}

TEST_F(WorkTaskTest, PositionLocksOnOneCellAddUpUntilEveryTaskIsGone) {
    ASSERT_NE(makeGrid("gridWidth = 4, gridHeight = 4, cellWidth = 10, cellHeight = 10"), nullptr);
    Grid* grid = level->getGrid();
    ASSERT_NE(grid, nullptr);
    GridNode* cell = grid->getNode(1, 2);
    GridNode* other = grid->getNode(3, 3);
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(other, nullptr);

    auto first = boost::make_shared<WorkTask>(counter, Target::ofGridNode(cell));
    EXPECT_EQ(first->getWorkObject(), counter);
    lua("cellTable = { x = 15, y = 25 }");
    auto second = described<WorkTask>("positionLock = cellTable");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(cell->positionLocks, 2);
    EXPECT_EQ(cell->obstructionLocks, 0);

    // A target on no cell keeps the lock there is; another cell moves it.
    second->setPositionLock(Target());
    second->setPositionLock(Target::ofSprite(nullptr));
    EXPECT_EQ(cell->positionLocks, 2);
    first->setPositionLock(Target::ofGridNode(other));
    EXPECT_EQ(cell->positionLocks, 1);
    EXPECT_EQ(other->positionLocks, 1);
    first->setPositionLock(Target::ofGridNode(cell));
    EXPECT_EQ(other->positionLocks, 0);

    // Finishing does not release the cell: only the task's end does.
    clerk->addTask(first);
    clerk->updateTasks(16);
    clerk->updateTasks(16);
    EXPECT_TRUE(clerk->isIdle());
    EXPECT_EQ(cell->positionLocks, 2);
    first.reset();
    EXPECT_EQ(cell->positionLocks, 1);
    second.reset();
    EXPECT_EQ(cell->positionLocks, 0);
}

// Once the work object is gone every hook is skipped and the work ends.
TEST_F(WorkTaskTest, AWorkObjectThatGoesAwayEndsTheWorkWithoutHooks) {
    lua("function counter:onAddWorkTaskOn() return false end counter.blockInputDuringWork = true");
    auto alone = work("alone");
    destroy(counter);
    EXPECT_EQ(alone->getWorkObject(), nullptr);
    EXPECT_TRUE(alone->canBeAdded());
    EXPECT_FALSE(alone->taskStart());
    EXPECT_TRUE(alone->taskUpdate(0));
    EXPECT_FALSE(alone->click(1, 1));
    EXPECT_TRUE(alone->getWorkTarget().isNone());
    EXPECT_EQ(alone->getMouseOverObject(), nullptr);
    alone->taskFinish();
    alone->cancel();
    QV::LuaVar globals = state->getGlobals();
    globals["alone"] = alone->getLuaTable();
    EXPECT_TRUE(lua("return alone.workObject == nil").toBool());
}

TEST_F(WorkTaskTest, TheWorkObjectGoesAwayBeforeTheStartMidWorkOrBeforeTheFinish) {
    enum class Gone { beforeTheStart, midWork, inItsFinishingStep };
    struct Case {
        const char* name;
        Gone when;
        Trace expected;
    };
    const Case cases[] = {
        {"before the start: refused, cancelled without the object's hook",
         Gone::beforeTheStart,
         {"frame 1", "clerk.onTaskCancel(w)", "frame 2"}},
        {"mid-work: the next update ends it, no finish hook",
         Gone::midWork,
         {"frame 1", "level.onWorkStart(w)", "clerk.onTaskStart(w)", "frame 2"}},
        {"in the work step that ends the work: no finish hook",
         Gone::inItsFinishingStep,
         {"frame 1", "level.onWorkStart(w)", "clerk.onTaskStart(w)", "frame 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!counter) {
            counter = addSprite<Object>("{ class = 'Object', name = 'counter' }");
            ASSERT_NE(counter, nullptr);
            state->getGlobals()["counter"] = counter->getLuaTable();
        }
        recorder.emplace(state);
        recordWork();
        if (c.when == Gone::inItsFinishingStep) {
            doomed = counter;
            state->getGlobals()["destroyCounterNow"] = QV::boundFunction(state, &destroyDoomedNow);
            lua("function counter:onWorkUpdate() destroyCounterNow() return true end");
        }
        auto w = work("w", -1);
        clerk->addTask(w);
        if (c.when == Gone::beforeTheStart) destroy(counter);
        recorder->mark("frame 1");
        clerk->updateTasks(16);
        if (c.when == Gone::midWork) destroy(counter);
        recorder->mark("frame 2");
        clerk->updateTasks(16);
        EXPECT_EQ(w->getWorkObject(), nullptr);
        counter = nullptr;
        EXPECT_EQ(recorder->take(), c.expected);
        EXPECT_TRUE(clerk->isIdle());
    }
}

TEST_F(WorkTaskTest, TheDescriptionNamesTheWorkObjectAndScriptsReadIt) {
    auto w = described<WorkTask>("target = counter, name = 'w'");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getWorkObject(), counter);
    state->getGlobals()["w"] = w->getLuaTable();
    EXPECT_TRUE(lua("return w.workObject == counter").toBool());

    // Values that name no object or no cell keep the defaults.
    ASSERT_NE(makeGrid("gridWidth = 4, gridHeight = 4, cellWidth = 10, cellHeight = 10"), nullptr);
    addSprite<SpriteExt>("{ class = 'SpriteExt', name = 'poster' }");
    const char* bad[] = {
        "target = 7, positionLock = 7",
        "target = true, positionLock = true",
        "target = 'nowhere', positionLock = 'nowhere'",
        "target = 'poster'",
        "target = taskSystem",
        "target = function() end, positionLock = function() end",
    };
    for (const char* fields : bad) {
        SCOPED_TRACE(fields);
        auto made = described<WorkTask>(fields);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getWorkObject(), nullptr);
        EXPECT_EQ(made->getPositionLock(), nullptr);
    }
    // A described point on the grid locks its cell.
    auto locked = described<WorkTask>("target = counter, positionLock = { 5, 5 }");
    ASSERT_NE(locked, nullptr);
    ASSERT_NE(locked->getPositionLock(), nullptr);
    EXPECT_EQ(level->getGrid()->getNode(0, 0)->positionLocks, 1);
}

}  // namespace
