// The scheduler as scripts see it: the order of the actor's and the scheduler's Lua hooks while a
// task is assigned, started, refused, finished and cancelled; picking (bound and unbound tasks,
// the walk in front of a task whose work target is elsewhere); the per-frame hook; hooks that
// add, cancel or finish tasks or destroy the actor in the middle of every walk; single and bulk
// cancellations; and bad input from scripts.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/EngineClasses.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/Actor.h"
#include "game/level/Level.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "game/level/WorkTask.h"
#include "platform/system/Log.h"
#include "tests/game/level/GridTestSupport.h"
#include "tests/support/HookRecorder.h"

namespace {

using Trace = std::vector<std::string>;

// A wait that may refuse to start or name a place to work at.
class PlaceTask : public Task {
public:
    // The duration goes straight to Task; these tests pass -1 for a task that never runs out and 0
    // for one that finishes on the step after its start, as the first test's traces show.
    explicit PlaceTask(int32_t duration) : Task(duration) {}
    // Returning false makes the scheduler run the whole cancel sequence for this task and move on
    // to the next pending one in the same step.
    bool taskStart() override { return agrees; }
    // The scheduler compares this target with the actor's position to decide whether a walk must
    // come first; a place that differs even by one unit, or is NaN, counts as elsewhere.
    Target getWorkTarget() override { return target; }
    bool agrees = true;
    Target target;
};

// A walk as the game's walk maker would make it: it refuses to start where the actor already
// stands and at its end puts the actor on the target.
class StepWalk : public Task {
public:
    // Task(actor) binds the walk to one actor, and the name "walk" is what the recorded traces
    // show for it.
    StepWalk(Actor* actor, Target target) : Task(actor), target(std::move(target)) { setName("walk"); }
    // The comparison is exact, so a target one unit off still starts the walk; a walk whose actor
    // is gone refuses as well.
    bool taskStart() override {
        const QV::Point_t<float> there = target.worldPosition();
        Actor* own = getActor();
        return own && !(own->getActorPosition() == there);
    }
    // The cast is needed because setX and setY belong to Object; an actor that is no Object is
    // left where it stands.
    void taskFinish() override {
        auto* node = dynamic_cast<Object*>(getActor());
        if (!node) return;
        node->setX(target.worldPosition().x);
        node->setY(target.worldPosition().y);
    }
    // Marks the task as a walk for the scheduler's walk-only queries.
    bool isWalk() const override { return true; }
    Target target;
};

class TaskHooksTest : public gridtest::GridLevelTest {
protected:
    // Registration must come before createTaskSystem and the sprites, so that scripts and the
    // factory already know Task, TaskSystem and WorkTask when the level's objects are made.
    void SetUp() override {
        GridLevelTest::SetUp();
        // A fatal failure in the base setup leaves no level, so every later step would dereference
        // null.
        if (HasFatalFailure()) return;
        QV::LuaState* state = app->getLuaState();
        // This factory is what lets a script hand addTask a table with class = 'Task' and get a
        // native task back.
        app->getObjectFactory()->registerSharedFactory(Task::kClassName, boost::make_shared<QV::ScriptableFactory<Task>>());
        TaskSystem::registerLuaClass(state);
        WorkTask::registerLuaClass(state);
        tasks = level->createTaskSystem();
        ASSERT_NE(tasks, nullptr);
        clerk = addSprite<Object>("{ class = 'Object', name = 'clerk' }");
        porter = addSprite<Object>("{ class = 'Object', name = 'porter' }");
        ASSERT_NE(clerk, nullptr);
        ASSERT_NE(porter, nullptr);
        QV::LuaVar globals = state->getGlobals();
        // Hook bodies and lua() snippets refer to the two actors by these global names.
        globals["clerk"] = clerk->getLuaTable();
        globals["porter"] = porter->getLuaTable();
        recorder.emplace(state);
        // The walk maker is static state of TaskSystem, so it is cleared here and again in
        // TearDown to keep one test's maker out of the next.
        TaskSystem::setWalkMaker({});
    }
    void TearDown() override {
        TaskSystem::setWalkMaker({});
        // The recorder is dropped before the base class tears the level and its Lua state down.
        recorder.reset();
        GridLevelTest::TearDown();
    }

