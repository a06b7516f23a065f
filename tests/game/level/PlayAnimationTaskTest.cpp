// The task that plays one animation on its actor: when it is done (at once, by its duration, or
// once the actor's cycles have played), the frame time fitted to the duration, the loop sound
// that finishing and skipping stop and cancelling does not, its Lua properties, and an actor
// that is no level sprite.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/Object.h"
#include "game/level/PlayAnimationTask.h"
#include "game/level/TaskSystem.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

class PlayAnimationTaskTest : public looks::LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        // When the base setup has already failed, stopping here keeps the steps below from using
        // an app or level that may not exist.
        if (HasFatalFailure()) return;
        // Without this registration the object factory cannot build a task from a description
        // whose class is 'PlayAnimationTask', and made() would return null.
        app->getObjectFactory()->registerSharedFactory(
            PlayAnimationTask::kClassName, boost::make_shared<QV::ScriptableFactory<PlayAnimationTask>>());
        TaskSystem::registerLuaClass(app->getLuaState());
        // The level gets the base image "girl" and the six-frame "girl_walk" in section "s", plus
        // the sound "hum", which the loop-sound tests play.
        shop = start({{"girl", "s"}, {"girl_walk", "s", 6}}, {"hum"});
        ASSERT_NE(shop, nullptr);
        tasks = shop->createTaskSystem();
        ASSERT_NE(tasks, nullptr);
        // An object made after the task system: its actor part links to it.
        girl = new Object();
        girl->setName("girl");
        girl->defaultSection = "s";
        shop->getGameLayer()->addChild(girl.get());
        girl->setBaseAnimation("girl");
        setGlobal("girl", girl.get());
        // Cleared last so that anything recorded during setup is gone; the test without a level
        // sprite expects the request list to be empty.
        looks::RecordingSound::requests().clear();
    }
    void TearDown() override {
        // Drops the test's hold on the object before the base teardown runs.
        girl = nullptr;
        LooksTest::TearDown();
    }

    // A task made by the factory from the description's Lua code; also the global "t".
    boost::shared_ptr<PlayAnimationTask> made(const std::string& descCode) {
        // The cast gives null when the description builds anything other than a PlayAnimationTask;
        // "t" is then left unchanged.
        auto task = boost::dynamic_pointer_cast<PlayAnimationTask>(
            app->getObjectFactory()->createSharedFromDescription(lua("return " + descCode)));
        if (task) setGlobal("t", task.get());
        return task;
    }
    // The task queued for the girl and started by her step.
    boost::shared_ptr<PlayAnimationTask> started(const std::string& descCode) {
        boost::shared_ptr<PlayAnimationTask> task = made(descCode);
        if (!task) return task;
        // The task is only queued here; the first 16 ms update of the girl starts it. The check
        // uses EXPECT, so the task is returned even when it is not running.
        girl->addTask(task);
        girl->updateTasks(16);
        EXPECT_TRUE(isRunning(task.get()));
        return task;
    }
    // Matches by pointer against the task system's running list, so a finished or cancelled task
    // reads as not running.
    bool isRunning(const Task* task) {
        for (const auto& entry : tasks->running) {
            if (entry.get() == task) return true;
        }
        return false;
    }
    // Steps of the girl's task until the task ends, at most `limit`; the number of steps taken.
    int stepsUntilDone(const Task* task, int32_t dt, int limit) {
        // Counts from 1, so a task that ends on the first step returns 1; -1 means it was still
        // running after `limit` steps.
        for (int step = 1; step <= limit; ++step) {
            girl->updateTasks(dt);
            if (!isRunning(task)) return step;
        }
        return -1;
    }

    looks::AnsweringLevel* shop = nullptr;
    TaskSystem* tasks = nullptr;
    QV::SmartPtr<Object> girl;
};

