// The way out and the work in place: an exit task's place is the exit its index names, else one
// drawn once per task (the same at every later question), else the point its description gives;
// the character walks there, is taken out of the level, and the task ends cancelled; a level
// without exits lets the character leave where it stands; the exit-all request without a shift
// only answers; work in place starts without a walk; bad descriptions keep the defaults.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include "engine/app/Application.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Rand.h"
#include "game/level/Area.h"
#include "game/level/Target.h"
#include "tests/game/shop/ShopTasksSupport.h"

namespace {

using shoptasktest::Trace;

class ExitTasksTest : public shoptasktest::ShopTaskTest {
protected:
    // The level's first area with these exits.
    void exits(const QV::QVVector<QV::Point_t<float>>& points) {
        QV::SmartPtr<Area> area(new Area());
        area->exits = points;
        shop->areas.push_back(area);
    }
    static std::string at(const QV::Point_t<float>& p) {
        return std::to_string(static_cast<int64_t>(p.x)) + "," + std::to_string(static_cast<int64_t>(p.y));
    }
};

const QV::QVVector<QV::Point_t<float>> kThreeExits{{10, 20}, {30, 40}, {50, 60}};

// An index inside the list is used as it is; one outside it draws from the application's
// generator exactly once: positiveModulo(next(32), 3 × 10000) / 10000; every later question gets
// the same place without a draw.
TEST_F(ExitTasksTest, TheExitIsTheIndexedOneElseOneDrawnOncePerTask) {
    exits(kThreeExits);
    QV::Random* random = QV::Application::getRandom();
    ASSERT_NE(random, nullptr);
    for (const int32_t index : {1, 0, 2, 3, -1, 100}) {
        SCOPED_TRACE(index);
        auto task = described<ExitTask>("exitIdx = " + std::to_string(index));
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->getExitIndex(), index);
        EXPECT_FALSE(task->isResolved());
        QV::Rand copy = *random;
        const bool drawn = index < 0 || index >= 3;
        const int32_t expected = drawn ? QV::positiveModulo(copy.next(32), 30000) / 10000 : index;
        const Target first = task->getWorkTarget();
        EXPECT_EQ(first.getKind(), Target::kPoint);
        EXPECT_EQ(at(first.getPoint()), at(kThreeExits[expected]));
        for (int again = 0; again < 3; ++again) EXPECT_EQ(at(task->getWorkTarget().getPoint()), at(kThreeExits[expected]));
        // The generator moved by one draw for a drawn exit, by none otherwise.
        QV::Rand reference = *random;
        EXPECT_EQ(reference.next(32), copy.next(32));
    }
}

// "exit" names the place itself; "exitIdx" beside it and the area's exits are not consulted.
// Coordinates come by name or by position; one without a number stays unknown.
TEST_F(ExitTasksTest, TheDescriptionsExitPointWinsOverTheAreasExits) {
    exits(kThreeExits);
    struct Case {
        const char* fields;
        bool resolved;
        const char* place;
    };
    const Case cases[] = {
        {"exit = { x = 100, y = 900 }, exitIdx = 0", true, "100,900"},
        {"exit = { 100, 900 }", true, "100,900"},
        {"exitIdx = 2", true, "50,60"},
        {"exit = 5, exitIdx = 2", true, "50,60"},
        {"exitIdx = 2.9", true, "50,60"},
        {"exitIdx = -0.5, exit = 'door'", true, "10,20"},  // truncated to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        auto task = described<ExitTask>(c.fields);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(at(task->getWorkTarget().getPoint()), c.place);
        EXPECT_EQ(task->isResolved(), c.resolved);
    }
    // An "exit" table without numbers (or with an infinite one) counts as known, at the unknown
    // point; walking there would never end, so the task names no place and the leaver goes where
    // it stands.
    for (const char* fields : {"exit = { x = 'a' }, exitIdx = 1", "exit = { x = 1/0, y = 5 }", "exit = { y = 5 }"}) {
        SCOPED_TRACE(fields);
        auto blank = described<ExitTask>(fields);
        EXPECT_TRUE(blank->isResolved());
        EXPECT_EQ(blank->getExitIndex(), -1) << "exitIdx is not read beside an exit table";
        EXPECT_TRUE(blank->getWorkTarget().isNone());
    }
}

// Wrongly typed keys keep the defaults (a random exit, no work object, no lock).
TEST_F(ExitTasksTest, BadDescriptionsKeepTheDefaults) {
    const char* const cases[] = {
        "exit = 'door', exitIdx = '2'", "exit = true, exitIdx = {}", "target = 7, positionLock = 'x'",
        "target = { 'a' }, positionLock = true",
    };
    for (const char* fields : cases) {
        SCOPED_TRACE(fields);
        auto task = described<ExitTask>(fields);
        ASSERT_NE(task, nullptr);
        EXPECT_FALSE(task->isResolved());
        EXPECT_EQ(task->getExitIndex(), -1);
        EXPECT_EQ(at(task->getExitPosition()), at({FLT_MAX, FLT_MAX}));
        EXPECT_EQ(task->getWorkObject(), nullptr);
        EXPECT_EQ(task->getPositionLock(), nullptr);
    }
}

