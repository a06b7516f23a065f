// The task system's side of the scripted animations: how listed animations hold actors back from
// picking, the first and later showings, level triggers, removal by name, the end-of-level
// report, and skipping: one animation at once, the skip control over the list, and the skipping
// mode that a task which must not be skipped switches off.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <climits>
#include <string>
#include <utility>

#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierOneShot.h"
#include "game/level/Level.h"
#include "game/level/Object.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/level/TasksAnimation.h"
#include "game/progress/KavPlayer.h"
#include "tests/game/level/TasksAnimationTestSupport.h"

namespace {

using animtest::EndlessStep;

// A wait with a name that writes its start, skip answers and finish into a shared log.
class LoggingTask : public Task {
public:
    LoggingTask(std::string name, int32_t duration, std::string& log)
        : Task(duration), name(std::move(name)), log(log) {}
    bool taskStart() override {
        log += "start:" + name + " ";
        return true;
    }
    void taskFinish() override { log += "finish:" + name + " "; }
    bool skip() override {
        log += "skip:" + name + " ";
        return true;
    }
    std::string name;
    std::string& log;
};

class TaskSystemAnimationSkipTest : public animtest::AnimationLevelTest {
protected:
    void SetUp() override {
        AnimationLevelTest::SetUp();
        if (HasFatalFailure()) return;
        clerk = makeNode<Object>("{ class = 'Object', name = 'clerk' }", level->getGameLayer());
        porter = makeNode<Object>("{ class = 'Object', name = 'porter' }", level->getGameLayer());
        ASSERT_NE(clerk, nullptr);
        ASSERT_NE(porter, nullptr);
        QV::LuaVar globals = app->getLuaState()->getGlobals();
        globals["clerk"] = clerk->getLuaTable();
        globals["porter"] = porter->getLuaTable();
    }
    void TearDown() override {
        clerk = nullptr;
        porter = nullptr;
        AnimationLevelTest::TearDown();
    }

    // The animation behind a Lua value.
    static TasksAnimation* animationOf(const QV::LuaVar& value) {
        TasksAnimation* found = nullptr;
        return value.toObject(found) ? found : nullptr;
    }
    std::string listed() {
        std::string names;
        for (const auto& a : tasks->animations) names += (names.empty() ? "" : " ") + a->getName().str();
        return names;
    }

