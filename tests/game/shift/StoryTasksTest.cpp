// Day 1's morning from a copy of the demo's data, run with the shift's frame driver from a fixed
// seed: its intro scene (the hero walks in, the clerk waves with a looping chime, a Lua task waits
// for the player's click) played to its end by a click on its first showing, and on its second
// showing skipped with the skip button as soon as that is offered. Both ways leave the hero and
// the clerk at the same place in the same animation, hand back every lock and task the scene
// took, hold the clerk's queued work until the end and report the end once; a second round from
// the same seed repeats every frame of both. Day 1's open shop, once scored, tells its closing
// story when no one works any more and then sends everyone out once more.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/lua/LuaBinding.h"
#include "engine/ui/Button.h"
#include "game/level/Task.h"
#include "game/level/TaskSystem.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Character.h"
#include "platform/system/Log.h"
#include "tests/game/shift/DemoShiftDriver.h"

namespace {

// The frame of the click that ends the wait in the unskipped run: the hero has arrived by then.
constexpr int32_t kClickFrame = 100;
constexpr int32_t kFrameLimit = 400;
// The scene's time from its start before a later showing may be skipped, ms.
constexpr int32_t kSkipAfterMs = 1000;

// Where an actor stands and what it plays, exactly (floats as their hexadecimal text).
std::string placeAndPose(const Character& actor) {
    char place[64];
    std::snprintf(place, sizeof place, "%a,%a", static_cast<double>(actor.getX()), static_cast<double>(actor.getY()));
    const Animation& pose = actor.currentRecord;
    return std::string(place) + " " + pose.animation.str() + " " + std::to_string(pose.cycles) + " " +
           std::to_string(pose.frameTime) + " " + std::to_string(pose.whenFinished) + " facing " +
           std::to_string(actor.getDirection());
}

// What one run left.
struct SceneRun {
    std::vector<std::string> frames;  // per frame: both actors, their locks and tasks, the skip button
    std::string end;                  // both actors when the scene told its end
    std::string atEnd;                // locks, tasks and the clerk's held work at that moment
    std::string log;                  // the scene's starts and ends, as the task system noted them
    int32_t startFrame = 0;           // the scene started
    int32_t offeredFrame = 0;         // the skip button first enabled
    int32_t endFrame = 0;             // the scene told its end
    bool movedOn = false;             // the level took the player on
};

class StoryTasks : public shifttest::DemoShiftDriver {
protected:
    void SetUp() override {
        shifttest::DemoShiftDriver::SetUp();
        if (HasFatalFailure()) return;
        QV::LuaState* state = app->getLuaState();
        current = this;
        state->getGlobals()["testSceneEnded"] = QV::boundFunction(state, &sceneEnded);
    }
    void TearDown() override {
        current = nullptr;
        shifttest::DemoShiftDriver::TearDown();
    }

    // The level script loaded for the current profile, frames counted from 0 on a reseeded
    // generator, its hero and clerk found and the end of its scenes watched.
    void loadDay(const char* script) {
        if (level) dropShift(level);
        lua("sceneCommands = nil storyLog = nil");
        trace.clear();
        frameNumber = 0;
        reseed();
        ASSERT_TRUE(Level::loadScript(script));
        level = make<KavLevel>("levelDesc");
        ASSERT_NE(level, nullptr);
        hero = dynamic_cast<Character*>(level->getSpriteExt("hero"));
        clerk = dynamic_cast<Character*>(level->getSpriteExt("clerk"));
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(clerk, nullptr);
        watchSceneEnd();
    }
    // The morning, its skip button with the size of its picture (the demo's art is not built here).
    void loadMorning() {
        loadDay("script/levels/shift1_story.lua");
        if (HasFatalFailure()) return;
        ASSERT_NE(skipButton(), nullptr);
        skipButton()->setSize(240.0f, 80.0f);
    }
    // The level's own end hook, run after the test has looked at everything.
    void watchSceneEnd() {
        lua("local own = level.onStoryAnimationFinished "
            "level.onStoryAnimationFinished = function(self, name) testSceneEnded() return own(self, name) end");
    }

