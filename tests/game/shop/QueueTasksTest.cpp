// The queue's tasks and the turn: a queue task sends its character to its queue place and works
// at the place's object, its cancel reaching the queue's slots and not the object; the step out
// of the queue frees the place and tidies the queue only by its flags, also when it is cancelled
// before it starts; a turn faces the character and is cancelled at once; bad descriptions keep
// the defaults.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "game/level/Target.h"
#include "game/shop/Queue.h"
#include "game/shop/QueuePosition.h"
#include "tests/game/shop/ShopTasksSupport.h"

namespace {

using shoptasktest::Trace;

class QueueTasksTest : public shoptasktest::ShopTaskTest {
protected:
    void SetUp() override {
        ShopTaskTest::SetUp();
        if (HasFatalFailure()) return;
        // One line of three places: the front one at the counter, two points behind it.
        queue = boost::make_shared<Queue>();
        queue->appendLine({Target::ofSprite(counter.get()), Target::ofPoint({400, 360}), Target::ofPoint({400, 420})});
        // The level hands the start to the objects' own hooks.
        lua("function level:onWorkStart(task) return false end");
        for (const char* hook : {"onWorkStart", "onWorkFinish", "onWorkCancel"}) {
            recorder->install(counter->getLuaTable(), "counter", hook);
        }
    }
    void TearDown() override {
        queue.reset();
        ShopTaskTest::TearDown();
    }

    boost::shared_ptr<Queue> queue;
};

// At the front place (the counter's) the character stands where the place is, so the task starts
// at once, takes the counter as its work object and runs the counter's hooks; from the back
// place the character walks to its place first.
TEST_F(QueueTasksTest, AQueueTaskWorksAtTheObjectOfTheCharactersPlace) {
    const QV::Point_t<float> front = Target::ofSprite(counter.get()).worldPosition();
    QV::SmartPtr<Character> anna = character("anna", front.x, front.y);
    ASSERT_NE(anna, nullptr);
    anna->setQueueLink(queue->getPosition(0, 0));
    auto task = described<QueueTask>("name = 'q', duration = 32");
    ASSERT_NE(task, nullptr);
    anna->addTask(task);

    const Target target = task->getWorkTarget();
    EXPECT_EQ(target.getKind(), Target::kQueuePlace);
    EXPECT_EQ(target.getQueuePlace(), queue->getPosition(0, 0).get());
    EXPECT_EQ(task->getWorkObject(), nullptr) << "the place's object is taken only when the work starts";

    EXPECT_EQ(runUntilIdle(*anna, 10), 3);
    EXPECT_EQ(task->getWorkObject(), counter.get());
    EXPECT_EQ(recorder->take(), (Trace{"counter.onWorkStart(q)", "counter.onWorkFinish(q)"}));

    // A character behind the front walks to its own place before it starts.
    QV::SmartPtr<Character> ben = character("ben", 100, 420);
    ben->setQueueLink(queue->getPosition(0, 2));
    auto second = described<QueueTask>("name = 'q2'");
    ben->addTask(second);
    ben->updateTasks(16);
    ASSERT_FALSE(ben->tasks.empty());
    boost::shared_ptr<Task> current = ben->tasks[0].lock();
    EXPECT_TRUE(current && current->isWalk()) << "the walk to the place comes first";
}

// The cancel raises the task's signal, once for each slot, and the counter never hears of it;
// a slot that lets go of the task is safe.
TEST_F(QueueTasksTest, ACancelledQueueTaskCallsEachSlotOnceAndNotTheObjectsCancelHook) {
    QV::SmartPtr<Character> anna = character("anna", 0, 0);
    anna->setQueueLink(queue->getPosition(0, 0));
    auto task = described<QueueTask>("name = 'q', duration = -1");
    ASSERT_NE(task, nullptr);
    int first = 0;
    int second = 0;
    boost::shared_ptr<QueueTask> held = task;
    boost::signals2::scoped_connection a = task->connectCancelled([&] { ++first; });
    boost::signals2::scoped_connection b = task->connectCancelled([&] {
        ++second;
        held.reset();
    });
    QueueTask* raw = task.get();
    task.reset();
    anna->addTask(held);
    // Running at the counter (the walk there done by hand: the place is where anna stands now).
    const QV::Point_t<float> front = Target::ofSprite(counter.get()).worldPosition();
    anna->setPosition(front.x, front.y);
    anna->updateTasks(16);
    ASSERT_EQ(recorder->take(), (Trace{"counter.onWorkStart(q)"}));

    tasks->cancelSingleTask(raw, anna.get());
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(recorder->take(), Trace{}) << "no onWorkCancel for a queue task";
    EXPECT_TRUE(anna->tasks.empty());
}

// Without a place the task names no place (no walk) and keeps the work object it was given; an
// actor that is no character is treated the same.
TEST_F(QueueTasksTest, AQueueTaskWithoutAPlaceWorksWhereItIsWithTheObjectItHas) {
    struct Case {
        const char* name;
        bool asCharacter;
    };
    for (const Case c : {Case{"a character without a place", true}, Case{"an object", false}}) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<Object> actor = c.asCharacter ? QV::SmartPtr<Object>(character("anna", 10, 10))
                                                   : add<Object>("Object", "name = 'box', x = 10, y = 10");
        ASSERT_NE(actor, nullptr);
        auto task = described<QueueTask>("name = 'q', target = counter");
        ASSERT_NE(task, nullptr);
        actor->addTask(task);
        EXPECT_TRUE(task->getWorkTarget().isNone());
        actor->updateTasks(16);
        EXPECT_EQ(task->getWorkObject(), counter.get());
        EXPECT_EQ(recorder->take(), (Trace{"counter.onWorkStart(q)"})) << "started where it stands";
        tasks->cancelAllTasksFor(actor.get());
        actor->setObsolete(true);
    }
    // Without a work object either, the start is refused.
    QV::SmartPtr<Character> ben = character("ben", 10, 10);
    auto bare = described<QueueTask>("name = 'bare'");
    int cancelled = 0;
    boost::signals2::scoped_connection c = bare->connectCancelled([&] { ++cancelled; });
    ben->addTask(bare);
    ben->updateTasks(16);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(ben->tasks.empty());
}

