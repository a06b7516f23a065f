// The task system's scripted animations: making one through the script's "createAnimation", the
// lookup by name, the skip that runs one to its end at once, the question whether the player may
// skip, and the animation's own frame: waiting for its actors, its timer and its two hooks.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <climits>
#include <string>
#include <vector>

#include "engine/app/EngineClasses.h"
#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/AnimTree.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "game/level/Level.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "tests/game/level/TasksAnimationTestSupport.h"

namespace {

using animtest::EndlessStep;
using TaskSystemAnimationTest = animtest::AnimationLevelTest;

TEST_F(TaskSystemAnimationTest, CreateAnimationTakesOnlyAScriptedAnimationFromTheScript) {
    boost::shared_ptr<TasksAnimation> made = animation("intro", nullptr, false);
    auto group = boost::make_shared<QV::ModifierGroup>("plain");
    QV::LuaVar globals = app->getLuaState()->getGlobals();
    globals["made"] = made->getLuaTable();
    globals["group"] = group->getLuaTable();
    {
        auto gone = boost::make_shared<TasksAnimation>();
        globals["gone"] = gone->getLuaTable();
    }

    struct Case {
        const char* name;
        const char* script;  // installs "createAnimation" (or not)
        bool expectMade;
    };
    const Case cases[] = {
        {"no function", "taskSystem.createAnimation = nil", false},
        {"nil", "function taskSystem:createAnimation() return nil end", false},
        {"a number", "function taskSystem:createAnimation() return 5 end", false},
        {"a group that is no scripted animation", "function taskSystem:createAnimation() return group end", false},
        {"a destroyed animation's table", "function taskSystem:createAnimation() return gone end", false},
        {"a failing function", "function taskSystem:createAnimation() error('boom') end", false},
        {"the animation", "function taskSystem:createAnimation() return made end", true},
        {"the animation and more values", "function taskSystem:createAnimation() return made, 7 end", true},
        {"the animation, from the class",
         "taskSystem.createAnimation = nil getClass('TaskSystem').createAnimation = function() return made end", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lua(c.script);
        EXPECT_EQ(tasks->createAnimation("intro", QV::LuaVar(), QV::LuaVar()), c.expectMade ? made.get() : nullptr);
        lua("getClass('TaskSystem').createAnimation = nil");
    }
    EXPECT_TRUE(tasks->animations.empty()) << "the script lists what it makes, not createAnimation";
}

TEST_F(TaskSystemAnimationTest, CreateAnimationPassesItsArgumentsAfterTheTaskSystem) {
    lua("function taskSystem:createAnimation(name, params, root) "
        "  got = { self == taskSystem, name, params, root, select('#', name, params, root) } end");
    QV::LuaVar params = lua("return { speed = 2 }");
    tasks->createAnimation("shelf", params, lua("return 'top'"));
    EXPECT_TRUE(lua("return got[1]").toBool());
    EXPECT_EQ(lua("return got[2]").toString(), "shelf");
    EXPECT_EQ(lua("return got[3].speed").toNumber(), 2.0);
    EXPECT_EQ(lua("return got[4]").toString(), "top");

    // Without parameters the script still gets three values, two of them nil.
    tasks->createAnimation("initScene", QV::LuaVar(), QV::LuaVar());
    EXPECT_EQ(lua("return got[2]").toString(), "initScene");
    EXPECT_TRUE(lua("return got[3] == nil and got[4] == nil and got[5] == 3").toBool());
}

TEST_F(TaskSystemAnimationTest, GetScriptedAnimationFindsTheFirstOfExactlyThatName) {
    boost::shared_ptr<TasksAnimation> intro = animation("intro");
    boost::shared_ptr<TasksAnimation> first = animation("initScene");
    animation("initScene");
    EXPECT_EQ(tasks->getScriptedAnimation("initScene"), first.get());
    EXPECT_EQ(tasks->getScriptedAnimation("intro"), intro.get());
    EXPECT_EQ(tasks->getScriptedAnimation("initscene"), nullptr);
    EXPECT_EQ(tasks->getScriptedAnimation("init"), nullptr);
    EXPECT_EQ(tasks->getScriptedAnimation(""), nullptr);
}

TEST_F(TaskSystemAnimationTest, SkipRunsTheAnimationToItsEndWithSkippingOnAndRestoresTheMode) {
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "skipping was on" : "skipping was off");
        lua("hooks = ''");
        boost::shared_ptr<TasksAnimation> story = animation("story");
        std::vector<bool> seen;
        auto wait = QV::ModifierDelay::create(60000);
        story->add(wait);
        wait->add(QV::ModifierFunction::create([&] { seen.push_back(tasks->skipping); }));
        tasks->skipping = before;

        EXPECT_TRUE(tasks->skipAnimation(story.get()));
        EXPECT_EQ(seen, std::vector<bool>{true}) << "the step after a minute's wait ran once, while skipping";
        EXPECT_TRUE(story->isFinished());
        EXPECT_EQ(tasks->skipping, before);
        EXPECT_EQ(hooks(), "started:story finished:story ");
    }
    EXPECT_FALSE(tasks->skipAnimation(nullptr));
}

