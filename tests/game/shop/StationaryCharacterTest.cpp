// The shop's staff: the return to the spot after the idle time (once per idle period, re-armed
// by work, frozen in stories, outside the running shift and while switched off), a new walk
// replacing the current one, the helper type's images and the global it takes with it, the set-up
// and the Lua face, and a script without "backToWaitPosition".
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/LevelLayer.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "game/shop/WalkToTask.h"
#include "platform/system/Log.h"
#include "tests/game/shop/HeroShiftSupport.h"

namespace {

// Fixture that adds one StationaryCharacter to the shift that HeroShiftTest builds. It keeps the
// task system, one work task and a task lock, so a test can hold work open across as many frames
// as it likes.
class StationaryCharacterTest : public herotest::HeroShiftTest {
protected:
    void SetUp() override {
        HeroShiftTest::SetUp();
        // The base set-up may have failed fatally and left no shift, so nothing below may run
        // then.
        if (HasFatalFailure()) return;
        // Made before the characters, which link to it when they are made.
        tasks = shift->createTaskSystem();
        ASSERT_NE(tasks, nullptr);
    }
    void TearDown() override {
        // The lock is released and the work dropped before the character pointer is cleared, and
        // all of that happens before the base tears the shift down.
        held.release();
        work.reset();
        staff = nullptr;
        HeroShiftTest::TearDown();
    }

    // A staff member whose "backToWaitPosition" counts its calls in the global "returns".
    void makeStaff(const std::string& fields = "") {
        // Extra fields are joined with a comma only when there are any.
        // makeStaff("backToSpotDuration = 2500") gives "name = 'ent', x = 50, y = 60,
        // backToSpotDuration = 2500". The place (50, 60) is what the set-up test expects as the
        // fallback wait position.
        staff = add<StationaryCharacter>("StationaryCharacter", "name = 'ent', x = 50, y = 60" +
                                                                    (fields.empty() ? "" : ", " + fields));
        ASSERT_NE(staff, nullptr);
        // The global "ent" lets the Lua below define the method on this very character. Each call
        // sets "returns" back to 0.
        setGlobal("ent", staff.get());
        lua("returns = 0 function ent:backToWaitPosition() returns = returns + 1 end");
    }
    int returns() { return static_cast<int>(lua("return returns").toNumber()); }
    // Frames of 100 ms.
    void run(int32_t ms) {
        // Ticks in whole 100 ms frames, so a length that is not a multiple of 100 rounds up:
        // run(150) ticks twice, at t = 0 and t = 100.
        for (int32_t t = 0; t < ms; t += 100) staff->tick(100);
    }
    // A work task in the staff member's list, standing still (as under a scripted animation) so
    // that it lasts as long as the test wants.
    void startWork() {
        work = boost::make_shared<WorkTask>();
        // Pushed straight onto the list rather than through addTask. The lock taken next keeps it
        // there until endWork.
        staff->tasks.push_back(work);
        held = staff->lockTasks();
    }
    void endWork() {
        // The task leaves the list before the test drops its pointer and the lock.
        staff->removeTask(work.get());
        work.reset();
        held.release();
    }
    // The staff member out of the level and released.
    void dropStaff() {
        // Marking the character obsolete and purging the shift takes it out of the level; clearing
        // the pointer then lets it go. The helper-type test depends on this to see the global
        // cleared.
        staff->setObsolete(true);
        QV::GameNode::purgeObsolete(shift);
        staff = nullptr;
    }
    int pendingWalks() const {
        int count = 0;
        // Null entries and tasks that are not walks (such as work) are not counted.
        for (const auto& task : tasks->getPending()) count += task && task->isWalk() ? 1 : 0;
        return count;
    }