    QV::Button* skipButton() const { return dynamic_cast<QV::Button*>(level->skipStoryButton.get()); }

    // Locks and tasks of both actors, and the clerk's queued work (pending, in her list).
    std::string holdings() const {
        int32_t pendingTidy = 0;
        for (const auto& task : level->getTaskSystem()->getPending()) {
            pendingTidy += task && task->getName() == "tidy";
        }
        return "hero " + std::to_string(hero->getLockCount()) + "/" + std::to_string(hero->taskCount()) + " clerk " +
               std::to_string(clerk->getLockCount()) + "/" + std::to_string(clerk->taskCount()) + " tidy pending " +
               std::to_string(pendingTidy);
    }

    // The intro on the current profile: unskipped, the player clicks on the empty page; skipped,
    // on the skip button as soon as it is offered. Until the level takes the player on.
    SceneRun play(bool skip) {
        SceneRun run;
        running = &run;
        startHoldings = holdings();
        const QV::Point_t<float> page{600.0f, 240.0f};
        // The pointer moves, presses and releases on three frames, the release on kClickFrame.
        input = skip ? nullptr : clickInput(page, kClickFrame - 2);
        while (frameNumber < kFrameLimit && !run.movedOn) {
            if (skip && run.offeredFrame != 0 && frameNumber == run.offeredFrame) {
                input = clickInput(skipButton()->getScreenCenter(), frameNumber + 1);
            }
            step();
            const bool offered = skipButton()->isEnabled();
            if (offered && run.offeredFrame == 0) run.offeredFrame = frameNumber;
            if (run.startFrame == 0 && lua("return storyLog and storyLog[1]").toString() == "started intro") {
                run.startFrame = frameNumber;
            }
            run.frames.push_back(std::to_string(frameNumber) + " " + placeAndPose(*hero) + " | " +
                                 placeAndPose(*clerk) + " | " + holdings() + " | skip " + (offered ? "on" : "off") +
                                 " story " + std::to_string(level->storyDepth));
            run.movedOn = sceneCommands().find("nextLevel") != std::string::npos;
        }
        input = nullptr;
        run.log = lua("return table.concat(storyLog or {}, ', ')").toString().str();
        running = nullptr;
        return run;
    }

    // Called from the level's end hook: both actors as the scene leaves them.
    static void sceneEnded() {
        if (!current || !current->running) return;
        SceneRun& run = *current->running;
        run.endFrame = current->frameNumber;
        run.end = placeAndPose(*current->hero) + " | " + placeAndPose(*current->clerk);
        run.atEnd = current->holdings();
    }