// The animation a script has just built is skipped in the same frame: what was attached to it
// in this frame is not held back for the next one, also in a tree that has not run a frame yet
// (the first level of the program is built before that).
TEST_F(TaskSystemAnimationTest, SkipRunsWhatWasAttachedInThisFrame) {
    auto freshTree = boost::make_shared<QV::AnimTree>();
    for (const bool ownTree : {false, true}) {
        SCOPED_TRACE(ownTree ? "a tree before its first frame" : "the application's tree");
        boost::shared_ptr<TasksAnimation> scene = animation("initScene");
        if (ownTree) scene->setTree(freshTree);
        bool ran = false;
        scene->add(QV::ModifierFunction::create([&] { ran = true; }));
        EXPECT_TRUE(tasks->skipAnimation(scene.get()));
        EXPECT_TRUE(ran);
    }
}

TEST_F(TaskSystemAnimationTest, SkipGivesUpAfterAThousandStepsAndLeavesTheAnimationUnfinished) {
    boost::shared_ptr<TasksAnimation> stuck = animation("stuck");
    auto endless = boost::make_shared<EndlessStep>();
    stuck->add(endless);
    tasks->skipping = false;

    EXPECT_FALSE(tasks->skipAnimation(stuck.get()));
    EXPECT_EQ(endless->steps, 1000);
    EXPECT_FALSE(stuck->getState() & QV::Modifier::kFinished);
    EXPECT_FALSE(stuck->isFinished());
    EXPECT_FALSE(tasks->skipping);
    EXPECT_EQ(hooks(), "started:stuck ");
}

// A script run by the skip may let go of the animation's last other owner.
TEST_F(TaskSystemAnimationTest, SkipHoldsAnAnimationWhoseOwnerLetsGoDuringTheSkip) {
    TasksAnimation* story = animation("story").get();
    auto wait = QV::ModifierDelay::create(5000);
    story->add(wait);
    wait->add(QV::ModifierFunction::create([&] { tasks->animations.clear(); }));
    ASSERT_EQ(tasks->animations.size(), 1);
    EXPECT_TRUE(tasks->skipAnimation(story));
    EXPECT_TRUE(tasks->animations.empty());
    EXPECT_EQ(hooks(), "started:story finished:story ");
}