// Leaving the queue, by a start or by a cancel of the pending task: the place is free, the
// character unlinked, and the characters behind move up only when "collapse" is set.
TEST_F(QueueTasksTest, LeavingTheQueueFreesThePlaceAndTidiesOnlyByTheFlags) {
    struct Case {
        const char* name;
        bool collapse;
        bool cancelBeforeStart;
        int benIndexAfter;
    };
    const Case cases[] = {
        {"started, no flags", false, false, 1},
        {"started, collapse", true, false, 0},
        {"cancelled while pending, no flags", false, true, 1},
        {"cancelled while pending, collapse", true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queue = boost::make_shared<Queue>();
        queue->appendLine({Target::ofPoint({0, 0}), Target::ofPoint({0, 40}), Target::ofPoint({0, 80})});
        queue->collapse = c.collapse;
        // groupedLines and rearrange set as well: they move nobody.
        queue->groupedLines = true;
        queue->rearrange = true;
        QV::SmartPtr<Character> anna = character("anna", 0, 0);
        QV::SmartPtr<Character> ben = character("ben", 0, 40);
        anna->setQueueLink(queue->getPosition(0, 0));
        ben->setQueueLink(queue->getPosition(0, 1));
        recordTaskHooks(*anna, "anna");
        auto leave = described<LeaveQueueTask>("name = 'leave'");
        ASSERT_NE(leave, nullptr);
        anna->addTask(leave);
        if (c.cancelBeforeStart) {
            tasks->cancelAllTasksFor(anna.get());
            EXPECT_EQ(recorder->take(), (Trace{"anna.onTaskCancel(leave)", "tasks.onTaskCancel(leave)"}));
        } else {
            EXPECT_EQ(runUntilIdle(*anna, 5), 2) << "done at its first update";
            EXPECT_EQ(recorder->take(), (Trace{"tasks.onTaskStart(leave)", "anna.onTaskStart(leave)",
                                               "tasks.onTaskFinish(leave)", "anna.onTaskFinished(leave)"}));
        }
        EXPECT_EQ(anna->getQueueLink(), nullptr);
        EXPECT_FALSE(queue->getPosition(0, 0)->isOccupied() && queue->getPosition(0, 0)->getCharacter() == anna);
        EXPECT_EQ(queue->getPositionIndex(ben->getQueueLink().get()), c.benIndexAfter);
        anna->setObsolete(true);
        ben->setObsolete(true);
    }
}

// Without a place (or as no character) the step out changes nothing and ends normally.
TEST_F(QueueTasksTest, LeavingWithoutAPlaceChangesNothing) {
    QV::SmartPtr<Character> anna = character("anna", 0, 0);
    QV::SmartPtr<Character> ben = character("ben", 400, 360);
    ben->setQueueLink(queue->getPosition(0, 1));
    auto leave = described<LeaveQueueTask>("name = 'leave'");
    anna->addTask(leave);
    EXPECT_EQ(runUntilIdle(*anna, 5), 2);
    EXPECT_EQ(ben->getQueueLink(), queue->getPosition(0, 1));
    auto onObject = described<LeaveQueueTask>("name = 'leave2'");
    counter->addTask(onObject);
    EXPECT_EQ(runUntilIdle(*counter, 5), 2);
}

// A turn faces the character as its "direction" says and is cancelled at once; a name in
// another case, a number or another value store none: read back as nil, turning nobody.
TEST_F(QueueTasksTest, ATurnFacesTheCharacterAndIsCancelledAtOnce) {
    struct Case {
        const char* fields;
        const char* readBack;  // tostring of the property
        int32_t facingAfter;   // anna faces up before
    };
    const Case cases[] = {
        {"", "down", Character::kDown},
        {"direction = 'left'", "left", Character::kLeft},
        {"direction = 'right'", "right", Character::kRight},
        {"direction = 'up'", "up", Character::kUp},
        {"direction = 'Left'", "nil", Character::kUp},
        {"direction = 2", "nil", Character::kUp},
        {"direction = true", "nil", Character::kUp},
        {"direction = { 'left' }", "nil", Character::kUp},
    };
    QV::SmartPtr<Character> anna = character("anna", 0, 0);
    recordTaskHooks(*anna, "anna");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        anna->setDirection(Character::kUp);
        auto turn = described<DirectionTask>(std::string("name = 'turn'") + (*c.fields ? ", " : "") + c.fields);
        ASSERT_NE(turn, nullptr);
        state->getGlobals()["turn"] = turn->getLuaTable();
        EXPECT_EQ(lua("return tostring(turn.direction)").toString().str(), c.readBack);
        anna->addTask(turn);
        EXPECT_EQ(runUntilIdle(*anna, 3), 1);
        EXPECT_EQ(anna->getDirection(), c.facingAfter);
        EXPECT_EQ(recorder->take(),
                  (Trace{"tasks.onTaskStart(turn)", "anna.onTaskCancel(turn)", "tasks.onTaskCancel(turn)"}))
            << "refused at its start, never updated";
    }
    // Written by a script afterwards, and on an actor that is no character: nothing turns.
    auto turn = described<DirectionTask>("name = 'turn'");
    state->getGlobals()["turn"] = turn->getLuaTable();
    lua("turn.direction = 'right'");
    EXPECT_EQ(turn->direction, Character::kRight);
    counter->addTask(turn);
    EXPECT_EQ(runUntilIdle(*counter, 3), 1);
}

}  // namespace
