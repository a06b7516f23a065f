// The shift's run frame by frame: its start, its timetable, the wait for the last customers and
// the staff, the end hooks, the walk home, and what a script that fails in a hook still gets.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/modifiers/ModifierDelay.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Character.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/DiscardedClothQueue.h"
#include "platform/system/Log.h"
#include "tests/game/shift/ShiftFrameDriver.h"
#include "tests/support/NodeCount.h"

namespace {

// Each test builds its day through day(), which keeps the level here. Tests that loop over cases
// drop that shift and delete the player "Ann" themselves, because the next case calls
// addCountingProfile and day() again.
class ShiftLifecycle : public shifttest::ShiftFrameDriver {
protected:
    // Drops the shift while the base driver is still set up, then lets the base class tear down. A
    // test that failed before day() leaves level null, and the check skips it.
    void TearDown() override {
        if (level) dropShift(level);
        shifttest::ShiftFrameDriver::TearDown();
    }
    // A gameplay day of closeDelay ms (no triggers) whose end hooks note themselves in "shiftLog"
    // and end at once; fields are added inside the braces.
    QV::SmartPtr<KavLevel> day(int32_t closeDelay, const std::string& fields = "") {
        // Runs on every day() call, so the log is emptied for each new day and holds only that
        // day's hooks, in the order they ran.
        lua("shiftLog = {}; function logged(text) shiftLog[#shiftLog + 1] = text end");
        // The text is a Lua table. closeDelay is spliced in as a number, getDifficultyValue hands
        // each entry back unchanged, and the default post-shift hook calls shiftPendingFinish at
        // once. fields follows the last default's trailing comma, so it needs no leading comma; an
        // empty string adds nothing.
        level = make<KavLevel>(
            "{ class = 'KavLevel', values = { closeDelay = " + std::to_string(closeDelay) +
            " }, getDifficultyValue = function(self, e) return e end, "
            "onLevelInitialized = function() end, onProductsInitialized = function() end, "
            "onShiftFinishStart = function() logged('finish start') end, "
            "createPostShiftAnimation = function(self) logged('post-shift') self:shiftPendingFinish() end, " +
            fields + " }");
        return level;
    }
    // Joins the entries with "; ", so two hooks read "finish start; post-shift", and no hooks read
    // as an empty string.
    std::string shiftLog() { return lua("return table.concat(shiftLog, '; ')").toString().str(); }
    // Steps frames until the shift reports finished or limit frames pass, and returns whether it
    // finished; the default limit is 500 frames.
    bool untilEnd(int32_t limit = 500) {
        return runUntil([this] { return level->isShiftFinished(); }, limit);
    }

    QV::SmartPtr<KavLevel> level;
};

TEST_F(ShiftLifecycle, APreShiftAnimationHoldsTheStartAndTheClockUntilItEnds) {
    addCountingProfile();
    auto preShift = boost::make_shared<TasksAnimation>();
    preShift->setName("preShift");
    // A 200 ms delay is the animation's only step, so it ends after 200 ms of frames.
    preShift->add(boost::make_shared<QV::ModifierDelay>(200));
    // Published as the Lua global preShift, so the createAnimation override below can hand back
    // this very object.
    app->getLuaState()->getGlobals()["preShift"] = preShift->getLuaTable();
    // preInitializeLevel replaces taskSystem:createAnimation, so asking for 'preShift' yields the
    // animation built above.
    day(1000, "preInitializeLevel = function(self) "
              "  function taskSystem:createAnimation(name) if name == 'preShift' then return preShift end end "
              "end");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->shiftState, ShiftState::ShiftNotStarted);
    EXPECT_FALSE(level->autoStartShift) << "the animation's end starts the shift";
    EXPECT_FALSE(level->isPlaying());
    // Queues the animation on the task system by hand; the frames stepped below then run it.
    level->getTaskSystem()->animations.push_back(preShift);
    ASSERT_TRUE(runUntil([this] { return level->shiftState != ShiftState::ShiftNotStarted; }, 50));
    EXPECT_EQ(level->shiftState, ShiftState::ShiftRunning);
    // While state 0 is recorded the clock must not move, so every such frame's elapsedBits is
    // zero.
    for (const shifttest::FrameRecord& record : trace) {
        if (record.state == 0) {
            EXPECT_EQ(record.elapsedBits, 0u) << "frame " << record.frame;
        }
    }
    // At 20 ms frames the 200 ms delay takes 10 frames; the upper bound leaves two frames for its
    // end to start the shift.
    EXPECT_GE(frameNumber, 10) << "not before the 200 ms of the animation";
    EXPECT_LE(frameNumber, 12);
}