TEST_F(TaskSystemAnimationTest, TheSkipControlIsOfferedForASkippableOrALongEnoughAnimation) {
    struct Animation {
        bool animSkippable;
        int32_t duration;  // of the timer
        int32_t time;      // run so far
    };
    struct Case {
        const char* name;
        std::vector<Animation> list;
        bool expected;
    };
    const Case cases[] = {
        {"none", {}, false},
        {"skippable at any time", {{true, 1000, 0}}, true},
        {"not yet", {{false, 1000, 999}}, false},
        {"its time is up", {{false, 1000, 1000}}, true},
        {"long after", {{false, 1000, 5000}}, true},
        {"a timer of 0", {{false, 0, 0}}, true},
        {"an infinite timer", {{false, -1, 5000}}, false},
        {"any one of several", {{false, 1000, 10}, {false, -1, 0}, {false, 1000, 1200}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tasks->animations.clear();
        for (const Animation& a : c.list) {
            boost::shared_ptr<TasksAnimation> made = animation("a");
            made->animSkippable = a.animSkippable;
            made->timer.duration = a.duration;
            made->timer.time = a.time;
        }
        EXPECT_EQ(tasks->hasSkippableAnimation(), c.expected);
    }
}

TEST_F(TaskSystemAnimationTest, AnAnimationWaitsForItsActorsThenCountsItsTimeFromTheStart) {
    QV::SmartPtr<Object> clerk = makeNode<Object>("{ class = 'Object', name = 'clerk' }", level->getGameLayer());
    QV::SmartPtr<Object> helper = makeNode<Object>("{ class = 'Object', name = 'helper' }", level->getGameLayer());
    ASSERT_NE(clerk, nullptr);
    ASSERT_NE(helper, nullptr);
    auto chore = boost::make_shared<Task>();
    helper->tasks.push_back(chore);

    boost::shared_ptr<TasksAnimation> scene = animation("scene");
    scene->actors.push_back(clerk.get());
    scene->actors.push_back(helper.get());
    scene->add(boost::make_shared<EndlessStep>());
    scene->timer.duration = 1000;

    scene->updateChildren(600, INT32_MIN);
    EXPECT_FALSE(scene->started);
    EXPECT_EQ(scene->timer.time, 0) << "the time counts from the start";
    EXPECT_FALSE(tasks->hasSkippableAnimation() && !scene->animSkippable);

    helper->tasks.clear();
    scene->updateChildren(600, INT32_MIN);
    scene->updateChildren(600, INT32_MIN);
    EXPECT_TRUE(scene->started);
    EXPECT_EQ(scene->timer.time, 1200);
    EXPECT_EQ(hooks(), "started:scene ");
    scene->animSkippable = false;
    EXPECT_TRUE(tasks->hasSkippableAnimation()) << "seen for more than its timer's duration";
}

TEST_F(TaskSystemAnimationTest, AnExclusiveAnimationWaitsWhileAnyTaskOfTheLevelRuns) {
    boost::shared_ptr<TasksAnimation> finale = animation("finale");
    finale->exclusive = true;
    tasks->running.push_back(boost::make_shared<Task>());
    finale->updateChildren(16, INT32_MIN);
    EXPECT_FALSE(finale->started);
    EXPECT_EQ(hooks(), "");

    tasks->running.clear();
    finale->updateChildren(16, INT32_MIN);
    EXPECT_TRUE(finale->started);
}

TEST_F(TaskSystemAnimationTest, AnEmptyAnimationStartsAndFinishesInOneStepAndReportsItsEndOnce) {
    struct Case {
        const char* name;
        bool finishReported;
        const char* hooks;
    };
    const Case cases[] = {
        {"the end not reported yet", false, "started:empty finished:empty "},
        {"the end reported by the task system", true, "started:empty "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lua("hooks = ''");
        boost::shared_ptr<TasksAnimation> empty = animation("empty");
        empty->finishReported = c.finishReported;
        empty->updateChildren(16, INT32_MIN);
        EXPECT_TRUE(empty->started);
        EXPECT_TRUE(empty->getState() & QV::Modifier::kFinished);
        empty->updateChildren(16, INT32_MIN);
        EXPECT_EQ(hooks(), c.hooks) << "a second step reports nothing again";
    }
}

TEST_F(TaskSystemAnimationTest, TheSwitchesAndActorsFromLua) {
    QV::SmartPtr<Object> clerk = makeNode<Object>("{ class = 'Object', name = 'clerk' }", level->getGameLayer());
    ASSERT_NE(clerk, nullptr);
    // A script builds it from a description inside a group that keeps it.
    auto holder = boost::make_shared<QV::ModifierGroup>("holder");
    app->getLuaState()->getGlobals()["holder"] = holder->getLuaTable();
    QV::LuaVar made = lua("made = holder:add{ class = 'TasksAnimation', name = 'shelf', exclusive = true, "
                          "animSkippable = false, allowAutoSkip = false } return made");
    TasksAnimation* shelf = nullptr;
    ASSERT_TRUE(made.toObject(shelf));
    ASSERT_NE(shelf, nullptr);
    EXPECT_TRUE(shelf->exclusive);
    EXPECT_FALSE(shelf->animSkippable);
    EXPECT_FALSE(shelf->allowAutoSkip);
    EXPECT_EQ(shelf->getName(), "shelf");

    EXPECT_EQ(lua("return #made:getActors()").toNumber(), 0.0);
    shelf->actors.push_back(clerk.get());
    EXPECT_TRUE(lua("return made:getActors()[1].name == 'clerk'").toBool());
}

}  // namespace