    QV::SmartPtr<Object> clerk;
    QV::SmartPtr<Object> porter;
};

TEST_F(TaskSystemAnimationSkipTest, ListedAnimationsHoldTheirActorsOrEveryActorBackFromPicking) {
    for (const bool exclusive : {false, true}) {
        SCOPED_TRACE(exclusive ? "exclusive, listing no one" : "listing the clerk");
        auto running = boost::make_shared<Task>(100);
        ASSERT_TRUE(tasks->assignAndStart(running, porter.get()));
        lua(exclusive ? "scene = taskSystem:newAnimation({ name = 'scene', exclusive = true }, {})"
                      : "scene = taskSystem:newAnimation({ name = 'scene' }, { clerk })");
        TasksAnimation* scene = animationOf(lua("return scene"));
        ASSERT_NE(scene, nullptr);
        scene->add(boost::make_shared<EndlessStep>());
        clerk->addTask(boost::make_shared<Task>());
        porter->addTask(boost::make_shared<Task>());

        clerk->updateTasks(16);
        EXPECT_EQ(clerk->taskCount(), 0) << "held back";
        EXPECT_TRUE(tasks->hasAnyTaskFor(clerk.get()));
        EXPECT_EQ(tasks->hasAnyTaskFor(porter.get()), true);
        porter->updateTasks(100);
        EXPECT_EQ(porter->taskCount(), 0) << "its current task went on and ended";
        porter->updateTasks(16);
        EXPECT_EQ(porter->taskCount(), exclusive ? 0 : 1) << "only an exclusive one holds the porter back";

        tasks->animations.clear();
        tasks->cancelAllTasksFor(clerk.get());
        tasks->cancelAllTasksFor(porter.get());
        tasks->running.clear();
    }
}

TEST_F(TaskSystemAnimationSkipTest, AFirstShowingOffersNoSkipByTimeALaterOneAfterASecond) {
    struct Case {
        const char* name;
        bool withProfile;
        int32_t shiftOfSecond;
        bool secondRunsItsTimer;
    };
    const Case cases[] = {
        {"without a profile both run their timers", false, 1, true},
        {"the second showing at the same level", true, 1, true},
        {"the second name at another shift is a first showing there", true, 2, false},
    };
    KavPlayer* profile = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tasks->animations.clear();
        if (c.withProfile && !profile) profile = &addProfile(1);
        if (profile) {
            profile->seenAnimations.clear();
            profile->shift = 1;
        }
        TasksAnimation* first = animationOf(lua("return taskSystem:newAnimation({ name = 'intro' }, {})"));
        ASSERT_NE(first, nullptr);
        first->animSkippable = false;
        first->add(boost::make_shared<EndlessStep>());
        EXPECT_EQ(first->timer.isActive(), !c.withProfile);
        tasks->tick(5000);
        EXPECT_EQ(tasks->hasSkippableAnimation(), !c.withProfile);

        tasks->animations.clear();
        if (profile) profile->shift = c.shiftOfSecond;
        TasksAnimation* second = animationOf(lua("return taskSystem:newAnimation({ name = 'intro' }, {})"));
        ASSERT_NE(second, nullptr);
        second->animSkippable = false;
        second->add(boost::make_shared<EndlessStep>());
        tasks->tick(999);
        EXPECT_FALSE(tasks->hasSkippableAnimation());
        tasks->tick(1);
        EXPECT_EQ(tasks->hasSkippableAnimation(), c.secondRunsItsTimer);
        // A task that must not be skipped keeps the control away.
        auto stubborn = boost::make_shared<Task>(-1);
        stubborn->skippable = false;
        second->add(stubborn);
        EXPECT_FALSE(tasks->hasSkippableAnimation());
    }
}

TEST_F(TaskSystemAnimationSkipTest, NewAnimationListsEachObjectActorOnceAndPassesOverTheRest) {
    lua("made = taskSystem:newAnimation({ name = 'walkIn', allowAutoSkip = false }, "
        "  { clerk, 5, 'porter', {}, clerk, porter, taskSystem, false })");
    TasksAnimation* made = animationOf(lua("return made"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), "walkIn");
    EXPECT_FALSE(made->allowAutoSkip);
    ASSERT_EQ(made->actors.size(), 2);
    EXPECT_EQ(made->actors[0], clerk.get());
    EXPECT_EQ(made->actors[1], porter.get());
    EXPECT_TRUE(lua("return taskSystem:getScriptedAnimation('walkIn') == made").toBool());

    // No description and no actors table: an unnamed animation of no one, still listed.
    lua("other = taskSystem:newAnimation(nil, 7)");
    TasksAnimation* other = animationOf(lua("return other"));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->actors.empty());
    EXPECT_EQ(listed(), "walkIn ");
    EXPECT_TRUE(lua("return taskSystem:getScriptedAnimation(7) == nil and taskSystem:getScriptedAnimation() == nil")
                    .toBool());
}