// The character walks to its exit, is taken out of the level there, and the task ends cancelled:
// the cancel hooks run, the finish hooks never; one standing at its exit leaves at once.
TEST_F(ExitTasksTest, TheCharacterWalksToTheExitAndLeavesCancelled) {
    exits(kThreeExits);
    struct Case {
        const char* name;
        float x, y;
        int framesAtMost;
        Trace trace;
    };
    const Case cases[] = {
        {"far from the exit", 330, 40, 40,
         {"tasks.onTaskStart()", "walker.onTaskStart()", "tasks.onTaskFinish()", "walker.onTaskFinished()",
          "tasks.onTaskStart(out)", "walker.onTaskCancel(out)", "tasks.onTaskCancel(out)"}},
        {"already at the exit", 30, 40, 1,
         {"tasks.onTaskStart(out)", "walker.onTaskCancel(out)", "tasks.onTaskCancel(out)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<Character> walker = character("walker", c.x, c.y);
        recordTaskHooks(*walker, "walker");
        auto out = described<ExitTask>("name = 'out', exitIdx = 1");
        walker->addTask(out);
        const int frames = runUntilIdle(*walker, 60);
        EXPECT_LE(frames, c.framesAtMost);
        EXPECT_TRUE(walker->isObsolete());
        EXPECT_EQ(at(walker->getActorPosition()), "30,40");
        EXPECT_EQ(recorder->take(), c.trace);
        EXPECT_TRUE(out->getState() & QV::Modifier::kFinished) << "ended";
    }
}

// Without an area or without exits nothing resolves: the task names no place (logged once), so
// the character leaves where it stands instead of walking towards the unknown point for ever.
TEST_F(ExitTasksTest, WithoutAnExitTheCharacterLeavesWhereItStands) {
    for (const bool withArea : {false, true}) {
        SCOPED_TRACE(withArea ? "an area without exits" : "no area");
        if (withArea) exits({});
        auto out = described<ExitTask>("name = 'out', exitIdx = 0");
        EXPECT_TRUE(out->getWorkTarget().isNone());
        EXPECT_TRUE(out->getWorkTarget().isNone()) << "asked again, still nothing";
        EXPECT_FALSE(out->isResolved());
        QV::SmartPtr<Character> walker = character("walker", 200, 100);
        recordTaskHooks(*walker, "walker");
        walker->addTask(out);
        EXPECT_EQ(runUntilIdle(*walker, 5), 1);
        EXPECT_TRUE(walker->isObsolete());
        EXPECT_EQ(at(walker->getActorPosition()), "200,100");
        EXPECT_EQ(recorder->take(),
                  (Trace{"tasks.onTaskStart(out)", "walker.onTaskCancel(out)", "tasks.onTaskCancel(out)"}));
    }
    // An exit that appears later is found at the next question.
    auto late = described<ExitTask>("exitIdx = 0");
    EXPECT_TRUE(late->getWorkTarget().isNone());
    shop->areas.clear();
    exits(kThreeExits);
    EXPECT_EQ(at(late->getWorkTarget().getPoint()), "10,20");
}

// The draw's range never overflows: any count gives an index inside it (at most the capped
// count), without exits 0.
TEST_F(ExitTasksTest, TheDrawnIndexStaysInsideTheListForAnyCount) {
    for (const int32_t count : {1, 2, 3, 214747, 214748, 214749, 1000000, INT32_MAX}) {
        SCOPED_TRACE(count);
        for (int draw = 0; draw < 50; ++draw) {
            const int32_t index = ExitTask::drawExitIndex(count);
            ASSERT_GE(index, 0);
            ASSERT_LT(index, std::min(count, ExitTask::kMaxDrawnExits));
        }
    }
    EXPECT_EQ(ExitTask::drawExitIndex(0), 0);
    EXPECT_EQ(ExitTask::drawExitIndex(-5), 0);
}

// Without a running shift the exit-all task only answers: its start refuses (cancelled at once),
// its skip is done.
TEST_F(ExitTasksTest, TheExitAllRequestWithoutAShiftOnlyAnswers) {
    QV::SmartPtr<Character> walker = character("walker", 0, 0);
    recordTaskHooks(*walker, "walker");
    auto all = described<ExitAllCharactersTask>("name = 'all'");
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->skip());
    walker->addTask(all);
    EXPECT_EQ(runUntilIdle(*walker, 3), 1);
    EXPECT_EQ(recorder->take(), (Trace{"tasks.onTaskStart(all)", "walker.onTaskCancel(all)", "tasks.onTaskCancel(all)"}))
        << "refused: cancelled at once";
    EXPECT_FALSE(walker->isObsolete());
}

// Work in place: far from its object, an entertain task starts at once, with the object's hooks;
// the same work as a plain work task walks there first.
TEST_F(ExitTasksTest, WorkInPlaceStartsWithoutAWalk) {
    lua("function level:onWorkStart(task) return false end");
    recorder->install(counter->getLuaTable(), "counter", "onWorkStart");
    QV::SmartPtr<Character> walker = character("walker", 10, 10);
    auto fun = described<EntertainTask>("name = 'fun', target = counter, duration = -1");
    ASSERT_NE(fun, nullptr);
    EXPECT_EQ(fun->getWorkObject(), counter.get());
    EXPECT_TRUE(fun->getWorkTarget().isNone());
    walker->addTask(fun);
    walker->updateTasks(16);
    EXPECT_EQ(recorder->take(), (Trace{"counter.onWorkStart(fun)"}));
    EXPECT_EQ(at(walker->getActorPosition()), "10,10");
    tasks->cancelAllTasksFor(walker.get());

    auto work = described<WorkTask>("name = 'work', target = counter, duration = -1");
    walker->addTask(work);
    walker->updateTasks(16);
    EXPECT_EQ(recorder->take(), Trace{}) << "walking first";
    ASSERT_FALSE(walker->tasks.empty());
    EXPECT_TRUE(walker->tasks[0].lock()->isWalk());
}

}  // namespace