TEST_F(ShiftLifecycle, TheStateQuestionsOverlapFromTheStaffFinishingToTheCheck) {
    day(1000);
    ASSERT_NE(level, nullptr);
    struct Case {
        ShiftState state;
        bool active;
        bool finished;
    };
    // Active runs from Starting through FinishCheck and finished from StaffFinishing on, so both
    // are true only in StaffFinishing and FinishCheck. NotStarted is neither.
    const Case cases[] = {
        {ShiftState::ShiftNotStarted, false, false},    {ShiftState::ShiftStarting, true, false},
        {ShiftState::ShiftRunning, true, false},        {ShiftState::ShiftServingLast, true, false},
        {ShiftState::ShiftStaffFinishing, true, true},  {ShiftState::ShiftFinishCheck, true, true},
        {ShiftState::ShiftSendingHome, false, true},    {ShiftState::ShiftFinishing, false, true},
        {ShiftState::ShiftFinished, false, true},       {ShiftState::ShiftLeaving, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // Written directly with no frame run, so only the two queries are under test.
        level->shiftState = c.state;
        EXPECT_EQ(level->isShiftActive(), c.active);
        EXPECT_EQ(level->hasShiftFinished(), c.finished);
    }
}

TEST_F(ShiftLifecycle, TheEndDelayCountsDownFrameByFrame) {
    struct Case {
        int32_t dt;
        int32_t framesInState5;
    };
    // 1000 ms: 16 ms frames leave 5 on the 64th frame after entering it (1000 - 63 * 16 = -8);
    // 20 ms frames on the 51st; a 100 ms frame on the 11th.
    const Case cases[] = {{16, 64}, {20, 51}, {100, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        // Cleared so framesIn counts only this case's frames.
        trace.clear();
        addCountingProfile();
        // Set before day(), so the whole run uses this frame length from its first frame.
        dt = c.dt;
        // closeDelay is only 100 ms here; the 1000 ms counted down in ShiftServingLast is a
        // separate end delay.
        day(100);
        ASSERT_TRUE(untilEnd());
        EXPECT_EQ(framesIn(ShiftState::ShiftServingLast), c.framesInState5);
        EXPECT_EQ(shiftLog(), "finish start; post-shift");
        dropShift(level);
        app->getPlayerManager()->deletePlayer("Ann");
    }
}

TEST_F(ShiftLifecycle, EveryTriggerDueInALongFrameFiresUnlessOneYields) {
    struct Case {
        const char* answer;
        const char* firedAfterFrame1;
    };
    // With nil, every trigger due in the frame fires. 'yield' stops after the first, and the rest
    // wait for the next frame.
    const Case cases[] = {{"nil", "a b"}, {"'yield'", "a"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        addCountingProfile();
        // A 100 ms first frame puts both triggers, due at 30 and 40 ms, inside it.
        dt = 100;
        day(1000, std::string("triggers = { { trigger = 'a', delay = 30 }, { trigger = 'b', delay = 40 } }, "
                              "fireTrigger = function(self, name) fired[#fired + 1] = name return ") +
                      c.answer + " end");
        // Set after day() but before the first frame; fireTrigger reads the global fired only when
        // it is called.
        lua("fired = {}");
        step();
        EXPECT_EQ(lua("return table.concat(fired, ' ')").toString(), c.firedAfterFrame1);
        step();
        EXPECT_EQ(lua("return table.concat(fired, ' ')").toString(), "a b");
        dropShift(level);
        app->getPlayerManager()->deletePlayer("Ann");
    }
}

TEST_F(ShiftLifecycle, TimeUpWithABusyCustomerClosesTheShopButWaitsForIt) {
    addCountingProfile();
    // Defines the shift_close dialog that the closing is expected to show below.
    lua("dialogs = { shift_close = { class = 'Dialog' } }");
    day(100, "eventDesc = { class = 'Event', onShiftClose = function() logged('event closes') end }, "
             "objects = { { class = 'Customer', name = 'ann' }, { class = 'DiscardedClothQueue', name = 'station' } }");
    ASSERT_NE(level, nullptr);
    auto* customer = dynamic_cast<Customer*>(level->findNamed("ann"));
    QV::SmartPtr<CustomerGroup> group =
        makeNode<CustomerGroup>("{ class = 'CustomerGroup', name = 'group' }", level->getGameLayer());
    auto* station = dynamic_cast<DiscardedClothQueue*>(level->findNamed("station"));
    ASSERT_TRUE(customer && group && station);
    group->addCustomer(customer);
    // A group with a handler is still being served, which holds the shift in ShiftRunning past its
    // close.
    group->handler = station;
    // closeDelay is five 20 ms frames, so twenty frames leave margin; the result is asserted on
    // the next line.
    runUntil([this] { return level->isShiftClosed; }, 20);
    ASSERT_TRUE(level->isShiftClosed);
    EXPECT_EQ(shiftLog(), "event closes");
    QV::SmartPtr<QV::Dialog> closing = scene->findDialog("shift_close");
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(closing->getDialogState(), QV::Dialog::kShown);
    for (int i = 0; i < 20; ++i) step();
    EXPECT_EQ(level->shiftState, ShiftState::ShiftRunning) << "a station still serves the customer";
    EXPECT_TRUE(level->isPlaying()) << "the clock and the score bar go on";
    EXPECT_TRUE(level->acceptsMouseOver() || !level->hero) << "the closing banner does not block";
    // Clearing the handler frees the customer, and one frame then moves the shift on.
    group->handler = nullptr;
    step();
    EXPECT_EQ(level->shiftState, ShiftState::ShiftServingLast);
}

TEST_F(ShiftLifecycle, AStoryHoldsTheFinishCheckAndTheWalkHome) {
    addCountingProfile();
    // The check logs itself and returns true, which lets the finish go on.
    day(20, "finishShiftCheck = function(self) logged('check') return true end");
    ASSERT_TRUE(runUntil([this] { return level->shiftState == ShiftState::ShiftFinishCheck; }, 200));
    // Starts a story during the check; the next five frames must leave both the state and the log
    // where they are.
    level->startStory(false, false);
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(level->shiftState, ShiftState::ShiftFinishCheck);
    EXPECT_EQ(shiftLog(), "finish start");
    level->endStory(false);
    // Once more through the walk home: the finish asks for it.
    level->exitAllCharactersRequested = true;
    // One frame now runs the check and the post-shift hook. With exits requested, that hook's
    // shiftPendingFinish goes to ShiftSendingHome instead of ending the shift.
    step();
    EXPECT_EQ(shiftLog(), "finish start; check; post-shift");
    EXPECT_EQ(level->shiftState, ShiftState::ShiftSendingHome);
    level->startStory(false, false);
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(level->shiftState, ShiftState::ShiftSendingHome);
    level->endStory(false);
    // Once the story ends, the walk home completes within ten frames, and the scene gets nextLevel
    // exactly once.
    EXPECT_TRUE(untilEnd(10));
    EXPECT_EQ(sceneCommands(), "nextLevel;");
}

TEST_F(ShiftLifecycle, EveryoneWalksHomeHalfASecondApartAndNestedCharactersAreWaitedFor) {
    addCountingProfile();
    // Not a gameplay level, so finishing sends people home first. The hook returns only an x for b
    // and nil for the rest: a and c take the single exit at 500, 300, while b keeps that exit's y
    // with x = 10.
    day(1000, "isGamePlayLevel = false, "
              "areas = { { class = 'Room', name = 'floor', exitList = { { 500, 300 } } } }, "
              "objects = { { class = 'Character', name = 'a', x = 100, y = 300 }, "
              "            { class = 'Character', name = 'b', x = 100, y = 300 }, "
              "            { class = 'Character', name = 'c', x = 100, y = 300 }, "
              "            { class = 'SpriteExt', name = 'bench', children = { "
              "                { class = 'Character', name = 'nested', x = 50, y = 50 } } } }, "
              "getExitPositionForCharacter = function(self, character) "
              "  if character.name == 'b' then return { x = 10 } end "
              "end");
    ASSERT_NE(level, nullptr);
    std::vector<QV::SmartPtr<Character>> walkers;
    for (const char* name : {"a", "b", "c"}) {
        walkers.emplace_back(dynamic_cast<Character*>(level->findNamed(name)));
        ASSERT_NE(walkers.back(), nullptr) << name;
    }
    QV::SmartPtr<Character> nested(dynamic_cast<Character*>(level->findNamed("nested")));
    ASSERT_NE(nested, nullptr);
    // Gives the character nested under the bench a 1500 ms task; it is not sent home, but it is
    // waited for.
    nested->addTask(boost::make_shared<Task>(1500));
    // Called straight from Lua, before any frame runs.
    lua("level:shiftPendingFinish()");
    EXPECT_EQ(level->shiftState, ShiftState::ShiftSendingHome) << "a story level walks its people out first";
    // The frame sends them: each waits 500 ms longer than the one before it, then walks.
    step();
    ASSERT_EQ(level->shiftState, ShiftState::ShiftLeaving);
    TaskSystem* tasks = level->getTaskSystem();
    for (size_t i = 0; i < walkers.size(); ++i) {
        std::vector<boost::shared_ptr<Task>> given;
        // A task may sit in either the running or the pending list, so both are searched for this
        // walker.
        for (const auto* list : {&tasks->getRunning(), &tasks->getPending()}) {
            for (const boost::shared_ptr<Task>& task : *list) {
                if (task->getActor() == static_cast<Actor*>(walkers[i].get())) given.push_back(task);
            }
        }
        // Each walker gets exactly two tasks: a wait of i * 500 ms (0, 500, 1000), then the walk.
        ASSERT_EQ(given.size(), 2) << i;
        EXPECT_FALSE(given[0]->isWalk()) << i;
        EXPECT_EQ(given[0]->timer.getDuration(), static_cast<int32_t>(i) * 500) << i;
        EXPECT_TRUE(given[1]->isWalk()) << i;
    }
    // Holds the frame on which each walker first leaves x = 100; zero means it has not moved yet.
    std::vector<int32_t> setOff(3, 0);
    ASSERT_TRUE(runUntil(
        [&] {
            for (size_t i = 0; i < walkers.size(); ++i) {
                if (!setOff[i] && walkers[i]->getX() != 100.0f) setOff[i] = frameNumber;
            }
            return level->isShiftFinished();
        },
        400));
    // 500 ms apart at 20 ms a frame (a wait of 0 ends on its first frame, one of 500 on its 25th).
    EXPECT_EQ(setOff[1] - setOff[0], 24);
    // c's 1000 ms wait ends on the 50th frame, 25 frames after b's.
    EXPECT_EQ(setOff[2] - setOff[1], 25);
    EXPECT_FLOAT_EQ(walkers[0]->getX(), 500.0f) << "the first exit";
    EXPECT_FLOAT_EQ(walkers[1]->getX(), 10.0f) << "the hook's x";
    EXPECT_FLOAT_EQ(walkers[1]->getY(), 300.0f) << "the first exit's y";
    EXPECT_FLOAT_EQ(nested->getX(), 50.0f) << "not sent";
    // 1500 ms at 20 ms frames is 75 frames, so the shift cannot finish before the nested
    // character's task ends.
    EXPECT_GE(frameNumber, 75) << "its wait of 1500 ms is waited for";
    EXPECT_EQ(sceneCommands(), "nextLevel;");
}

TEST_F(ShiftLifecycle, AHookThatFailsAfterItsWorkLeavesTheRunGoing) {
    struct Case {
        const char* hook;
        bool reachesTheEnd;
    };
    // Each replaced by the default followed by a Lua error; a failed check answers nil, which
    // holds the finish for good, as a script's own nil would.
    const Case cases[] = {{"onShiftStartBegin", true}, {"onShiftStartEnd", true}, {"onShiftClose", true},
                          {"finishShift", true},       {"finishShiftCheck", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        addCountingProfile();
        // Captures log output for this case alone, so the error text is looked up in that case's
        // own log.
        platform::sys::ScopedLogCapture log;
        trace.clear();
        // Clears sceneCommands so the check below sees only this case's commands.
        lua("sceneCommands = nil");
        // The override calls KavLevel's own hook first and only then raises, so the hook's work is
        // done before the failure.
        day(100, std::string(c.hook) + " = function(self) getClass('KavLevel')." + c.hook + "(self) error('broken " + c.hook +
                     "') end");
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(untilEnd(200), c.reachesTheEnd);
        EXPECT_EQ(sceneCommands(), c.reachesTheEnd ? "nextLevel;" : "");
        EXPECT_NE(log.text().find(std::string("broken ") + c.hook), std::string::npos);
        if (!c.reachesTheEnd) {
            // The failed check leaves the shift in ShiftFinishCheck for all 200 frames.
            EXPECT_EQ(level->shiftState, ShiftState::ShiftFinishCheck);
        }
        dropShift(level);
        app->getPlayerManager()->deletePlayer("Ann");
    }
}

TEST_F(ShiftLifecycle, WithoutAPostShiftAnimationTheShiftEndsAtOnce) {
    addCountingProfile();
    platform::sys::ScopedLogCapture log;
    // Uses false in place of a function: the finish logs the hook's name and ends the shift
    // without an animation.
    day(100, "createPostShiftAnimation = false");
    ASSERT_TRUE(untilEnd());
    EXPECT_EQ(sceneCommands(), "nextLevel;");
    EXPECT_NE(log.text().find("createPostShiftAnimation"), std::string::npos) << "logged";
    // An animation that never ends the shift still holds it.
    dropShift(level);
    // This hook never calls shiftPendingFinish, so 200 frames pass and the shift stays in
    // ShiftFinishing.
    day(100, "createPostShiftAnimation = function() end");
    EXPECT_FALSE(untilEnd(200));
    EXPECT_EQ(level->shiftState, ShiftState::ShiftFinishing);
}

TEST_F(ShiftLifecycle, ALevelLeftMidShiftLetsGoOfEverything) {
    addCountingProfile();
    const size_t nodesBefore = testsupport::countNodes(scene, true);
    // A weak-valued table: its entries do not keep their values alive, so after a full collection
    // an entry survives only if something else still holds its value.
    lua("held = setmetatable({}, { __mode = 'v' })");
    // The trigger at 5000 ms stays pending through the 200 ms of frames run below, so the level is
    // dropped with it unfired.
    day(1000, "eventDesc = { class = 'Event', numEventSteps = 2 }, "
              "triggers = { { trigger = 'later', delay = 5000 } }, fireTrigger = function() end");
    ASSERT_NE(level, nullptr);
    for (int i = 0; i < 10; ++i) step();
    ASSERT_EQ(level->shiftState, ShiftState::ShiftRunning);
    ASSERT_EQ(level->getTriggerSystem()->getTriggers().size(), 1) << "still pending";
    level->playVoice("voice");
    // A 60 s delay on the level's animation root is still running when the level is dropped.
    auto running = boost::make_shared<QV::ModifierDelay>(60000);
    level->getAnimationRoot()->add(running);
    boost::weak_ptr<QV::ModifierGroup> root = level->getAnimationRoot();
    boost::weak_ptr<QV::Modifier> animation = running;
    // After this reset the root is the only owner, so the weak pointer shows whether the root let
    // the animation go.
    running.reset();
    lua("held.level = level; held.event = event; held.trigger = level.triggers[1]");
    step();

    dropShift(level);
    // Clears the Lua globals that name the level and the event, then collects twice so the weak
    // entries can be swept.
    lua("level = nil; event = nil; collectgarbage('collect'); collectgarbage('collect')");
    step();
    EXPECT_EQ(testsupport::countNodes(scene, true), nodesBefore);
    EXPECT_TRUE(root.expired() || root.lock()->isDone()) << "the level's animations stopped";
    EXPECT_TRUE(animation.expired() || animation.lock()->isDone());
    // On failure, the message lists the keys Lua still holds.
    EXPECT_TRUE(lua("return next(held) == nil").toBool())
        << "Lua still holds: " << lua("local t = {} for k in pairs(held) do t[#t + 1] = k end "
                                      "return table.concat(t, ' ')").toString().str();
}

}  // namespace