TEST_F(PlayAnimationTaskTest, ItEndsAtOnceByItsDurationOrNever) {
    struct Case {
        const char* name;
        const char* desc;
        bool timerStopped;
        int32_t dt;
        int steps;  // until done; -1: not within 20
    };
    // Traced: 4 steps of 500 ms reach the 2000 ms duration, while 4 steps of 499 ms give 1996 ms,
    // so a fifth is needed. With the timer stopped, the duration is never reached. No duration, a
    // negative duration, or endless cycles with wait all end the task on the first step.
    const Case cases[] = {
        {"no duration", "{ class = 'PlayAnimationTask', animation = 'walk', cycles = -1, frameTime = 100 }", false, 16,
         1},
        {"2000 ms", "{ class = 'PlayAnimationTask', animation = 'walk', duration = 2000 }", false, 500, 4},
        {"2000 ms, not quite", "{ class = 'PlayAnimationTask', animation = 'walk', duration = 2000 }", false, 499, 5},
        {"2000 ms, the timer stopped", "{ class = 'PlayAnimationTask', animation = 'walk', duration = 2000 }", true,
         1000, -1},
        {"a negative duration is no limit", "{ class = 'PlayAnimationTask', animation = 'walk', duration = -1 }", false,
         16, 1},
        {"wait with endless cycles",
         "{ class = 'PlayAnimationTask', animation = 'walk', cycles = 'endless', wait = true }",
         false, 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boost::shared_ptr<PlayAnimationTask> task = started(c.desc);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(girl->currentRecord.animation, "walk");
        // Set after the starting update and before any counted step, so the stopped case never
        // advances its timer.
        task->timer.setActive(!c.timerStopped);
        EXPECT_EQ(stepsUntilDone(task.get(), c.dt, 20), c.steps);
        // Both calls reset the system, so each case starts with an empty running list.
        tasks->cancelAllTasksFor(girl.get());
        tasks->running.clear();
    }
    // Done while the animation goes on.
    started("{ class = 'PlayAnimationTask', animation = 'walk', cycles = -1, frameTime = 100 }");
    // After this step the task has already ended, but the advance below still changes the frame.
    // Ending the task does not stop the animation.
    girl->updateTasks(16);
    const int32_t frame = girl->getFrame();
    girl->advanceAnimation(100);
    EXPECT_NE(girl->getFrame(), frame);
    EXPECT_EQ(girl->currentRecord.animation, "walk");
}

TEST_F(PlayAnimationTaskTest, WaitHoldsTheTaskUntilTheCyclesHavePlayed) {
    boost::shared_ptr<PlayAnimationTask> task =
        started("{ class = 'PlayAnimationTask', animation = 'walk', cycles = 3, frameTime = 100, wait = true, "
                "  duration = 50 }");
    ASSERT_NE(task, nullptr);
    int frames = 0;
    // The cap of 100 keeps a task that never ends from hanging the test.
    while (isRunning(task.get()) && frames < 100) {
        girl->advanceAnimation(100);
        ++frames;
        // Read before the update, because that update is the one that may finish the task. The
        // task must be running exactly while cycles were left.
        const bool cycling = girl->currentRecord.cycles > 0;
        girl->updateTasks(100);
        EXPECT_EQ(isRunning(task.get()), cycling) << "frame " << frames;
    }
    // Six frames of 100 ms per cycle times three cycles; the duration of 50 ms does not end the
    // task early while wait holds it.
    EXPECT_EQ(frames, 18) << "three cycles of six frames";

    // setInfinite: the remaining count is negative, so wait holds nothing.
    boost::shared_ptr<PlayAnimationTask> endless =
        made("{ class = 'PlayAnimationTask', animation = 'walk', cycles = 3, wait = true }");
    // Runs on the global "t", which made() has just pointed at this task.
    lua("t:setInfinite(true)");
    EXPECT_EQ(endless->record.cycles, -1);
    girl->addTask(endless);
    girl->updateTasks(16);
    girl->updateTasks(16);
    EXPECT_FALSE(isRunning(endless.get()));
}

TEST_F(PlayAnimationTaskTest, CalculateFitsTheFramesIntoThePositiveDuration) {
    struct Case {
        const char* name;
        const char* fields;
        int32_t frameTime;
    };
    // With 'calculate', the frame time is duration / (cycles × 6 frames): 1200 / 12 = 100 and 1200
    // / 6 = 200. A frame time given in the description is kept as is.
    const Case cases[] = {
        {"2 cycles of 6 frames in 1200 ms", "duration = 1200, cycles = 2", 100},
        {"1 cycle", "duration = 1200, cycles = 1", 200},
        {"a given frame time", "duration = 1200, cycles = 1, frameTime = 40", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 'calculate' is added only for cases that do not set a frame time of their own.
        const std::string frameTime = std::string(c.fields).find("frameTime") == std::string::npos
                                          ? ", frameTime = 'calculate'"
                                          : "";
        started(std::string("{ class = 'PlayAnimationTask', animation = 'walk', ") + c.fields + frameTime + " }");
        EXPECT_EQ(girl->currentRecord.frameTime, c.frameTime);
        tasks->cancelAllTasksFor(girl.get());
        tasks->running.clear();
    }
}

TEST_F(PlayAnimationTaskTest, TheLoopSoundStopsWhenTheTaskFinishesOrIsSkippedNotWhenCancelled) {
    struct Case {
        const char* name;
        int32_t duration;
        bool skipping;
        bool cancel;
        const char* after;
    };
    // A duration of 0 finishes the task on the next update. The 60000 ms cases end only by
    // skipping or by cancelling, and only a cancel leaves "hum" looping.
    const Case cases[] = {
        {"finished", 0, false, false, ""},
        {"skipped", 60000, true, false, ""},
        {"cancelled", 60000, false, true, "hum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boost::shared_ptr<PlayAnimationTask> task =
            started("{ class = 'PlayAnimationTask', animation = 'walk', cycles = -1, loopSound = 'hum', duration = " +
                    std::to_string(c.duration) + " }");
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(girl->loopingSample, "hum");
        if (c.cancel) {
            tasks->cancelSingleTask(task.get(), girl.get());
        } else {
            // Skipping is on for exactly one update, so later cases and tests run unskipped.
            tasks->skipping = c.skipping;
            girl->updateTasks(16);
            tasks->skipping = false;
        }
        EXPECT_FALSE(isRunning(task.get()));
        EXPECT_EQ(girl->loopingSample, c.after);
        // Stopped by hand so the cancelled case's "hum" does not carry into the next case.
        girl->stopLoopSample();
    }

    // A script's "loopSample" gets the sound and the task's volume, pan and pitch.
    lua("function girl:loopSample(...) looped = { ... } end");
    started("{ class = 'PlayAnimationTask', animation = 'walk', loopSound = 'hum', volume = 0.5, pitch = 2 }");
    EXPECT_TRUE(lua("return looped[1] == 'hum' and looped[2] == 0.5 and looped[3] == nil and looped[4] == 2")
                    .toBool());
    EXPECT_EQ(girl->loopingSample, "");
}

TEST_F(PlayAnimationTaskTest, SkipEndsTheAnimationAtOnce) {
    boost::shared_ptr<PlayAnimationTask> task =
        started("{ class = 'PlayAnimationTask', animation = 'walk', cycles = 2, frameTime = 100, "
                "  whenFinished = 'stay', duration = -1, wait = true }");
    ASSERT_NE(task, nullptr);
    // Cycles are still left before the skip, so it is the skip that brings them to 0.
    EXPECT_GT(girl->currentRecord.cycles, 0);
    tasks->skipping = true;
    girl->updateTasks(16);
    tasks->skipping = false;
    EXPECT_FALSE(isRunning(task.get()));
    EXPECT_EQ(girl->currentRecord.cycles, 0);
    // Frame 5 is the last of the six frames, kept because whenFinished is 'stay'.
    EXPECT_EQ(girl->getFrame(), 5) << "it stays on its last frame";
}

TEST_F(PlayAnimationTaskTest, TheRequestsFieldsFromLua) {
    boost::shared_ptr<PlayAnimationTask> task = made("{ class = 'PlayAnimationTask' }");
    ASSERT_NE(task, nullptr);
    // A new task's defaults are these: no animation, 0 cycles, a frame time of -1, 'stay', and
    // playDuringStory unset (nil).
    EXPECT_TRUE(lua("return t.animation == '' and t.cycles == 0 and t.frameTime == -1 and t.whenFinished == 'stay' "
                    "and t.reversed == false and t.playDuringStory == nil and t.wait == false and t.loopSound == ''")
                    .toBool());
    struct Case {
        const char* write;
        const char* read;  // an expression true after the write
    };
    // Numbers are truncated toward zero. A cycles value that is not a number becomes -1.
    // 'calculate' becomes a frame time of -2, and any other string becomes -1. An unknown
    // whenFinished keeps the value it had. playDuringStory follows Lua truth, so 0 counts as true
    // and nil unsets it.
    const Case cases[] = {
        {"t.cycles = 2.9", "t.cycles == 2"},
        {"t.cycles = -2.9", "t.cycles == -2"},
        {"t.cycles = 'three'", "t.cycles == -1"},
        {"t.cycles = nil", "t.cycles == -1"},
        {"t.frameTime = 50.7", "t.frameTime == 50"},
        {"t.frameTime = 'calculate'", "t.frameTime == -2"},
        {"t.frameTime = 'fast'", "t.frameTime == -1"},
        {"t.whenFinished = 'rewind'", "t.whenFinished == 'rewind'"},
        {"t.whenFinished = 'bounce'", "t.whenFinished == 'rewind'"},
        {"t.whenFinished = 1", "t.whenFinished == 'rewind'"},
        {"t.playDuringStory = false", "t.playDuringStory == false"},
        {"t.playDuringStory = 0", "t.playDuringStory == true"},
        {"t.playDuringStory = nil", "t.playDuringStory == nil"},
        {"t.reversed = true", "t.reversed == true"},
        {"t.wait = true", "t.wait == true"},
        {"t.loopSound = 'hum'", "t.loopSound == 'hum'"},
        {"t.animation = 'walk'", "t.animation == 'walk'"},
    };
    // The writes all go to the same "t" in order, so the 'bounce' and 1 cases rely on the earlier
    // 'rewind'.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        lua(c.write);
        EXPECT_TRUE(lua(std::string("return ") + c.read).toBool());
    }

    // A description by position; "whenFinished" nonsense keeps "stay".
    task = made("{ 'walk', 2, 40, 'rewind', true, false, class = 'PlayAnimationTask' }");
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(lua("return t.animation == 'walk' and t.cycles == 2 and t.frameTime == 40 and "
                    "t.whenFinished == 'rewind' and t.reversed and t.playDuringStory == false")
                    .toBool());
    // A table for cycles reads as -1, the same as any other value that is not a number.
    task = made("{ class = 'PlayAnimationTask', whenFinished = 'sometimes', cycles = {}, wait = true, "
                "  loopSound = 'hum' }");
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(lua("return t.whenFinished == 'stay' and t.cycles == -1 and t.wait and t.loopSound == 'hum'").toBool());
}

TEST_F(PlayAnimationTaskTest, WithoutALevelSpriteForActorItEndsByItsTimer) {
    boost::shared_ptr<PlayAnimationTask> task =
        made("{ class = 'PlayAnimationTask', animation = 'walk', duration = 100, wait = true, loopSound = 'hum' }");
    ASSERT_NE(task, nullptr);
    // The actor is null, so only the task's own timer can end it.
    ASSERT_TRUE(tasks->assignAndStart(task, nullptr));
    // updateTask returns true once the task is done: 60 ms is short of the 100 ms duration, and
    // 120 ms reaches it.
    EXPECT_FALSE(tasks->updateTask(task.get(), nullptr, 60));
    EXPECT_TRUE(tasks->updateTask(task.get(), nullptr, 60));
    EXPECT_TRUE(task->skip());
    tasks->finishTask(task.get(), nullptr);
    // Finishing with a null actor neither touches the girl's looping sample nor requests any
    // sound.
    EXPECT_EQ(girl->loopingSample, "");
    EXPECT_TRUE(looks::RecordingSound::requests().empty());
}

}  // namespace