    TaskSystem* tasks = nullptr;
    QV::SmartPtr<StationaryCharacter> staff;
    boost::shared_ptr<WorkTask> work;
    ActorLockHandle held;
};

TEST_F(StationaryCharacterTest, AnIdleStaffMemberGoesBackOnceAfterItsDuration) {
    makeStaff("backToSpotDuration = 2500");
    // 24 ticks make 2400 ms, still short of the 2500 ms duration; the 25th tick reaches it.
    run(2400);
    EXPECT_EQ(returns(), 0);
    run(100);
    EXPECT_EQ(returns(), 1);
    EXPECT_FALSE(staff->stationaryTimer.isActive()) << "stopped until it works or a script resets it";
    // Ten more idle seconds bring no second call while the timer is stopped.
    run(10000);
    EXPECT_EQ(returns(), 1);
    lua("ent:resetStationaryTimer()");
    run(2500);
    EXPECT_EQ(returns(), 2);
}

TEST_F(StationaryCharacterTest, WorkReArmsTheTimerAndTheIdleTimeCountsFromItsEnd) {
    makeStaff();
    // 3000 ms of idle time are counted before the work, still short of the default 4000.
    run(3000);
    startWork();
    run(10000);
    EXPECT_EQ(returns(), 0);
    // Held work keeps the timer at 0 the whole time, so the earlier 3000 ms are thrown away.
    EXPECT_EQ(staff->stationaryTimer.getTime(), 0);
    endWork();
    // The count starts again from the end of the work: 3900 ms give nothing, and 4000 give one
    // call.
    run(3900);
    EXPECT_EQ(returns(), 0);
    run(100);
    EXPECT_EQ(returns(), 1) << "the default 4000 ms after the work";
}

TEST_F(StationaryCharacterTest, StoriesTheShiftsStateAndTheSwitchFreezeTheTimerAndLetWalksQueue) {
    makeStaff("backToSpotDuration = 1000");
    // 500 of the 1000 ms are counted before any freeze. Every case must leave exactly these 500 in
    // place.
    run(500);
    struct Case {
        const char* name;
        std::function<void(bool)> freeze;  // on, then off again
        bool walksQueue;                    // the walk replacement is off too
    };
    const Case cases[] = {
        {"story", [this](bool on) { on ? shift->startStory(false, false) : shift->endStory(false); }, true},
        {"switched off", [this](bool on) { lua(on ? "ent.stationaryActive = false" : "ent.stationaryActive = true"); },
         true},
        {"shift not running", [this](bool on) { shift->active = !on; }, false},
    };
    // All cases share one character, so a count or re-arm that slipped through one case would show
    // in the 500 checks of the later ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.freeze(true);
        run(5000);
        EXPECT_EQ(staff->stationaryTimer.getTime(), 500) << "no count";
        startWork();
        run(200);
        EXPECT_EQ(staff->stationaryTimer.getTime(), 500) << "no re-arming";
        endWork();
        if (c.walksQueue) {
            // Two walks added one after the other both stay pending, because a frozen character
            // does not replace its current walk.
            staff->addTask(boost::make_shared<WalkToTask>(Target()));
            staff->addTask(boost::make_shared<WalkToTask>(Target()));
            EXPECT_EQ(pendingWalks(), 2) << "walks queue";
            // The two queued walks are cleared so the next case starts with none pending.
            tasks->cancelAllTasksFor(staff.get());
        }
        c.freeze(false);
    }
    // None of the frozen time counted, so the return has not fired yet.
    EXPECT_EQ(returns(), 0);
    // The 500 counted before the freezes plus these 500 reach the 1000 ms duration.
    run(500);
    EXPECT_EQ(returns(), 1);
}

TEST_F(StationaryCharacterTest, ANewWalkReplacesTheCurrentOneAndWorkCancelsNothing) {
    makeStaff();
    auto first = boost::make_shared<WalkToTask>(Target());
    staff->addTask(first);
    ASSERT_EQ(pendingWalks(), 1);
    auto second = boost::make_shared<WalkToTask>(Target());
    // The second walk takes the first one's place: one walk is still pending.
    staff->addTask(second);
    ASSERT_EQ(pendingWalks(), 1);
    EXPECT_EQ(tasks->getPending()[0], second);
    staff->addTask(boost::make_shared<WorkTask>());
    EXPECT_EQ(pendingWalks(), 1) << "work cancels no walk";
    // The work task sits next to the remaining walk, which makes two pending tasks.
    EXPECT_EQ(tasks->getPending().size(), 2);
}