TEST_F(TaskSystemAnimationSkipTest, AnAnimationTriggerAsksTheScriptForItsAnimation) {
    KavPlayer& profile = addProfile(1);
    profile.upgrade("lights").selection = "neon";
    lua("asked = {} function taskSystem:createAnimation(name, params, root) "
        "  asked[#asked + 1] = name .. '|' .. tostring(params and params.speed) .. '|' .. tostring(root) end");
    struct Case {
        const char* name;
        const char* type;
        const char* trigger;
        bool taken;
        const char* asked;  // the script's record of the call, empty for none
    };
    const Case cases[] = {
        {"a name", "animation", "{ name = 'shelf' }", true, "shelf|nil|nil"},
        {"with params and root", "animation", "{ name = 'shelf', params = { speed = 2 }, root = 'top' }", true,
         "shelf|2|top"},
        {"the profile's selection of the group", "animation", "{ name = 'shelf', upgradeGroup = 'lights' }", true,
         "shelf-neon|nil|nil"},
        {"a group without a selection", "animation", "{ name = 'shelf', upgradeGroup = 'doors' }", true,
         "shelf-|nil|nil"},
        {"a group that is no string", "animation", "{ name = 'shelf', upgradeGroup = 3 }", true, "shelf|nil|nil"},
        {"a number for the name", "animation", "{ name = 5, upgradeGroup = 'lights' }", false, ""},
        {"no name", "animation", "{}", false, ""},
        {"no table", "animation", "'shelf'", false, ""},
        {"another type", "sound", "{ name = 'shelf' }", false, ""},
        {"the type in capitals", "Animation", "{ name = 'shelf' }", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lua("asked = {}");
        EXPECT_EQ(tasks->handleTrigger(c.type, lua(std::string("return ") + c.trigger)), c.taken);
        EXPECT_EQ(lua("return table.concat(asked, ',')").toString(), c.asked);
    }
    EXPECT_EQ(profile.upgrades.count("doors"), 1u) << "the group is entered with an empty selection";
    EXPECT_EQ(profile.upgrade("doors").selection, "");
    EXPECT_EQ(profile.upgrades.count("3"), 0u);

    // From Lua; a type that is no string is declined.
    EXPECT_TRUE(lua("return taskSystem:handleTrigger('animation', { name = 'door' })").toBool());
    EXPECT_FALSE(lua("return taskSystem:handleTrigger(5, { name = 'door' })").toBool());

    // Without the script's function, or with one answering no animation, the trigger is still
    // taken and nothing is listed.
    for (const char* script : {"taskSystem.createAnimation = nil",
                               "function taskSystem:createAnimation() return {} end",
                               "function taskSystem:createAnimation() error('broken') end"}) {
        SCOPED_TRACE(script);
        lua(script);
        EXPECT_TRUE(tasks->handleTrigger("animation", lua("return { name = 'shelf' }")));
        EXPECT_TRUE(tasks->animations.empty());
    }
    // The script's usual way: it makes the animation, which lists it.
    lua("function taskSystem:createAnimation(name) return self:newAnimation({ name = name }, { clerk }) end");
    EXPECT_TRUE(tasks->handleTrigger("animation", lua("return { name = 'shelf', upgradeGroup = 'lights' }")));
    EXPECT_EQ(listed(), "shelf-neon");
    TasksAnimation* door = tasks->createAnimation("door", QV::LuaVar(), QV::LuaVar());
    ASSERT_EQ(tasks->animations.size(), 2);
    EXPECT_EQ(door, tasks->animations[1].get());
}

TEST_F(TaskSystemAnimationSkipTest, TheSkipControlSkipsFromTheFrontWhileTheFrontAllowsIt) {
    struct Case {
        const char* name;
        const char* autoSkip;  // per animation A, B, C: y allows, n does not
        const char* left;
    };
    const Case cases[] = {
        {"all allow", "yyy", ""},
        {"the second does not", "yny", "B C"},
        {"the first does not", "nyy", "A B C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tasks->animations.clear();
        for (int i = 0; i < 3; ++i) {
            const char name[2] = {char('A' + i), 0};
            animation(name, QV::ModifierDelay::create(60000))->allowAutoSkip = c.autoSkip[i] == 'y';
        }
        tasks->skipping = false;
        tasks->skipAnimations();
        EXPECT_EQ(listed(), c.left);
        EXPECT_FALSE(tasks->skipping);
        for (const auto& left : tasks->animations) EXPECT_FALSE(left->started) << "only the front is ever skipped";
    }
}

TEST_F(TaskSystemAnimationSkipTest, ATaskThatMustNotBeSkippedSwitchesSkippingOffForTheRestOfTheSkip) {
    struct Case {
        const char* name;
        bool firstSkippable;
        bool before;
        const char* log;
    };
    const Case cases[] = {
        {"all skippable", true, false, "start:first skip:first finish:first start:second skip:second finish:second "},
        {"the first must not be skipped", false, false, "start:first finish:first start:second finish:second "},
        {"the first must not be skipped, skipping was on", false, true,
         "start:first finish:first start:second finish:second "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        auto first = boost::make_shared<LoggingTask>("first", 500, log);
        first->skippable = c.firstSkippable;
        auto second = boost::make_shared<LoggingTask>("second", 700, log);
        first->add(second);
        boost::shared_ptr<TasksAnimation> story = animation("story", first);
        tasks->skipping = c.before;
        EXPECT_TRUE(tasks->skipAnimation(story.get()));
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(tasks->skipping, c.before) << "the remembered value comes back";
        tasks->animations.clear();
    }
}

TEST_F(TaskSystemAnimationSkipTest, AnAnimationThatDoesNotEndStopsTheSkipControlAndItsTimerSaturates) {
    auto endless = boost::make_shared<EndlessStep>();
    boost::shared_ptr<TasksAnimation> stuck = animation("stuck", endless);
    boost::shared_ptr<TasksAnimation> next = animation("next", QV::ModifierDelay::create(10));
    tasks->skipAnimations();
    EXPECT_EQ(endless->steps, 1000);
    EXPECT_EQ(listed(), "stuck next");
    EXPECT_FALSE(next->started);
    EXPECT_FALSE(tasks->skipping);
    EXPECT_EQ(stuck->timer.getTime(), INT32_MAX) << "a thousand huge steps stop at the largest time";
    EXPECT_TRUE(stuck->timer.isExpired());
}

TEST_F(TaskSystemAnimationSkipTest, ARemovedOrSkippedAnimationIsDroppedAtTheNextTickWithoutAnotherStep) {
    auto endless = boost::make_shared<EndlessStep>();
    boost::shared_ptr<TasksAnimation> scene = animation("scene", endless);
    scene->actors.push_back(clerk.get());
    tasks->tick(16);
    ASSERT_EQ(endless->steps, 1);
    ASSERT_EQ(clerk->getLockCount(), 1);

    tasks->removeAnimation("nothing");
    tasks->removeAnimation("scen");
    tasks->tick(16);
    EXPECT_EQ(endless->steps, 2) << "no animation has those names";

    lua("taskSystem:removeAnimation('scene')");
    EXPECT_EQ(listed(), "scene") << "listed until the next tick";
    tasks->tick(16);
    EXPECT_EQ(endless->steps, 2);
    EXPECT_EQ(listed(), "");
    EXPECT_TRUE(scene->getState() & QV::Modifier::kFinished);
    EXPECT_EQ(clerk->getLockCount(), 0);
    EXPECT_EQ(hooks(), "started:scene ") << "a removed animation reports no end";

    // Skipped from elsewhere: finished at once, listed until the next tick, then dropped.
    int ran = 0;
    auto wait = QV::ModifierDelay::create(5000);
    wait->add(QV::ModifierFunction::create([&] { ++ran; }));
    boost::shared_ptr<TasksAnimation> story = animation("story", wait);
    EXPECT_TRUE(tasks->skipAnimation(story.get()));
    EXPECT_EQ(listed(), "story");
    tasks->tick(16);
    EXPECT_EQ(listed(), "");
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(hooks(), "started:scene started:story finished:story ");
}

TEST_F(TaskSystemAnimationSkipTest, TheEndOfTheLevelReportsEveryAnimationOnce) {
    boost::shared_ptr<TasksAnimation> intro = animation("intro", QV::ModifierDelay::create(100));
    boost::shared_ptr<TasksAnimation> outro = animation("outro", QV::ModifierDelay::create(100));
    tasks->onAnimationFinished();
    EXPECT_EQ(hooks(), "finished:intro finished:outro ");
    EXPECT_EQ(listed(), "intro outro");
    EXPECT_TRUE(intro->finishReported);
    for (int frame = 0; frame < 3; ++frame) tasks->tick(100);
    EXPECT_EQ(hooks(), "finished:intro finished:outro started:intro started:outro ")
        << "their own ends are not reported again";

    // Without the script's hook the flags are still set.
    animation("late", QV::ModifierDelay::create(100));
    lua("taskSystem.onAnimationFinished = nil");
    tasks->onAnimationFinished();
    EXPECT_TRUE(tasks->animations[0]->finishReported);
}

}  // namespace
