// The task core: a plain task as a wait, an actor's tasks run one after the other by the task
// system (starting, stepping, finishing, refusals), cancelling an actor's tasks or only its
// walks, the skipping mode, and the scripted animations stepped by a time step, with the tasks
// inside them run through the same scheduler.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <utility>
#include <vector>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "game/level/Actor.h"
#include "game/level/Level.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "tests/game/level/GridTestSupport.h"

namespace {

// A wait with a name that writes what the scheduler tells it into a shared log; it may refuse to
// start, call itself a walk, and answer the skip.
class LoggingTask : public Task {
public:
    LoggingTask(std::string name, int32_t duration, std::string& log) : Task(duration), name(std::move(name)), log(log) {}
    bool taskStart() override {
        log += "start:" + name + " ";
        return agrees;
    }
    void taskFinish() override { log += "finish:" + name + " "; }
    void cancel() override { log += "cancel:" + name + " "; }
    bool skip() override {
        log += "skip:" + name + " ";
        return skipAnswer;
    }
    bool isWalk() const override { return walk; }

    std::string name;
    std::string& log;
    bool agrees = true;
    bool walk = false;
    bool skipAnswer = true;
};

class TaskSchedulingTest : public gridtest::GridLevelTest {
protected:
    void SetUp() override {
        GridLevelTest::SetUp();
        if (HasFatalFailure()) return;
        Task::registerLuaClass(app->getLuaState());
        tasks = level->createTaskSystem();
        ASSERT_NE(tasks, nullptr);
        clerk = addSprite<Object>("{ class = 'Object', name = 'clerk' }");
        porter = addSprite<Object>("{ class = 'Object', name = 'porter' }");
        ASSERT_NE(clerk, nullptr);
        ASSERT_NE(porter, nullptr);
    }

    boost::shared_ptr<LoggingTask> task(const char* name, int32_t duration = 0) {
        return boost::make_shared<LoggingTask>(name, duration, log);
    }
    // The names of the live tasks of the list, in order.
    static std::string names(const QV::QVVector<boost::shared_ptr<Task>>& list) {
        std::string text;
        for (const boost::shared_ptr<Task>& entry : list) {
            auto* named = dynamic_cast<LoggingTask*>(entry.get());
            text += (text.empty() ? "" : " ") + (named ? named->name : std::string("?"));
        }
        return text;
    }
    static std::string actorTasks(const Actor* actor) {
        std::string text;
        for (const boost::weak_ptr<Task>& entry : actor->tasks) {
            auto* named = dynamic_cast<LoggingTask*>(entry.lock().get());
            text += (text.empty() ? "" : " ") + (named ? named->name : std::string("gone"));
        }
        return text;
    }