    template <typename T = Task>
    boost::shared_ptr<T> task(const char* name, int32_t duration = 0) {
        auto made = boost::make_shared<T>(duration);
        made->setName(name);
        return made;
    }
    // Every task hook of the actor and of the scheduler records itself; the bodies replace the
    // recording-only ones for the hooks they name.
    void recordAll(const std::vector<std::pair<std::string, std::string>>& bodies = {}) {
        // An empty body means the installed hook only records itself; a linear search is enough
        // for the one or two overrides a test passes.
        auto bodyOf = [&](const std::string& key) {
            for (const auto& [name, body] : bodies) {
                if (name == key) return body;
            }
            return std::string();
        };
        // The actor has five task hooks, the scheduler three, and the scheduler has a single
        // onTaskFinish where the actor splits it into onTaskFinishing and onTaskFinished.
        for (const char* hook : {"onTaskAssigned", "onTaskStart", "onTaskFinishing", "onTaskFinished", "onTaskCancel"}) {
            recorder->install(clerk->getLuaTable(), "clerk", hook, bodyOf(std::string("clerk.") + hook));
        }
        for (const char* hook : {"onTaskStart", "onTaskFinish", "onTaskCancel"}) {
            recorder->install(tasks->getLuaTable(), "ts", hook, bodyOf(std::string("ts.") + hook));
        }
    }
    // Frames of the clerk's task step, each marked in the trace.
    Trace frames(int count, int32_t dt = 16) {
        for (int i = 1; i <= count; ++i) {
            recorder->mark("frame " + std::to_string(i));
            clerk->updateTasks(dt);
        }
        return recorder->take();
    }
    // Nodes removed from their parent are destroyed only here, which is when their tasks lose
    // their actor and animations drop them.
    void purgeLayer() { QV::GameNode::purgeObsolete(level->getGameLayer()); }
    // Names joined by single spaces, and an empty string for an empty list, so the expectations
    // can compare whole lists at once.
    static std::string names(const QV::QVVector<boost::shared_ptr<Task>>& list) {
        std::string text;
        for (const auto& entry : list) text += (text.empty() ? "" : " ") + entry->getName().str();
        return text;
    }
    // The actor holds weak pointers, so an expired entry is shown as "gone" rather than skipped.
    static std::string actorTasks(const Actor* actor) {
        std::string text;
        for (const boost::weak_ptr<Task>& entry : actor->tasks) {
            const boost::shared_ptr<Task> live = entry.lock();
            text += (text.empty() ? "" : " ") + (live ? live->getName().str() : std::string("gone"));
        }
        return text;
    }