    static inline StoryTasks* current = nullptr;
    SceneRun* running = nullptr;
    std::string startHoldings;
    Character* hero = nullptr;
    Character* clerk = nullptr;
};

TEST_F(StoryTasks, IntroAndSkip) {
    std::vector<SceneRun> rounds[2];
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first round" : "second round");
        platform::sys::ScopedLogCapture log;
        addCountingProfile();

        // First showing: played to its end by the click.
        loadMorning();
        if (HasFatalFailure()) return;
        const std::string atStart = holdings();
        EXPECT_EQ(atStart, "hero 0/0 clerk 0/0 tidy pending 1") << "her work is queued as the story starts";
        SceneRun played = play(false);
        EXPECT_TRUE(played.movedOn);
        // Made as the level stands, it starts in the first frame: its actors are free.
        EXPECT_EQ(played.startFrame, 1);
        EXPECT_EQ(played.offeredFrame, 0) << "a first showing offers no skip";
        EXPECT_EQ(played.endFrame, kClickFrame) << "the click's release ends the wait";
        // While it plays each holds one lock and the scene's one task of the moment; her own
        // work waits. At its end everything is handed back, and her work is still waiting.
        ASSERT_GT(played.frames.size(), 50u);
        EXPECT_NE(played.frames[49].find("| hero 1/1 clerk 1/1 tidy pending 1 |"), std::string::npos)
            << played.frames[49];
        EXPECT_EQ(played.atEnd, atStart);
        // The hero at the scene's spot (1400, 1400), standing and facing left.
        EXPECT_EQ(played.end.substr(0, played.end.find(" |")), "0x1.5ep+10,0x1.5ep+10 idle 0 100 2 facing 2");
        EXPECT_EQ(played.log, "started intro, finished intro");

        // Second showing for the same profile: skippable a second into it, and skipped then.
        loadMorning();
        if (HasFatalFailure()) return;
        SceneRun skipped = play(true);
        EXPECT_TRUE(skipped.movedOn);
        EXPECT_EQ(skipped.startFrame, 1);
        // Its time counts from its start frame on, that frame's included.
        EXPECT_EQ(skipped.offeredFrame, skipped.startFrame + kSkipAfterMs / kFrameMs - 1) << "after a second";
        // The button's press is two frames after the pointer's move; the release, one more.
        EXPECT_EQ(skipped.endFrame, skipped.offeredFrame + 3) << "the skip ran it to its end at once";
        EXPECT_LT(skipped.endFrame, played.endFrame);
        EXPECT_EQ(skipped.atEnd, played.atEnd);
        EXPECT_EQ(skipped.end, played.end) << "the same places and animations either way";
        EXPECT_EQ(skipped.log, "started intro, finished intro");
        EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();

        rounds[round] = {played, skipped};
        app->getPlayerManager()->deletePlayer("Ann");
    }
    for (size_t run = 0; run < 2; ++run) {
        EXPECT_EQ(rounds[1][run].frames, rounds[0][run].frames) << (run == 0 ? "played" : "skipped");
    }
}

TEST_F(StoryTasks, ClosingSendsEveryoneOutOnceMore) {
    platform::sys::ScopedLogCapture log;
    addCountingProfile();
    loadDay("script/levels/shift1_open.lua");
    if (HasFatalFailure()) return;
    auto* helper = dynamic_cast<Character*>(level->getSpriteExt("helper"));
    ASSERT_NE(helper, nullptr);
    SceneRun closing;
    running = &closing;
    for (int32_t i = 0; i < 10; ++i) step();
    ASSERT_EQ(level->shiftState, ShiftState::ShiftRunning);
    const std::string atStart = holdings();

    // The day won, as its button does it: the closing story takes over from the score.
    lua("level:finishShift(true, 250)");
    EXPECT_EQ(level->storyDepth, 1);
    ASSERT_NE(level->getTaskSystem()->getScriptedAnimation("closing"), nullptr);
    EXPECT_TRUE(level->getTaskSystem()->isActorInAnimation(helper)) << "it holds every actor";
    EXPECT_TRUE(runUntil([this] { return sceneCommands().find("nextLevel") != std::string::npos; }, 1000));
    running = nullptr;

    EXPECT_EQ(lua("return table.concat(storyLog or {}, ', ')").toString(), "started closing, finished closing");
    // The hero by the clerk, facing her, when the story ended; the locks handed back.
    EXPECT_EQ(closing.end.substr(0, closing.end.find(" |")), "0x1.04p+10,0x1.58p+10 idle 0 100 2 facing 2");
    EXPECT_EQ(closing.atEnd, atStart);
    // Then sent out once more: everyone walked to the shop's exit before the day ended.
    for (Character* character : {hero, clerk, helper}) {
        SCOPED_TRACE(character->getName().str());
        EXPECT_FLOAT_EQ(character->getX(), 2000.0f);
        EXPECT_FLOAT_EQ(character->getY(), 1400.0f);
        EXPECT_EQ(character->taskCount(), 0);
    }
    EXPECT_EQ(level->storyDepth, 0);
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

}  // namespace
