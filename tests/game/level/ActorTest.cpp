// The actor part and the task system's lists: queuing a task for an actor, the searches of the
// pending and running tasks (also while a predicate changes the lists), a task's actor and work
// object after their nodes went, and the actor's Lua setter.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <limits>
#include <string>

#include "engine/app/EngineClasses.h"
#include "engine/core/Lockable.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "game/level/Actor.h"
#include "game/level/Level.h"
#include "game/level/Object.h"
#include "game/level/SpriteExt.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "tests/game/level/GridTestSupport.h"

namespace {

// An actor that is a level sprite but no Object, working at a fixed point.
class ProbeActor : public SpriteExt, public Actor {
public:
    ProbeActor() { setLuaClass("ProbeActor"); }
    static void registerLuaClass(QV::LuaState* state) {
        if (!QV::isLuaClassDefined(state, SpriteExt::kClassName)) SpriteExt::registerLuaClass(state);
        QV::LuaVar cls = QV::createCppClass(state, "ProbeActor", SpriteExt::kClassName);
        Actor::bindMembers(state, cls);
    }
    const QV::LuaVar& getLuaTable() const override { return table; }
    Target getTarget() const override { return Target::ofPoint({12.0f, 34.0f}); }
    QV::Point_t<float> getActorPosition() const override { return {worldX, worldY}; }
};

// A task that may or may not be queued, with a name to tell it by.
class NamedTask : public Task {
public:
    explicit NamedTask(std::string name, bool addable = true) : name(std::move(name)), addable(addable) {}
    bool canBeAdded() override { return addable; }
    std::string name;
    bool addable;
};

std::string names(const QV::QVVector<boost::shared_ptr<Task>>& list) {
    std::string text;
    for (const auto& task : list) {
        auto* named = dynamic_cast<NamedTask*>(task.get());
        text += (text.empty() ? "" : " ") + (named ? named->name : std::string("?"));
    }
    return text;
}

class ActorTest : public gridtest::GridLevelTest {
protected:
    void SetUp() override {
        GridLevelTest::SetUp();
        if (HasFatalFailure()) return;
        app->getObjectFactory()->registerFactory("ProbeActor", boost::make_shared<QV::NodeFactory<ProbeActor>>());
        tasks = level->createTaskSystem();
        ASSERT_NE(tasks, nullptr);
    }
    static boost::shared_ptr<NamedTask> task(const char* name, bool addable = true) {
        return boost::make_shared<NamedTask>(name, addable);
    }
    TaskSystem* tasks = nullptr;
};

TEST_F(ActorTest, AddTaskSetsTheActorAndQueuesWhatTheTaskAllows) {
    auto* actor = addSprite<ProbeActor>("{ class = 'ProbeActor', name = 'clerk' }");
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->getTaskSystem(), tasks);

    auto first = task("first");
    auto refused = task("refused", false);
    EXPECT_EQ(actor->addTask(first), first.get());
    EXPECT_EQ(actor->addTask(refused), refused.get());
    EXPECT_EQ(actor->addTask(nullptr), nullptr);
    EXPECT_EQ(names(tasks->pending), "first") << "a refusing task is not queued";
    EXPECT_EQ(first->getActor(), actor);
    EXPECT_EQ(refused->getActor(), actor) << "but it keeps its actor";

    // An actor made before the task system has no link: tasks get it but are not queued.
    level->removeGrid();
    QV::SmartPtr<TaskSystem> old(tasks);
    Level::unloadCurrent();
    QV::SmartPtr<ProbeActor> early(new ProbeActor);
    EXPECT_EQ(early->getTaskSystem(), nullptr);
    auto orphan = task("orphan");
    EXPECT_EQ(early->addTask(orphan), orphan.get());
    EXPECT_EQ(orphan->getActor(), early.get());
    EXPECT_EQ(names(old->pending), "first");
}

TEST_F(ActorTest, ATaskNoLongerReportsAnActorOrWorkObjectWhoseNodeWent) {
    auto* actor = addSprite<ProbeActor>("{ class = 'ProbeActor', name = 'clerk' }");
    auto* counter = addSprite<Object>("{ class = 'Object', name = 'counter' }");
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(counter, nullptr);
    auto work = boost::make_shared<WorkTask>(counter);
    actor->addTask(work);
    EXPECT_EQ(work->getActor(), actor);
    EXPECT_EQ(work->getWorkObject(), counter);

    purge(actor);
    purge(counter);
    EXPECT_EQ(work->getActor(), nullptr);
    EXPECT_EQ(work->getWorkObject(), nullptr);
    // A task set on something that is no node never reports it.
    struct Loose : Actor {
        const QV::LuaVar& getLuaTable() const override { return nothing; }
        Target getTarget() const override { return {}; }
        QV::Point_t<float> getActorPosition() const override { return {}; }
        QV::LuaVar nothing;
    } loose;
    work->setActor(&loose);
    EXPECT_EQ(work->getActor(), nullptr);
}