TEST_F(StationaryCharacterTest, TheHelperTypeSetsTheImagesAndItsGlobalGoesWithTheStaffMember) {
    makeStaff("helperType = 'cleaner'");
    EXPECT_EQ(staff->getAppearance(StationaryCharacter::kHelperPart), "cleaner");
    EXPECT_EQ(lua("return ent.helperType").toString(), "cleaner");
    // The character is now reachable only through "cleaner". "entertainer" is an unrelated global
    // that must survive the drop.
    lua("cleaner = ent entertainer = 'kept' ent = nil");
    dropStaff();
    EXPECT_TRUE(lua("return cleaner == nil").toBool());
    EXPECT_EQ(lua("return entertainer").toString(), "kept");
    // The shift records the released type followed by a space.
    EXPECT_EQ(shift->released, "cleaner ");

    // Another type takes no global.
    makeStaff("helperType = 'singer'");
    lua("singer = ent ent = nil");
    dropStaff();
    // A 'singer' leaves its global in place, and nothing more is recorded as released.
    EXPECT_FALSE(lua("return singer == nil").toBool());
    EXPECT_EQ(shift->released, "cleaner ");
}

TEST_F(StationaryCharacterTest, SetUpAndTheLuaFace) {
    struct Case {
        const char* fields;
        float x, y;
        int32_t duration;
    };
    const Case cases[] = {
        {"waitPosition = { x = 7, y = 8 }, backToSpotDuration = 2500.9", 7, 8, 2500},
        {"waitPosition = { 3, 4 }", 3, 4, 4000},
        {"waitPosition = { x = 'a', y = 9 }", 0, 9, 4000},
        {"waitPosition = 5, backToSpotDuration = 'soon'", 50, 60, 4000},  // its place at set-up
        {"", 50, 60, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        makeStaff(c.fields);
        EXPECT_EQ(staff->getWaitPosition().x, c.x);
        EXPECT_EQ(staff->getWaitPosition().y, c.y);
        EXPECT_EQ(staff->stationaryTimer.getDuration(), c.duration);
        // The timer is running right after set-up in every case.
        EXPECT_TRUE(staff->stationaryTimer.isActive());
        dropStaff();
    }
    makeStaff();
    // Assigned from Lua, a y that is not a number leaves 60 while the x of 11 is taken.
    lua("ent.waitPosition = { x = 11, y = 'no' }");
    EXPECT_EQ(lua("local p = ent.waitPosition return p.x .. ',' .. p.y").toString(), "11,60");
    lua("ent.waitPosition = { 12, 13 }");
    EXPECT_EQ(lua("local p = ent.waitPosition return p.x .. ',' .. p.y").toString(), "12,13");
    // The second assignment adds to the list rather than replacing it, giving four entries. The
    // number 5 is kept as the string "5".
    lua("ent.disallowWorkAtPlaceClasses = { 'FittingRoom', 'Mirror' } "
        "ent.disallowWorkAtPlaceClasses = { 'Station', 5 }");
    ASSERT_EQ(staff->disallowWorkAtPlaceClasses.size(), 4);
    EXPECT_EQ(staff->disallowWorkAtPlaceClasses[0], "FittingRoom");
    EXPECT_EQ(staff->disallowWorkAtPlaceClasses[3], "5");

    // The copy keeps the spot and the timer, not the type or the list.
    lua("ent.helperType = 'entertainer'");
    QV::SmartPtr<KavCharacter> copy = staff->cloneCharacter();
    auto* copied = dynamic_cast<StationaryCharacter*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getWaitPosition().x, 12);
    EXPECT_EQ(copied->stationaryTimer.getDuration(), 4000);
    EXPECT_TRUE(copied->helperType.empty());
    EXPECT_TRUE(copied->disallowWorkAtPlaceClasses.empty());
    EXPECT_TRUE(copied->stationaryActive);
}

TEST_F(StationaryCharacterTest, WithoutBackToWaitPositionTheCallFailsOnceAndTheTimerStaysStopped) {
    // Made without makeStaff, so the character has no "backToWaitPosition" function.
    staff = add<StationaryCharacter>("StationaryCharacter", "name = 'mop', backToSpotDuration = 300");
    ASSERT_NE(staff, nullptr);
    platform::sys::ScopedLogCapture capture;
    // 2000 ms cover the 300 ms duration several times over, yet the call is attempted only once.
    run(2000);
    EXPECT_FALSE(staff->stationaryTimer.isActive());
    const std::string text = capture.text();
    EXPECT_NE(text.find("backToWaitPosition"), std::string::npos) << text;
    // The first and last places where the name appears in the log coincide, so there is exactly
    // one failure message.
    EXPECT_EQ(text.find("backToWaitPosition"), text.rfind("backToWaitPosition")) << "one failure: " << text;
}

}  // namespace