    TaskSystem* tasks = nullptr;
    Object* clerk = nullptr;
    Object* porter = nullptr;
    // Optional so that each case can emplace a fresh recorder, which starts with no installed
    // hooks and an empty trace.
    std::optional<testsupport::HookRecorder> recorder;
};

TEST_F(TaskHooksTest, AssigningStartingRefusingFinishingAndCancellingCallTheHooksInOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> bodies;
        std::vector<const char*> queued;  // "name" or "!name" for a task that refuses to start
        int frames;
        Trace expected;
        const char* pendingLeft;
    };
    // A duration-0 task starts in frame 1 and finishes in frame 2; a scheduler onTaskStart
    // returning true refuses the task, while a truthy actor onTaskStart is ignored, as the last
    // case shows.
    const Case cases[] = {
        {"a start, then the finish in the next frame",
         {},
         {"a"},
         2,
         {"frame 1", "clerk.onTaskAssigned(a)", "ts.onTaskStart(a)", "clerk.onTaskStart(a)", "frame 2",
          "clerk.onTaskFinishing(a)", "ts.onTaskFinish(a)", "clerk.onTaskFinished(a)"},
         ""},
        {"the scheduler refuses: the cancel sequence, then the next task in the same call",
         {{"ts.onTaskStart", "if task.name == 'a' then return true end"}},
         {"a", "b"},
         1,
         {"frame 1", "clerk.onTaskAssigned(a)", "ts.onTaskStart(a)", "clerk.onTaskCancel(a)", "ts.onTaskCancel(a)",
          "clerk.onTaskAssigned(b)", "ts.onTaskStart(b)", "clerk.onTaskStart(b)"},
         ""},
        {"the task refuses",
         {},
         {"!a"},
         1,
         {"frame 1", "clerk.onTaskAssigned(a)", "ts.onTaskStart(a)", "clerk.onTaskCancel(a)", "ts.onTaskCancel(a)"},
         ""},
        {"two refusals, then a start, in one step",
         {},
         {"!a", "!b", "c"},
         1,
         {"frame 1", "clerk.onTaskAssigned(a)", "ts.onTaskStart(a)", "clerk.onTaskCancel(a)", "ts.onTaskCancel(a)",
          "clerk.onTaskAssigned(b)", "ts.onTaskStart(b)", "clerk.onTaskCancel(b)", "ts.onTaskCancel(b)",
          "clerk.onTaskAssigned(c)", "ts.onTaskStart(c)", "clerk.onTaskStart(c)"},
         ""},
        {"a truthy actor onTaskStart changes nothing",
         {{"clerk.onTaskStart", "return true"}},
         {"a"},
         1,
         {"frame 1", "clerk.onTaskAssigned(a)", "ts.onTaskStart(a)", "clerk.onTaskStart(a)"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder per case, so hooks installed for one case's bodies do not leak into the
        // next.
        recorder.emplace(app->getLuaState());
        recordAll(c.bodies);
        std::vector<boost::shared_ptr<PlaceTask>> made;
        for (const char* entry : c.queued) {
            // A leading '!' marks a refusing task; entry + 1 then drops the mark from its name.
            const bool refuses = entry[0] == '!';
            auto t = task<PlaceTask>(refuses ? entry + 1 : entry);
            t->agrees = !refuses;
            clerk->addTask(t);
            made.push_back(t);
        }
        EXPECT_EQ(frames(c.frames), c.expected);
        EXPECT_EQ(names(tasks->pending), c.pendingLeft);
        // A refused task ends both removed and finished, so it can never be picked again.
        for (const auto& t : made) {
            if (!t->agrees) {
                EXPECT_TRUE(t->isRemoved() && t->isFinished()) << t->getName().str();
            }
        }
        // Clearing both lists by hand after cancelTasks leaves the next case with an empty
        // scheduler whatever this one left over.
        clerk->cancelTasks();
        tasks->pending.clear();
        tasks->running.clear();
    }
}

TEST_F(TaskHooksTest, CancellingByScriptCallsTheHooksAndTakesTheTaskOutOfBothLists) {
    recordAll();
    // Duration -1 keeps "endless" running after its first step, while "later" waits pending behind
    // it.
    auto endless = task("endless", -1);
    auto later = task("later");
    clerk->addTask(endless);
    clerk->addTask(later);
    frames(1);
    ASSERT_EQ(names(tasks->running), "endless");

    QV::LuaVar globals = app->getLuaState()->getGlobals();
    globals["endless"] = endless->getLuaTable();
    globals["later"] = later->getLuaTable();
    // Each cancellation runs the actor's hook, then the scheduler's, for a running and for a
    // pending task alike.
    lua("taskSystem:cancelTask(endless) taskSystem:cancelTask(later)");
    EXPECT_EQ(recorder->take(), (Trace{"clerk.onTaskCancel(endless)", "ts.onTaskCancel(endless)",
                                       "clerk.onTaskCancel(later)", "ts.onTaskCancel(later)"}));
    // A cancelled task takes no more clicks, is not counted and is never picked again.
    EXPECT_EQ(names(tasks->running), "");
    EXPECT_EQ(names(tasks->pending), "");
    // A predicate that matches everything, so zero proves neither list still holds a cancelled
    // task.
    EXPECT_EQ(tasks->countTasksMatching([](Task&) { return true; }), 0);
    EXPECT_EQ(frames(2), (Trace{"frame 1", "frame 2"}));
    EXPECT_TRUE(clerk->isIdle());

    // A task whose actor has gone reports none: cancelling it runs only the scheduler's hook.
    auto orphan = task("orphan", -1);
    porter->addTask(orphan);
    // The porter has no hooks installed, but the scheduler's onTaskStart for the orphan is
    // recorded, hence the take() that follows.
    porter->updateTasks(16);
    recorder->take();
    globals["orphan"] = orphan->getLuaTable();
    // removeFromParent alone does not destroy the node; purgeLayer does, and the stale pointer is
    // nulled so nothing uses it afterwards.
    lua("porter:removeFromParent()");
    purgeLayer();
    porter = nullptr;
    EXPECT_EQ(orphan->getActor(), nullptr);
    lua("taskSystem:cancelTask(orphan)");
    EXPECT_EQ(recorder->take(), (Trace{"ts.onTaskCancel(orphan)"}));
    EXPECT_EQ(names(tasks->running), "");
}

TEST_F(TaskHooksTest, PickingHandsATaskOnlyToItsActorOrToAnActorWhoseScriptTakesIt) {
    // The porter would take anything, which shows that binding, not willingness, keeps the clerk's
    // task away from it.
    lua("function porter:acceptsTask(task) return true end");
    auto bound = task("bound");
    clerk->addTask(bound);
    porter->updateTasks(16);
    EXPECT_EQ(actorTasks(porter), "") << "bound to the clerk, never the porter's";

    auto unbound = task("unbound");
    // Dropping the clerk's bound task leaves only the unbound one to be picked.
    tasks->pending.clear();
    tasks->pending.push_back(unbound);
    // The clerk has no acceptsTask script, so the native default decides and refuses a task
    // without an actor.
    clerk->updateTasks(16);
    EXPECT_EQ(actorTasks(clerk), "") << "the default acceptsTask takes no task without an actor";
    porter->updateTasks(16);
    EXPECT_EQ(actorTasks(porter), "unbound");
    // Taking an unbound task binds it to the actor that picked it.
    EXPECT_EQ(unbound->getActor(), porter);

    // The script decides for itself: the accepting flag is the default's only.
    tasks->pending.push_back(task("second"));
    lua("porter.acceptingTasks = false");
    // "unbound" has duration 0, so this step only finishes it; the next step is the one that would
    // pick "second".
    porter->updateTasks(16);  // finishes "unbound"
    porter->updateTasks(16);
    EXPECT_EQ(actorTasks(porter), "") << "a scheduler step picks nothing for an actor that takes no tasks";
    EXPECT_TRUE(tasks->hasTaskFor(porter)) << "but its script still answers the question";
    lua("porter.acceptingTasks = true function porter:acceptsTask(task) return task.name ~= 'second' end");
    // "second" is the only pending task and the script refuses it, so both questions answer false
    // until an animation holds the porter.
    EXPECT_FALSE(tasks->hasTaskFor(porter));
    EXPECT_FALSE(tasks->hasAnyTaskFor(porter));
    auto scene = boost::make_shared<TasksAnimation>();
    scene->actors.push_back(porter);
    tasks->animations.push_back(scene);
    EXPECT_TRUE(tasks->hasAnyTaskFor(porter)) << "held by an animation";
    // The clerk is in no animation and refuses the unbound "second", so it has nothing either way.
    EXPECT_FALSE(tasks->hasAnyTaskFor(clerk));
}

TEST_F(TaskHooksTest, ATaskWhoseWorkTargetIsElsewhereGetsAWalkFirstAndIsPickedAgainAfterIt) {
    clerk->setX(100.0f);
    clerk->setY(200.0f);
    const QV::Point_t<float> here = clerk->getActorPosition();
    ASSERT_EQ(here, (QV::Point_t<float>{100.0f, 200.0f}));
    std::vector<std::string> asked;
    // Coordinates are truncated to integers for the trace, and NaN gets its own text because
    // int(NaN) cannot be formatted.
    auto place = [](const Target& target) {
        const QV::Point_t<float> p = target.worldPosition();
        if (std::isnan(p.x) || std::isnan(p.y)) return std::string("nan");
        return std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
    };
    // Records the place it was asked about and walks there; noWalk records and returns an empty
    // pointer, which the scheduler treats as no walk.
    auto stepWalk = [&](Actor* actor, const Target& target) -> boost::shared_ptr<Task> {
        asked.push_back(place(target));
        return boost::make_shared<StepWalk>(actor, target);
    };
    auto noWalk = [&](Actor*, const Target& target) -> boost::shared_ptr<Task> {
        asked.push_back("none for " + place(target));
        return {};
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        TaskSystem::WalkMaker maker;
        QV::Point_t<float> place;
        std::vector<std::string> asked;
        Trace trace;
    };
    // Without a walk the work is assigned in frame 1; being endless, it records nothing in the two
    // frames after.
    const Trace atOnce = {"frame 1", "clerk.onTaskAssigned(work)", "frame 2", "frame 3"};
    const Case cases[] = {
        {"on the spot: no walk", stepWalk, here, {}, atOnce},
        {"one unit off: the walk, then the task picked again",
         stepWalk,
         {101.0f, 200.0f},
         {"101,200"},
         {"frame 1", "clerk.onTaskAssigned(walk)", "frame 2", "frame 3", "clerk.onTaskAssigned(work)"}},
        {"one unit off in y", stepWalk, {100.0f, 199.0f}, {"100,199"},
         {"frame 1", "clerk.onTaskAssigned(walk)", "frame 2", "frame 3", "clerk.onTaskAssigned(work)"}},
        {"no maker: the task at once", {}, {101.0f, 200.0f}, {}, atOnce},
        {"the maker makes none: the task at once", noWalk, {101.0f, 200.0f}, {"none for 101,200"}, atOnce},
        {"a NaN place counts as elsewhere", noWalk, {nan, 200.0f}, {"none for nan"}, atOnce},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A walk in the previous case moved the clerk, so its position is restored before each
        // case.
        clerk->setX(here.x);
        clerk->setY(here.y);
        asked.clear();
        // An empty maker means the scheduler never asks, which is why the no-maker case records
        // nothing in asked.
        TaskSystem::setWalkMaker(c.maker);
        recorder.emplace(app->getLuaState());
        recorder->install(clerk->getLuaTable(), "clerk", "onTaskAssigned");
        auto work = task<PlaceTask>("work", -1);
        work->target = Target::ofPoint(c.place);
        clerk->addTask(work);
        EXPECT_EQ(frames(3), c.trace);
        EXPECT_EQ(asked, c.asked);
        // After the walk only the work remains in the actor's list; the finished walk is gone from
        // it.
        EXPECT_EQ(actorTasks(clerk), "work");
        EXPECT_EQ(names(tasks->pending), "");
        clerk->cancelTasks();
    }
    // A walk that refuses to start (already there) leaves the task to start at once: the walk
    // is cancelled and dropped, the task assigned in the same step.
    TaskSystem::setWalkMaker([](Actor* actor, const Target&) -> boost::shared_ptr<Task> {
        return boost::make_shared<StepWalk>(actor, Target::ofPoint({100.0f, 200.0f}));
    });
    recorder.emplace(app->getLuaState());
    recorder->install(clerk->getLuaTable(), "clerk", "onTaskAssigned");
    recorder->install(clerk->getLuaTable(), "clerk", "onTaskCancel");
    auto work = task<PlaceTask>("work", -1);
    // The work is 200 units off, so the scheduler asks for a walk, but this maker's walk targets
    // where the clerk already stands and refuses to start.
    work->target = Target::ofPoint({300.0f, 200.0f});
    clerk->addTask(work);
    EXPECT_EQ(frames(1), (Trace{"frame 1", "clerk.onTaskAssigned(walk)", "clerk.onTaskCancel(walk)",
                                "clerk.onTaskAssigned(work)"}));
    EXPECT_EQ(actorTasks(clerk), "work");
}

TEST_F(TaskHooksTest, TheActorsPerFrameHookAndTheTickAreBothAskedAndEitherEndsTheTask) {
    recordAll();
    // Returns true only for a 16 ms step of "ends", so the hook alone ends it; it is first called
    // in frame 2, after the start step.
    recorder->install(clerk->getLuaTable(), "clerk", "onTaskUpdate", "return arg1 == 16 and task.name == 'ends'");
    auto ends = task("ends", -1);
    clerk->addTask(ends);
    EXPECT_EQ(frames(2), (Trace{"frame 1", "clerk.onTaskAssigned(ends)", "ts.onTaskStart(ends)",
                                "clerk.onTaskStart(ends)", "frame 2", "clerk.onTaskUpdate(ends)",
                                "clerk.onTaskFinishing(ends)", "ts.onTaskFinish(ends)", "clerk.onTaskFinished(ends)"}));
    // The tick ran as well: its timer moved although the hook had already answered.
    auto timed = task("timed", 1000);
    clerk->addTask(timed);
    // Frame 1 picks and starts "timed", and frames 2 and 3 each tick it by 16, giving 32 of its
    // 1000 although the hook is asked in those steps too.
    frames(3);
    EXPECT_EQ(timed->timer.getTime(), 32) << "the hook is asked, and the tick too, in every step";

    // The native default, reached from a script that keeps it.
    lua("function clerk:onTaskUpdate(task, dt) return self:default_onTaskUpdate(task, dt) end");
    EXPECT_FALSE(clerk->runTaskUpdate(timed.get(), 16));
    lua("clerk.onTaskUpdate = nil");
    EXPECT_FALSE(clerk->runTaskUpdate(timed.get(), 16));
}

// Hooks that change the lists or destroy the actor while the scheduler walks them: every walk
// stays valid, a task added meanwhile is not visited, and nothing is cancelled twice.
TEST_F(TaskHooksTest, HooksThatChangeTheListsOrDestroyTheActorMidWalkAreSafe) {
    QV::LuaVar globals = app->getLuaState()->getGlobals();

    // Cancelling all: a hook adds a task for the clerk and cancels the next pending one.
    recordAll({{"clerk.onTaskCancel",
                "if task.name == 'a' then taskSystem:addTask(added) taskSystem:cancelTask(b) end"}});
    auto a = task("a");
    auto b = task("b");
    auto c = task("c");
    auto added = task("added");
    // Bound to the clerk, so it would match cancelAllTasksFor(clerk) if the walk visited it.
    added->setActor(clerk);
    globals["added"] = added->getLuaTable();
    globals["b"] = b->getLuaTable();
    for (const auto& t : {a, b, c}) clerk->addTask(t);
    tasks->cancelAllTasksFor(clerk);
    // b's whole cancel sequence runs nested inside a's, between the actor's and the scheduler's
    // hook for "a", and b is not visited again afterwards.
    EXPECT_EQ(recorder->take(), (Trace{"clerk.onTaskCancel(a)", "clerk.onTaskCancel(b)", "ts.onTaskCancel(b)",
                                       "ts.onTaskCancel(a)", "clerk.onTaskCancel(c)", "ts.onTaskCancel(c)"}));
    EXPECT_EQ(names(tasks->pending), "added") << "added during the walk: not visited";

    // Picking: acceptsTask cancels the very task it is asked about and queues another.
    tasks->pending.clear();
    recorder.emplace(app->getLuaState());
    // The script cancels "x" while being asked about it and refuses it; any other task goes to
    // Object's native acceptsTask.
    lua("function clerk:acceptsTask(task) if task.name == 'x' then taskSystem:cancelTask(task) taskSystem:addTask(added) "
        "return false end return getClass('Object').acceptsTask(self, task) end");
    auto x = task("x");
    x->setActor(clerk);
    tasks->pending.push_back(x);
    clerk->updateTasks(16);
    // Picking does not revisit the list, so "added", queued during this step, waits for the next
    // one.
    EXPECT_EQ(actorTasks(clerk), "") << "the task added while picking waits for the next step";
    clerk->updateTasks(16);
    EXPECT_EQ(actorTasks(clerk), "added");
    EXPECT_TRUE(x->isRemoved());
    clerk->cancelTasks();
    // This script accepts the task but cancels it first, so the scheduler must not start what it
    // was handed.
    lua("function clerk:acceptsTask(task) taskSystem:cancelTask(task) return true end");
    auto y = task("y");
    y->setActor(clerk);
    tasks->pending.push_back(y);
    clerk->updateTasks(16);
    EXPECT_EQ(actorTasks(clerk), "") << "a task the script cancelled while taking it is not started";
    EXPECT_EQ(names(tasks->pending), "");
    // Removing the script hook returns picking to the native default for what follows.
    lua("clerk.acceptsTask = nil");

    // The actor's own cancelTasks over three tasks, one hook cancelling a later one.
    tasks->pending.clear();
    tasks->running.clear();
    recorder.emplace(app->getLuaState());
    recordAll({{"clerk.onTaskCancel", "if task.name == 'one' then taskSystem:cancelTask(two) end"}});
    auto one = task("one", -1);
    auto two = task("two", -1);
    auto three = task("three", -1);
    globals["two"] = two->getLuaTable();
    // assignAndStart gives the clerk all three directly, without the pending list or any picking.
    for (const auto& t : {one, two, three}) tasks->assignAndStart(t, clerk);
    recorder->take();
    ASSERT_EQ(actorTasks(clerk), "one two three");
    lua("clerk:cancelTasks()");
    // As with the bulk cancel above, two's sequence nests inside one's and two is not cancelled a
    // second time.
    EXPECT_EQ(recorder->take(), (Trace{"clerk.onTaskCancel(one)", "clerk.onTaskCancel(two)", "ts.onTaskCancel(two)",
                                       "ts.onTaskCancel(one)", "clerk.onTaskCancel(three)", "ts.onTaskCancel(three)"}));
    EXPECT_EQ(actorTasks(clerk), "");
    EXPECT_EQ(names(tasks->running), "");
    lua("clerk:cancelCurrentTask()");
    EXPECT_TRUE(recorder->take().empty()) << "an empty list: nothing to cancel";

    // Finishing: the finished hook finishes another running task and destroys the actor's node.
    recorder.emplace(app->getLuaState());
    auto other = task("other", -1);
    // Started with no actor, so finishing it runs only the scheduler's hook.
    tasks->assignAndStart(other, nullptr);
    globals["other"] = other->getLuaTable();
    recorder->take();
    // The hook finishes another running task and removes the clerk while the scheduler is still
    // finishing "last".
    recordAll({{"clerk.onTaskFinished", "other:finish() clerk:removeFromParent()"}});
    auto last = task("last");
    clerk->addTask(last);
    clerk->updateTasks(16);
    // The first step starts "last", which has duration 0; this second step finishes it and fires
    // the hook.
    clerk->updateTasks(16);
    // The node dies in purgeLayer, so the pointer is nulled before the purge to keep it from
    // dangling.
    clerk = nullptr;
    purgeLayer();
    EXPECT_EQ(recorder->take(), (Trace{"clerk.onTaskAssigned(last)", "ts.onTaskStart(last)", "clerk.onTaskStart(last)",
                                       "clerk.onTaskFinishing(last)", "ts.onTaskFinish(last)", "clerk.onTaskFinished(last)",
                                       "ts.onTaskFinish(other)"}));
    EXPECT_TRUE(other->isFinished());
    EXPECT_EQ(names(tasks->running), "");
    EXPECT_EQ(last->getActor(), nullptr) << "the node died";
}

TEST_F(TaskHooksTest, AnActorDestroyedByItsOwnHookLeavesEveryAnimation) {
    // The clerk removes itself at the end of its own task.
    recordAll({{"clerk.onTaskFinished", "clerk:removeFromParent()"}});
    auto t = task("t");
    clerk->addTask(t);
    // This step only starts "t"; the next one finishes it and fires the hook.
    clerk->updateTasks(16);
    // An animation lists the clerk from now on; its current task still runs to its end.
    auto scene = boost::make_shared<TasksAnimation>();
    scene->actors.push_back(clerk);
    scene->actors.push_back(porter);
    tasks->animations.push_back(scene);
    clerk->updateTasks(16);
    clerk = nullptr;
    purgeLayer();
    EXPECT_EQ(recorder->take(), (Trace{"clerk.onTaskAssigned(t)", "ts.onTaskStart(t)", "clerk.onTaskStart(t)",
                                       "clerk.onTaskFinishing(t)", "ts.onTaskFinish(t)", "clerk.onTaskFinished(t)"}));
    EXPECT_EQ(t->getActor(), nullptr);
    // Of the two actors listed, only the destroyed clerk is dropped.
    ASSERT_EQ(scene->actors.size(), 1) << "a destroyed actor leaves every animation";
    EXPECT_EQ(scene->actors[0], porter);
}

TEST_F(TaskHooksTest, BulkCancellationsTakeAllOrOnlyTheWalksOrTheWorkAtOneObject) {
    auto* desk = addSprite<Object>("{ class = 'Object', name = 'desk' }");
    auto* shelf = addSprite<Object>("{ class = 'Object', name = 'shelf' }");
    ASSERT_NE(desk, nullptr);
    ASSERT_NE(shelf, nullptr);
    QV::LuaVar globals = app->getLuaState()->getGlobals();
    globals["desk"] = desk->getLuaTable();
    recordAll();
    auto atDesk = boost::make_shared<WorkTask>(desk);
    atDesk->setName("atDesk");
    auto atShelf = boost::make_shared<WorkTask>(shelf);
    atShelf->setName("atShelf");
    auto wait = task("wait");
    // The porter's work at the same desk, so the clerk-only abort must leave it.
    auto portersDesk = boost::make_shared<WorkTask>(desk);
    portersDesk->setName("portersDesk");
    auto current = boost::make_shared<WorkTask>(desk);
    current->setName("current");
    // An infinite timer keeps "current" running while the rest are queued behind it.
    current->timer.setInfinite();
    clerk->addTask(current);
    clerk->updateTasks(16);
    for (const auto& t : std::vector<boost::shared_ptr<Task>>{atDesk, atShelf, wait}) clerk->addTask(t);
    porter->addTask(portersDesk);
    recorder->take();

    // atDesk, portersDesk and current work at the desk; atShelf works elsewhere.
    EXPECT_EQ(tasks->countTasksMatching([&](Task& t) { return TaskSystem::isWorkTaskOn(desk, t); }), 3);
    // current, atDesk and atShelf are the clerk's work tasks; "wait" is no WorkTask and does not
    // count.
    EXPECT_EQ(tasks->countTasksMatching([&](Task& t) { return TaskSystem::isWorkTaskOfActor(clerk, t); }), 3);
    EXPECT_EQ(tasks->findRunningTask([](Task& t) { return t.getName() == "current"; }), current);
    EXPECT_EQ(tasks->findPendingTask([](Task& t) { return t.getName() == "current"; }), nullptr);

    // Takes the clerk's work at the desk from both lists; the trace shows the pending "atDesk"
    // cancelled before the running "current", and the porter's task left.
    lua("taskSystem:abortWorkTasksFor(clerk, desk)");
    EXPECT_EQ(recorder->take(), (Trace{"clerk.onTaskCancel(atDesk)", "ts.onTaskCancel(atDesk)",
                                       "clerk.onTaskCancel(current)", "ts.onTaskCancel(current)"}));
    EXPECT_EQ(names(tasks->pending), "atShelf wait portersDesk");
    // A nil actor makes both calls do nothing, not match every actor.
    lua("taskSystem:abortWorkTasksFor(nil, desk) taskSystem:cancelAllTasksFor(nil)");
    EXPECT_TRUE(recorder->take().empty());
    // Takes every remaining task of the clerk, work or not, and leaves the porter's.
    lua("taskSystem:cancelAllTasksFor(clerk)");
    EXPECT_EQ(recorder->take(), (Trace{"clerk.onTaskCancel(atShelf)", "ts.onTaskCancel(atShelf)",
                                       "clerk.onTaskCancel(wait)", "ts.onTaskCancel(wait)"}));
    EXPECT_EQ(names(tasks->pending), "portersDesk");
}

TEST_F(TaskHooksTest, ScriptsGetNilForWhatIsNoTaskAndARaisingHookCountsAsNil) {
    // A function, a table of another class, a table without a class, nil and a number are each
    // refused with nil, and nothing is queued.
    const char* refused[] = {"return taskSystem:addTask(function() end)", "return taskSystem:addTask({ class = 'Timer' })",
                             "return taskSystem:addTask({ x = 1 })", "return taskSystem:addTask(nil)",
                             "return taskSystem:addTaskAtFront(42)"};
    for (const char* code : refused) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(lua(code).isNil());
        EXPECT_EQ(tasks->pending.size(), 0);
    }
    // The actor is given by name and resolved to the level's object of that name.
    lua("first = taskSystem:addTask({ class = 'Task', name = 'first', duration = 50, actor = 'clerk' })");
    // addTaskAtFront puts "front" ahead of "first" in the pending list.
    lua("front = taskSystem:addTaskAtFront({ class = 'Task', name = 'front' })");
    EXPECT_EQ(names(tasks->pending), "front first");
    EXPECT_TRUE(lua("return first.name == 'first' and first.duration == 50").toBool());
    EXPECT_TRUE(lua("return first.actor == clerk").toBool()) << "the name found in the level";

    // The scheduler's raising onTaskStart is logged and refuses nothing.
    recordAll({{"ts.onTaskStart", "error('broken hook')"}});
    // Captures the log only around the step that runs the raising hook.
    platform::sys::ScopedLogCapture log;
    clerk->updateTasks(16);
    EXPECT_NE(log.text().find("broken hook"), std::string::npos);
    // "front" has no actor and the clerk's default refuses unbound tasks, so "first" is the one
    // started despite the error.
    EXPECT_EQ(actorTasks(clerk), "first");
    EXPECT_EQ(recorder->take(), (Trace{"clerk.onTaskAssigned(first)", "ts.onTaskStart(first)", "clerk.onTaskStart(first)"}));

    // Wrong selves and arguments do nothing and answer nil.
    EXPECT_TRUE(lua("return taskSystem.hasTaskFor(clerk, clerk)").isNil());
    // "first" is a task, not an actor, so there is nothing it could be given.
    EXPECT_FALSE(lua("return taskSystem:hasTaskFor(first)").toBool());
    // Task's update called with an actor as self answers nil.
    EXPECT_TRUE(lua("return getClass('Task').update(clerk, 16)").isNil());
    // cancelTasks called with a task as self answers nil and cancels nothing.
    EXPECT_TRUE(lua("return clerk.cancelTasks(first)").isNil());
    // Cancelling a non-task or nil raises nothing, so the snippet reaches its return.
    EXPECT_TRUE(lua("taskSystem:cancelTask(clerk) taskSystem:cancelTask(nil) return true").toBool());
    // None of the bad calls above touched the clerk's running task.
    EXPECT_EQ(actorTasks(clerk), "first");
    // skipping is readable from scripts, and a script's write to it reaches the native field.
    EXPECT_TRUE(lua("return taskSystem.skipping == false").toBool());
    lua("taskSystem.skipping = true");
    EXPECT_TRUE(tasks->skipping);
}

}  // namespace
