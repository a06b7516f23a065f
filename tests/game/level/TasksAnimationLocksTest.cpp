// A scripted animation and its actors: it waits until they are free, locks each once for as long
// as it plays (their own task steps stand still meanwhile), lets them go at its end, and loses
// an actor that is destroyed while listed without losing or doubling that actor's lock. Also the
// search for a task that must not be skipped, at any depth below the animation.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <climits>
#include <string>
#include <vector>

#include "engine/core/Lockable.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "game/level/Level.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "tests/game/level/TasksAnimationTestSupport.h"

namespace {

using animtest::EndlessStep;

class TasksAnimationLocksTest : public animtest::AnimationLevelTest {
protected:
    void SetUp() override {
        AnimationLevelTest::SetUp();
        if (HasFatalFailure()) return;
        clerk = makeNode<Object>("{ class = 'Object', name = 'clerk' }", level->getGameLayer());
        helper = makeNode<Object>("{ class = 'Object', name = 'helper' }", level->getGameLayer());
        ASSERT_NE(clerk, nullptr);
        ASSERT_NE(helper, nullptr);
    }
    void TearDown() override {
        clerk = nullptr;
        helper = nullptr;
        AnimationLevelTest::TearDown();
    }

    // A listed animation of the actors, whose contents are the given step.
    boost::shared_ptr<TasksAnimation> animationOf(const char* name, std::vector<Actor*> actors,
                                                  const QV::ModifierPtr& content) {
        boost::shared_ptr<TasksAnimation> made = animation(name, content);
        for (Actor* actor : actors) made->actors.push_back(actor);
        return made;
    }
    // A task started for the actor, as the scheduler starts one.
    boost::shared_ptr<Task> startedTask(Actor* actor, int32_t duration) {
        auto task = boost::make_shared<Task>(duration);
        EXPECT_TRUE(tasks->assignAndStart(task, actor));
        return task;
    }