// Only its actor's updates can finish a running task: once that actor is destroyed its running
// tasks leave the list, or they would pile up for the rest of the level (a street of passers-by
// leaves one per passer-by). Nothing is cancelled and pending tasks stay for others.
TEST_F(ActorTest, ADestroyedActorsRunningTasksLeaveTheRunningList) {
    auto* actor = addSprite<ProbeActor>("{ class = 'ProbeActor', name = 'walker' }");
    ASSERT_NE(actor, nullptr);
    auto other = task("other");
    tasks->running.push_back(other);
    auto walking = task("walking");
    auto next = task("next");
    ASSERT_TRUE(tasks->assignAndStart(walking, actor));
    actor->addTask(next);
    EXPECT_EQ(names(tasks->running), "other walking");
    EXPECT_EQ(names(tasks->pending), "next");

    purge(actor);
    EXPECT_EQ(names(tasks->running), "other");
    EXPECT_EQ(names(tasks->pending), "next");
    EXPECT_FALSE(walking->isRemoved()) << "not cancelled: no hook ran";
}

TEST_F(ActorTest, SearchesSeeRunningThenPendingTasks) {
    tasks->running.push_back(task("r1"));
    tasks->running.push_back(boost::make_shared<WorkTask>());
    tasks->pending.push_back(task("p1"));
    tasks->pending.push_back(boost::make_shared<WorkTask>());
    tasks->pending.push_back(task("p2"));
    std::string seen;
    auto all = [&seen](Task& t) {
        auto* named = dynamic_cast<NamedTask*>(&t);
        seen += named ? named->name + " " : "work ";
        return true;
    };
    EXPECT_EQ(tasks->countTasksMatching(all), 5);
    EXPECT_EQ(seen, "r1 work p1 work p2 ");
    auto isWork = [](Task& t) { return dynamic_cast<WorkTask*>(&t) != nullptr; };
    EXPECT_EQ(tasks->countTasksMatching(isWork), 2);
    EXPECT_EQ(tasks->findPendingTask(isWork), tasks->pending[1]);
    EXPECT_EQ(tasks->findPendingTask([](Task& t) { return dynamic_cast<NamedTask*>(&t) != nullptr; }),
              tasks->pending[0]) << "pending only, first match";
    EXPECT_EQ(tasks->findPendingTask([](Task&) { return false; }), nullptr);
    EXPECT_EQ(tasks->countTasksMatching({}), 0);
    EXPECT_EQ(tasks->findPendingTask({}), nullptr);
    EXPECT_FALSE(tasks->isActorInAnimation(nullptr));
}

TEST_F(ActorTest, APredicateThatChangesTheListsEndsTheWalkSafely) {
    for (const char* name : {"a", "b", "c", "d"}) tasks->pending.push_back(task(name));
    tasks->running.push_back(task("r"));
    // Each question drops every task: the task asked about stays alive until it answers.
    int asked = 0;
    auto dropAll = [&](Task& t) {
        ++asked;
        tasks->pending.clear();
        tasks->running.clear();
        return dynamic_cast<NamedTask&>(t).name == "r";
    };
    EXPECT_EQ(tasks->countTasksMatching(dropAll), 1);
    EXPECT_EQ(asked, 1);

    for (const char* name : {"a", "b"}) tasks->pending.push_back(task(name));
    // A question that queues more tasks sees them too; the walk still ends.
    int added = 0;
    auto grow = [&](Task&) {
        if (added++ < 3) tasks->pending.push_back(task("more"));
        return false;
    };
    EXPECT_EQ(tasks->findPendingTask(grow), nullptr);
    EXPECT_EQ(names(tasks->pending), "a b more more more");
}