    TaskSystem* tasks = nullptr;
    Object* clerk = nullptr;
    Object* porter = nullptr;
    std::string log;
};

TEST_F(TaskSchedulingTest, AWaitIsDoneOnceItsTimerHasRunItsDuration) {
    struct Case {
        const char* name;
        int32_t duration;
        bool active;
        std::vector<int32_t> steps;
        std::string done;  // per step: d done, . not yet
    };
    const Case cases[] = {
        {"0 ends at the first step", 0, true, {16}, "d"},
        {"0 ends even at a step of 0", 0, true, {0}, "d"},
        {"100 in steps of 40", 100, true, {40, 40, 40}, "..d"},
        {"exactly reached", 100, true, {60, 40}, ".d"},
        {"negative never ends by time", -1, true, {100000, 100000}, ".."},
        {"a stopped timer never runs", 50, false, {100, 100}, ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto wait = boost::make_shared<Task>(c.duration);
        wait->timer.setActive(c.active);
        std::string seen;
        for (int32_t dt : c.steps) seen += wait->tick(dt) ? "d" : ".";
        EXPECT_EQ(seen, c.done);
    }

    // The Lua duration changes only the duration: 300 ms run, then 500 ends at 500, not 800.
    auto wait = boost::make_shared<Task>(1000);
    EXPECT_FALSE(wait->tick(300));
    QV::LuaVar globals = app->getLuaState()->getGlobals();
    globals["wait"] = wait->getLuaTable();
    lua("wait.duration = 500.9");
    EXPECT_EQ(wait->timer.getDuration(), 500);
    EXPECT_EQ(lua("return wait.duration").toNumber(), 500.0);
    EXPECT_FALSE(wait->tick(199));
    EXPECT_TRUE(wait->tick(1));
    // The flags for scripts read back what was written.
    lua("wait.skippable = false wait.skipped = true");
    EXPECT_FALSE(wait->skippable);
    EXPECT_TRUE(lua("return wait.skipped").toBool());
}

TEST_F(TaskSchedulingTest, AnActorRunsItsQueuedTasksOneAfterTheOtherAndNeverAnothersOrAnOwnerless) {
    clerk->addTask(task("first", 100));
    porter->addTask(task("porters"));
    tasks->pending.push_back(task("nobodys"));
    clerk->addTask(task("second"));
    EXPECT_EQ(names(tasks->pending), "first porters nobodys second");

    // Frames of 50 ms for the clerk only: a task starts in one frame, is stepped from the next,
    // and its successor starts in the frame after the one it finished in.
    std::vector<std::string> frames;
    for (int frame = 0; frame < 6; ++frame) {
        log.clear();
        clerk->updateTasks(50);
        frames.push_back(log + "[" + actorTasks(clerk) + "][" + names(tasks->running) + "]");
    }
    const std::vector<std::string> expected = {
        "start:first [first][first]", "[first][first]",           "finish:first [][]",
        "start:second [second][second]", "finish:second [][]", "[][]",
    };
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(names(tasks->pending), "porters nobodys") << "neither another's task nor one without an actor";
    EXPECT_FALSE(tasks->hasTaskFor(clerk));
    EXPECT_TRUE(tasks->hasTaskFor(porter));

    // Between two tasks only the queue tells that more is to come.
    clerk->addTask(task("between", 0));
    clerk->addTask(task("after", 0));
    clerk->updateTasks(50);
    clerk->updateTasks(50);
    EXPECT_EQ(actorTasks(clerk), "") << "the frame in which one finished starts no other";
    EXPECT_TRUE(tasks->hasTaskFor(clerk));
    clerk->updateTasks(50);
    clerk->updateTasks(50);

    // An actor that takes no tasks, or one a scripted animation holds, picks nothing.
    clerk->addTask(task("third"));
    clerk->setAcceptingTasks(false);
    clerk->updateTasks(50);
    EXPECT_EQ(actorTasks(clerk), "");
    clerk->setAcceptingTasks(true);
    auto scene = boost::make_shared<TasksAnimation>();
    scene->actors.push_back(clerk);
    tasks->animations.push_back(scene);
    clerk->updateTasks(50);
    porter->updateTasks(50);
    EXPECT_EQ(actorTasks(clerk), "") << "held by the animation that lists it";
    EXPECT_EQ(actorTasks(porter), "porters") << "another actor picks as before";
    scene->actors.clear();
    scene->exclusive = true;
    EXPECT_TRUE(tasks->isActorInAnimation(clerk)) << "an exclusive animation holds everyone";
    tasks->animations.clear();
    clerk->updateTasks(50);
    EXPECT_EQ(actorTasks(clerk), "third");
}

TEST_F(TaskSchedulingTest, RefusedStartsAreCancelledAndDroppedUntilOneStartsInTheSameStep) {
    auto first = task("first");
    auto second = task("second");
    first->agrees = false;
    second->agrees = false;
    clerk->addTask(first);
    clerk->addTask(second);
    clerk->addTask(task("third"));
    clerk->updateTasks(16);
    EXPECT_EQ(log, "start:first cancel:first start:second cancel:second start:third ");
    EXPECT_EQ(names(tasks->pending), "");
    EXPECT_EQ(names(tasks->running), "third");
    EXPECT_EQ(actorTasks(clerk), "third");
    EXPECT_TRUE(first->isRemoved());
    EXPECT_TRUE(first->isFinished());
}

TEST_F(TaskSchedulingTest, CancellingAnActorsTasksTakesAllOfThemOrOnlyItsWalks) {
    struct Case {
        bool walksOnly;
        const char* cancelled;
        const char* pendingLeft;
        const char* clerksLeft;
    };
    const Case cases[] = {
        {false, "cancel:waitLater cancel:walkLater cancel:walkNow ", "porters", ""},
        {true, "cancel:walkLater cancel:walkNow ", "waitLater porters", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walksOnly ? "walks only" : "all");
        tasks->pending.clear();
        tasks->running.clear();
        auto walkNow = task("walkNow", -1);
        auto walkLater = task("walkLater");
        walkNow->walk = walkLater->walk = true;
        clerk->addTask(walkNow);
        clerk->updateTasks(16);  // walkNow becomes the clerk's current task
        clerk->addTask(task("waitLater"));
        porter->addTask(task("porters"));
        clerk->addTask(walkLater);
        log.clear();
        tasks->cancelAllTasksFor(clerk, c.walksOnly);
        EXPECT_EQ(log, c.cancelled);
        EXPECT_EQ(names(tasks->pending), c.pendingLeft);
        EXPECT_EQ(actorTasks(clerk), c.clerksLeft);
        EXPECT_TRUE(walkNow->isRemoved());
        EXPECT_EQ(names(tasks->running), "walkNow") << "a cancelled task leaves the running list to its step";
    }
    log.clear();
    tasks->cancelAllTasksFor(nullptr);
    EXPECT_EQ(log, "");
}

TEST_F(TaskSchedulingTest, SkipIsAskedOnlyWhileSkippingAndAStartedTaskSetsTheMode) {
    auto endless = task("endless", -1);
    EXPECT_FALSE(tasks->updateTask(endless.get(), clerk, 16));
    EXPECT_EQ(log, "") << "not skipping: no skip asked";
    tasks->skipping = true;
    EXPECT_TRUE(tasks->updateTask(endless.get(), clerk, 16));
    endless->skipAnswer = false;
    auto timed = task("timed");
    timed->skipAnswer = false;
    EXPECT_FALSE(tasks->updateTask(endless.get(), clerk, 16));
    EXPECT_TRUE(tasks->updateTask(timed.get(), clerk, 16)) << "the wait's own end counts as well";
    EXPECT_EQ(log, "skip:endless skip:endless skip:timed ");

    // Starting a task that may not be skipped switches skipping off; one that may keeps it.
    auto keeps = task("keeps");
    EXPECT_TRUE(tasks->assignAndStart(keeps, clerk));
    EXPECT_TRUE(tasks->skipping);
    auto stops = task("stops");
    stops->skippable = false;
    EXPECT_TRUE(tasks->assignAndStart(stops, porter));
    EXPECT_FALSE(tasks->skipping);
    EXPECT_TRUE(tasks->assignAndStart(task("later"), nullptr));
    EXPECT_FALSE(tasks->skipping) << "the mode is only ever lowered by a start";
}

TEST_F(TaskSchedulingTest, TheTickStepsEveryAnimationAndUnlistsThoseThatEnded) {
    auto shortScene = boost::make_shared<TasksAnimation>();
    shortScene->add(QV::ModifierDelay::create(100));
    auto longScene = boost::make_shared<TasksAnimation>();
    longScene->add(QV::ModifierDelay::create(1000));
    tasks->animations.push_back(shortScene);
    tasks->animations.push_back(longScene);

    tasks->tick(60);
    EXPECT_EQ(tasks->animations.size(), 2);
    EXPECT_EQ(shortScene->timer.getTime(), 60);
    // A suspended level stands still.
    level->setSuspended(true);
    tasks->tick(60);
    EXPECT_EQ(shortScene->timer.getTime(), 60);
    level->setSuspended(false);
    tasks->tick(60);
    ASSERT_EQ(tasks->animations.size(), 1);
    EXPECT_EQ(tasks->animations[0], longScene);
    EXPECT_TRUE(shortScene->isFinished());
    EXPECT_EQ(longScene->timer.getTime(), 120);
}

TEST_F(TaskSchedulingTest, SteppingByZeroRunsTheInstantStepsOfAnAnimationBuiltBeforeTheFirstFrame) {
    // Built before any frame, as a level's set-up builds its opening animation: its steps carry
    // the generation of a tree that has not run yet.
    auto unrun = boost::make_shared<QV::AnimTree>();
    auto opening = boost::make_shared<TasksAnimation>();
    opening->setTree(unrun);
    std::string seen;
    auto first = opening->add(QV::ModifierFunction::create([&] { seen += "first "; }));
    first->add(QV::ModifierFunction::create([&] { seen += "second "; }));
    auto wait = opening->add(QV::ModifierDelay::create(500));
    wait->add(QV::ModifierFunction::create([&] { seen += "late "; }));
    tasks->animations.push_back(opening);

    bool ended = false;
    for (int i = 0; i < 100 && !ended; ++i) ended = tasks->stepAnimation(opening.get(), 0);
    EXPECT_EQ(seen, "first second ");
    EXPECT_FALSE(ended) << "time-driven steps wait for time";
    EXPECT_TRUE(tasks->stepAnimation(opening.get(), 500));
    EXPECT_EQ(seen, "first second late ");
    EXPECT_FALSE(tasks->stepAnimation(nullptr, 0));
}

TEST_F(TaskSchedulingTest, ATaskInsideAnAnimationIsAssignedSteppedAndFinishedByTheScheduler) {
    auto scene = boost::make_shared<TasksAnimation>();
    auto wait = task("wait", 100);
    wait->setActor(clerk);
    scene->add(wait);
    tasks->animations.push_back(scene);

    tasks->tick(0);
    EXPECT_EQ(log, "start:wait ");
    EXPECT_EQ(actorTasks(clerk), "wait");
    EXPECT_EQ(names(tasks->running), "wait");
    tasks->tick(60);
    EXPECT_FALSE(wait->isFinished());
    tasks->tick(60);
    EXPECT_EQ(log, "start:wait finish:wait ");
    EXPECT_EQ(actorTasks(clerk), "");
    EXPECT_EQ(names(tasks->running), "");
    EXPECT_TRUE(tasks->animations.empty()) << "the animation ended with its task";

    // A script condition that says no ends the task before anything is assigned.
    auto skipped = task("skipped", 100);
    skipped->setActor(clerk);
    QV::LuaVar globals = app->getLuaState()->getGlobals();
    globals["skipped"] = skipped->getLuaTable();
    lua("skipped.condition = true function skipped:evaluateActorSetting(name) asked = name return false end");
    auto conditional = boost::make_shared<TasksAnimation>();
    conditional->add(skipped);
    tasks->animations.push_back(conditional);
    log.clear();
    tasks->tick(0);
    EXPECT_EQ(log, "");
    EXPECT_EQ(lua("return asked").toString(), "condition");
    EXPECT_TRUE(skipped->isFinished());
    EXPECT_EQ(actorTasks(clerk), "");

    // Without a task system (none at construction) a task in a tree ends at once.
    Level::unloadCurrent();
    auto loose = task("loose", 100);
    auto tree = boost::make_shared<TasksAnimation>();
    tree->add(loose);
    log.clear();
    tasks->stepAnimation(tree.get(), 0);
    EXPECT_TRUE(loose->isFinished());
    EXPECT_EQ(log, "");
}

}  // namespace