    QV::SmartPtr<Object> clerk;
    QV::SmartPtr<Object> helper;
};

// The helper's 10000 ms chore keeps it busy through the first three 100 ms frames, so the scene
// can't start. Once the chore is cancelled, a single tick locks both actors and starts the scene,
// and that frame's 100 ms already counts toward its timer.
TEST_F(TasksAnimationLocksTest, ItWaitsForABusyActorThenLocksBothInOneFrameAndFreesThemAtItsEnd) {
    const boost::shared_ptr<Task> chore = startedTask(helper.get(), 10000);
    std::vector<int32_t> locksSeen;
    auto wait = QV::ModifierDelay::create(250);
    // This step runs only after the 250 ms delay has ended, while the scene is still playing, so
    // it records the lock counts the actors hold during the animation.
    wait->add(QV::ModifierFunction::create([&] {
        locksSeen = {clerk->getLockCount(), helper->getLockCount()};
    }));
    boost::shared_ptr<TasksAnimation> scene = animationOf("scene", {clerk.get(), helper.get()}, wait);

    for (int frame = 0; frame < 3; ++frame) tasks->tick(100);
    EXPECT_FALSE(scene->started);
    EXPECT_EQ(scene->timer.getTime(), 0) << "nothing moves while an actor is busy";
    EXPECT_EQ(clerk->getLockCount(), 0);
    EXPECT_EQ(hooks(), "");

    // Cancelling the chore frees the helper, so the next tick finds every listed actor free.
    tasks->cancelSingleTask(chore.get(), helper.get());
    tasks->tick(100);
    EXPECT_TRUE(scene->started);
    EXPECT_EQ(clerk->getLockCount(), 1);
    EXPECT_EQ(helper->getLockCount(), 1);
    EXPECT_EQ(scene->locks.size(), 2);
    EXPECT_EQ(scene->timer.getTime(), 100);
    EXPECT_EQ(hooks(), "started:scene ");

    // While locked, the actors' own steps pick nothing.
    auto later = boost::make_shared<Task>();
    clerk->addTask(later);
    // The clerk is still locked, so its update doesn't take the task added just above, and the
    // count stays at 0.
    clerk->updateTasks(16);
    EXPECT_EQ(clerk->taskCount(), 0);

    // The timer goes 100 + 100 = 200 and then 300, which passes 250 on the second of these ticks.
    // In that same tick the recording step runs, the animation finishes, both locks are released
    // and the task system drops the scene from its list.
    tasks->tick(100);
    tasks->tick(100);
    EXPECT_EQ(locksSeen, (std::vector<int32_t>{1, 1})) << "each actor locked once while it plays";
    EXPECT_EQ(clerk->getLockCount(), 0);
    EXPECT_EQ(helper->getLockCount(), 0);
    EXPECT_TRUE(scene->locks.empty());
    EXPECT_TRUE(tasks->animations.empty());
    EXPECT_EQ(hooks(), "started:scene finished:scene ");

    // Now that it is unlocked, the clerk's update takes the task that waited since the scene
    // started.
    clerk->updateTasks(16);
    EXPECT_EQ(clerk->taskCount(), 1) << "free again, the clerk picks its task";
}

TEST_F(TasksAnimationLocksTest, AnEmptyAnimationStartsAndFinishesInItsFirstFrame) {
    // With nullptr content the animation has nothing to play, so the tick that starts it also
    // finishes it. Both hooks fire and the clerk's lock is released within that same frame.
    boost::shared_ptr<TasksAnimation> empty = animationOf("empty", {clerk.get()}, nullptr);
    tasks->tick(16);
    EXPECT_TRUE(empty->started);
    EXPECT_EQ(hooks(), "started:empty finished:empty ");
    EXPECT_EQ(clerk->getLockCount(), 0);
    EXPECT_TRUE(tasks->animations.empty());
}

TEST_F(TasksAnimationLocksTest, FinishingTwiceOrDestroyingReleasesEachLockOnce) {
    // The counter is the clerk's own Lockable, held here so its count can still be read whatever
    // happens to the animations.
    const boost::shared_ptr<QV::Lockable> counter = clerk->getLock();
    {
        auto scene = animationOf("scene", {clerk.get()}, boost::make_shared<EndlessStep>());
        tasks->tick(16);
        ASSERT_EQ(counter->getLockCount(), 1);
        scene->finish();
        // A second finish must release nothing more; otherwise the count would drop below 0.
        scene->finish();
        EXPECT_EQ(counter->getLockCount(), 0);
        tasks->animations.clear();
    }
    {
        auto scene = animationOf("scene", {clerk.get()}, boost::make_shared<EndlessStep>());
        tasks->tick(16);
        ASSERT_EQ(counter->getLockCount(), 1);
        // This animation never finished. Clearing the list and leaving the block destroy it, and
        // its destruction alone must release the lock.
        tasks->animations.clear();
    }
    EXPECT_EQ(counter->getLockCount(), 0) << "an animation that goes lets its actors go";
}

TEST_F(TasksAnimationLocksTest, AnActorDestroyedWhileListedLeavesEveryListAndItsLockIsReleasedOnce) {
    const boost::shared_ptr<QV::Lockable> counter = clerk->getLock();
    boost::shared_ptr<TasksAnimation> scene =
        animationOf("scene", {clerk.get(), helper.get()}, boost::make_shared<EndlessStep>());
    // Neither actor is busy, so this tick starts the scene and locks both of them.
    tasks->tick(16);
    ASSERT_TRUE(scene->started);
    ASSERT_EQ(counter->getLockCount(), 1);
    // Listed too, not started yet.
    boost::shared_ptr<TasksAnimation> waiting =
        animationOf("waiting", {helper.get(), clerk.get()}, boost::make_shared<EndlessStep>());

    Object* gone = clerk.get();
    // The clerk is marked obsolete, purged from the game layer and then released by the fixture.
    // The checks below expect both the playing and the waiting animation to have dropped it from
    // their actor lists.
    gone->setObsolete(true);
    QV::GameNode::purgeObsolete(level->getGameLayer());
    clerk = nullptr;

    EXPECT_EQ(scene->actors.size(), 1);
    EXPECT_EQ(scene->actors[0], helper.get());
    EXPECT_EQ(waiting->actors.size(), 1);
    EXPECT_EQ(counter->getLockCount(), 1) << "the handle keeps the lock until the animation lets go";
    // Exposing the scene to Lua shows that getActors reports the shortened list too.
    app->getLuaState()->getGlobals()["scene"] = scene->getLuaTable();
    EXPECT_EQ(lua("return #scene:getActors()").toNumber(), 1.0);

    // Finishing releases the lock handles the scene still holds, including the clerk's, so both
    // counts reach 0.
    scene->finish();
    EXPECT_EQ(counter->getLockCount(), 0);
    EXPECT_EQ(helper->getLockCount(), 0);
    // With the helper free again, the waiting animation starts and locks only the helper, the one
    // actor still listed.
    tasks->tick(16);
    EXPECT_TRUE(waiting->started);
    EXPECT_EQ(waiting->locks.size(), 1) << "only the actor still there is locked";
    EXPECT_EQ(helper->getLockCount(), 1);
    EXPECT_EQ(counter->getLockCount(), 0);
}

TEST_F(TasksAnimationLocksTest, AnUnskippableTaskIsFoundAtAnyDepth) {
    struct Case {
        const char* name;
        // Builds the animation's members; the task it returns is made unskippable.
        boost::shared_ptr<Task> (*build)(TasksAnimation& animation);
        bool expected;
    };
    const Case cases[] = {
        {"no members", [](TasksAnimation&) { return boost::shared_ptr<Task>(); }, false},
        {"a skippable task in the contents",
         [](TasksAnimation& a) {
             a.add(boost::make_shared<Task>());
             return boost::shared_ptr<Task>();
         },
         false},
        {"in the contents",
         [](TasksAnimation& a) {
             auto task = boost::make_shared<Task>();
             a.add(boost::make_shared<Task>());
             a.add(task);
             return task;
         },
         true},
        {"in a continuation of the animation",
         [](TasksAnimation& a) {
             auto task = boost::make_shared<Task>();
             a.add(boost::make_shared<Task>());
             a.atEnd(task);
             return task;
         },
         true},
        {"deep in a chain inside a group of the contents",
         [](TasksAnimation& a) {
             auto group = boost::make_shared<QV::ModifierGroup>("inner");
             a.add(group);
             QV::ModifierPtr last = group->add(boost::make_shared<Task>());
             // Fifty continuations chained behind the group's first task place the marked task 52
             // levels down.
             for (int i = 0; i < 50; ++i) last = last->atEnd(boost::make_shared<Task>());
             auto task = boost::make_shared<Task>();
             last->atEnd(task);
             return task;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = boost::make_shared<TasksAnimation>();
        const boost::shared_ptr<Task> stubborn = c.build(*made);
        // Before any task is marked, every case must answer false, so a true result afterwards can
        // only come from the marked task.
        EXPECT_FALSE(made->hasUnskippableTask()) << "every task skippable";
        // The cases that return an empty pointer mark nothing and keep expecting false.
        if (stubborn) stubborn->skippable = false;
        EXPECT_EQ(made->hasUnskippableTask(), c.expected);
    }
}

}  // namespace