TEST_F(ActorTest, AcceptingTasksTakesLuaTruthAndTheLockPausesTheActor) {
    auto* actor = addSprite<ProbeActor>("{ class = 'ProbeActor', name = 'clerk' }");
    ASSERT_NE(actor, nullptr);
    lua("return _G")["clerk"] = actor->getLuaTable();
    struct Case {
        const char* value;
        bool accepting;
    };
    const Case cases[] = {{"false", false}, {"true", true}, {"nil", false}, {"0", true}, {"'no'", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        actor->setAcceptingTasks(!c.accepting);
        lua(std::string("clerk.acceptingTasks = ") + c.value);
        EXPECT_EQ(actor->isAcceptingTasks(), c.accepting);
    }
    // Set on a table that is no actor, it does nothing.
    EXPECT_TRUE(lua("local f = getClass('ProbeActor').__setters.acceptingTasks\n"
                    "return select('#', f({}, false)) == 0")
                    .toBool());
    EXPECT_TRUE(actor->isAcceptingTasks());

    EXPECT_EQ(actor->getLockCount(), 0);
    actor->getLock()->lock(QV::Lockable::kRead);
    actor->getLock()->lock(QV::Lockable::kRead);
    EXPECT_EQ(actor->getLockCount(), 2);
    EXPECT_EQ(actor->updateTasks(16), 16);
    actor->getLock()->unlock();
    actor->getLock()->unlock();
    EXPECT_EQ(actor->getLockCount(), 0);
}

TEST_F(ActorTest, TaskReadOutsForLua) {
    Task::registerLuaClass(app->getLuaState());
    WorkTask::registerLuaClass(app->getLuaState());
    auto* counter = addSprite<Object>("{ class = 'Object', name = 'counter' }");
    ASSERT_NE(counter, nullptr);
    auto work = boost::make_shared<WorkTask>(counter);
    auto plain = boost::make_shared<Task>();
    lua("return _G")["work"] = work->getLuaTable();
    lua("return _G")["plain"] = plain->getLuaTable();
    EXPECT_TRUE(lua("return work.workObject == level.gameLayer:getChild('counter')").toBool());
    // The work's target is the work object's own: a point at its work position.
    EXPECT_TRUE(lua("return plain.workTarget == nil and type(work.workTarget) == 'table'").toBool());
    purge(counter);
    EXPECT_TRUE(lua("return work.workObject == nil").toBool());
}

// Scripted animations lock actors through handles; each handle owns at most one count, so every
// count is back at its start once the handles are gone, whatever was copied or assigned.
TEST_F(ActorTest, LockHandlesOwnOneCountEachAndAPausedActorKeepsItsTask) {
    auto* actor = addSprite<ProbeActor>("{ class = 'ProbeActor', name = 'clerk' }");
    ASSERT_NE(actor, nullptr);
    auto wait = task("wait");
    wait->timer.setDuration(100);
    actor->addTask(wait);
    actor->updateTasks(16);
    ASSERT_EQ(actor->taskCount(), 1);
    {
        ActorLockHandle first = actor->lockTasks();
        ActorLockHandle second = actor->lockTasks();
        EXPECT_TRUE(first.isLocked());
        EXPECT_EQ(actor->getLockCount(), 2);
        second.release();
        second.release();
        EXPECT_EQ(actor->getLockCount(), 1) << "a handle gives back only its own count";
        for (int i = 0; i < 20; ++i) actor->updateTasks(16);
        EXPECT_EQ(wait->timer.getTime(), 0) << "paused: the task neither advances nor times out";
        {
            ActorLockHandle copy = first;
            EXPECT_TRUE(copy.isLocked());
            EXPECT_EQ(actor->getLockCount(), 2);
            ActorLockHandle other;
            EXPECT_FALSE(other.isLocked());
            other = copy;
            EXPECT_EQ(actor->getLockCount(), 3);
            other = first;  // gives back its count first, then takes another
            EXPECT_EQ(actor->getLockCount(), 3);
            other = ActorLockHandle();
            EXPECT_EQ(actor->getLockCount(), 2);
            ActorLockHandle unlocked;
            ActorLockHandle copyOfUnlocked = unlocked;
            EXPECT_FALSE(copyOfUnlocked.isLocked());
        }
        EXPECT_EQ(actor->getLockCount(), 1);
    }
    EXPECT_EQ(actor->getLockCount(), 0);
    actor->updateTasks(16);
    EXPECT_EQ(wait->timer.getTime(), 16) << "runs again once the last lock is gone";

    // The counter's own rules: mode 0 never locks; a write request over a read lock is refused.
    QV::Lockable& counter = *actor->getLock();
    EXPECT_FALSE(counter.lock(0));
    EXPECT_EQ(counter.getLockCount(), 0);
    ASSERT_TRUE(counter.lock(QV::Lockable::kRead));
    EXPECT_FALSE(counter.lock(QV::Lockable::kWrite));
    EXPECT_FALSE(ActorLockHandle(actor->getLock(), QV::Lockable::kWrite).isLocked());
    EXPECT_EQ(counter.getLockCount(), 1);
    counter.unlock();
    EXPECT_TRUE(counter.unlock()) << "releasing an unlocked counter does nothing";
    EXPECT_EQ(counter.getLockCount(), 0);
    EXPECT_TRUE(ActorLockHandle(nullptr, 1).isLocked()) << "no counter: nothing to wait for";
}

// The timer test adds with saturation: a step past the int range ends a long wait instead of
// wrapping its time into the past.
TEST_F(ActorTest, ATasksTimerSaturatesAtTheIntRange) {
    struct Case {
        const char* name;
        int32_t duration;
        int32_t time;
        int32_t step;
        bool done;
        int32_t timeAfter;
    };
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const Case cases[] = {
        {"one below the limit plus a large step", kMax, kMax - 1, 16777215, true, kMax},
        {"the limit is reached, never passed", kMax, kMax - 1, kMax, true, kMax},
        {"a negative step saturates below", 10, kMin + 1, -16777215, false, kMin},
        {"an endless wait does not count", -1, kMax - 1, 16777215, false, kMax - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task wait(c.duration);
        wait.timer.time = c.time;
        EXPECT_EQ(wait.tick(c.step), c.done);
        EXPECT_EQ(wait.timer.getTime(), c.timeAfter);
    }
}

TEST_F(ActorTest, IdleMeansNoTaskAndNothingPendingForIt) {
    auto* actor = addSprite<ProbeActor>("{ class = 'ProbeActor', name = 'clerk' }");
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(actor->isIdle());
    auto first = task("first");
    actor->addTask(first);
    EXPECT_FALSE(actor->isIdle()) << "a pending task of its own";
    actor->updateTasks(16);
    EXPECT_FALSE(actor->isIdle()) << "its current task";
    actor->updateTasks(16);
    EXPECT_TRUE(actor->isIdle());
    // A pending task for no one counts only once its script would take it.
    tasks->pending.push_back(task("anyone"));
    EXPECT_TRUE(actor->isIdle());
    lua("return _G")["clerk"] = actor->getLuaTable();
    lua("function clerk:acceptsTask(task) return true end");
    EXPECT_FALSE(actor->isIdle());
    actor->cancelCurrentTask();  // nothing current: nothing happens
    EXPECT_EQ(names(tasks->pending), "anyone");
}

TEST_F(ActorTest, TheLuaActorOfATaskIsAnObjectOrANameToLookUp) {
    Timer::registerLuaClass(app->getLuaState());
    Task::registerLuaClass(app->getLuaState());
    auto* clerk = addSprite<Object>("{ class = 'Object', name = 'clerk' }");
    auto* porter = addSprite<Object>("{ class = 'Object', name = 'porter' }");
    ASSERT_NE(clerk, nullptr);
    ASSERT_NE(porter, nullptr);
    auto plain = boost::make_shared<Task>(clerk);
    QV::LuaVar globals = lua("return _G");
    globals["t"] = plain->getLuaTable();
    globals["clerk"] = clerk->getLuaTable();
    globals["porter"] = porter->getLuaTable();
    struct Step {
        const char* code;
        const char* actor;  // the name of the actor read back, or "nil"
    };
    const Step steps[] = {
        {"t.actor = 'porter'", "clerk"},  // a name while an actor is set: only stored
        {"t.actor = ''", "clerk"},        // an empty name does nothing
        {"t.actor = nil", "porter"},      // cleared: the stored name counts now
        {"t.actor = clerk", "clerk"},
        {"t.actor = {}", "porter"},      // no actor: cleared, the name counts again
        {"t.actor = 'nobody' t.actor = false", "nil"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.code);
        lua(step.code);
        EXPECT_EQ(lua("return t.actor and t.actor.name or 'nil'").toString(), step.actor);
    }
    // The name found later, once such a node exists.
    auto* late = addSprite<Object>("{ class = 'Object', name = 'nobody' }");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(plain->getActor(), late);
    purge(late);
    EXPECT_EQ(plain->getActor(), nullptr) << "the node died";

    // The timer is the task's own; "update" runs the task's step through the virtual table.
    struct Counting : Task {
        bool taskUpdate(int32_t dt) override {
            steps += dt;
            return true;
        }
        int32_t steps = 0;
    };
    auto counting = boost::make_shared<Counting>();
    globals["c"] = counting->getLuaTable();
    lua("t.duration = 100");
    EXPECT_TRUE(lua("return t.timer.duration == 100 and t:update(40) == false and t.timer.time == 40").toBool());
    EXPECT_TRUE(lua("return c:update(7)").toBool());
    EXPECT_EQ(counting->steps, 7);
}

}  // namespace
