// A level sprite's animation frame by frame: cycles and the action when they end, reversed
// animations, long and huge steps, frame times that do not advance, the level's hold, stories,
// the cycle sound, fitting the frame time to a duration, and records that cannot start.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "tests/game/level/SpriteLooksSupport.h"

namespace {

using looks::AnsweringLevel;
using looks::LooksTest;

class AnimationPlayTest : public LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        shop = start({{"girl", "s"}, {"girl_walk", "s", 4}, {"girl_wave", "s", 3}, {"girl_run", "s", 10}}, {"step"});
        ASSERT_NE(shop, nullptr);
        girl = sprite("s", "girl");
    }
    void TearDown() override {
        girl.reset();
        LooksTest::TearDown();
    }

    // The frame shown after each of `ticks` ticks of dt ms, the first before any tick.
    std::string framesOver(int ticks, int32_t dt) {
        std::string shown = std::to_string(girl->getFrame());
        for (int i = 0; i < ticks; ++i) {
            girl->tick(dt);
            shown += " " + std::to_string(girl->getFrame());
        }
        return shown;
    }

    AnsweringLevel* shop = nullptr;
    QV::SmartPtr<SpriteExt> girl;
};

TEST_F(AnimationPlayTest, TwoCyclesOfFourFramesEndByTheirAction) {
    struct Case {
        const char* name;
        int32_t whenFinished;
        bool reversed;
        const char* frames;  // every 100 ms from the start
    };
    const Case cases[] = {
        {"stay", Animation::kStay, false, "0 1 2 3 0 1 2 3 3 3"},
        {"rewind", Animation::kRewind, false, "0 1 2 3 0 1 2 3 0 0"},
        {"stay, reversed", Animation::kStay, true, "3 2 1 0 3 2 1 0 0 0"},
        {"rewind, reversed", Animation::kRewind, true, "3 2 1 0 3 2 1 0 3 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        girl->playAnimation("walk", 2, c.whenFinished, 100, c.reversed);
        ASSERT_EQ(looks::shape(*girl), "4x10x10");
        EXPECT_TRUE(girl->currentRecord.cycles > 0);
        EXPECT_EQ(framesOver(9, 100), c.frames);
        EXPECT_EQ(girl->currentRecord.cycles, 0) << "stopped";
    }
}

TEST_F(AnimationPlayTest, TheDefaultActionPlaysTheDefaultRecord) {
    girl->defaultRecord.animation = "wave";
    girl->defaultRecord.cycles = -1;
    girl->playAnimation("walk", 1, Animation::kDefault, 100, false);
    girl->tick(400);
    EXPECT_EQ(girl->animationFull.str(), "girl_wave");
    EXPECT_EQ(girl->currentRecord.cycles, -1);
    // An endless animation of several frames does not end this way.
    girl->finishCycleAnimation();
    EXPECT_EQ(girl->currentRecord.cycles, -1);
    // One of one frame does.
    girl->playAnimation("", -1, Animation::kStay, 100, false);
    girl->finishCycleAnimation();
    EXPECT_EQ(girl->currentRecord.cycles, 0);
}

TEST_F(AnimationPlayTest, StepsCarryTheirRemainderAndLongStepsAdvanceSeveralFrames) {
    struct Case {
        const char* name;
        std::function<void(SpriteExt&)> arrange;
        int32_t dt;
        int ticks;
        const char* frames;
    };
    const Case cases[] = {
        {"250 ms steps at 100 ms", [](SpriteExt&) {}, 250, 4, "0 2 1 3 2"},
        {"30 ms steps carry the rest", [](SpriteExt&) {}, 30, 7, "0 0 0 0 1 1 1 2"},
        {"a frame time of 0 never advances", [](SpriteExt& s) { s.currentRecord.frameTime = 0; }, 500, 3,
         "0 0 0 0"},
        {"a stopped animation stands", [](SpriteExt& s) { s.currentRecord.cycles = 0; }, 500, 3, "0 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        girl->playAnimation("walk", -1, Animation::kStay, 100, false);
        c.arrange(*girl);
        EXPECT_EQ(framesOver(c.ticks, c.dt), c.frames);
    }
}

TEST_F(AnimationPlayTest, AHugeStepDoesNotHangAndLandsWhereEveryFrameWouldHave) {
    girl->playAnimation("walk", -1, Animation::kStay, 100, false);
    girl->tick(std::numeric_limits<int32_t>::max());
    // 21,474,836 frames of 100 ms: a whole number of 4-frame cycles, 47 ms over.
    EXPECT_EQ(girl->getFrame(), 0);
    EXPECT_EQ(girl->frameElapsed, 47);
    girl->tick(53);
    EXPECT_EQ(girl->getFrame(), 1);

    // Cycles left are used up, not skipped past.
    girl->playAnimation("walk", 1000000, Animation::kStay, 1, false);
    girl->tick(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(girl->currentRecord.cycles, 0);
    EXPECT_EQ(girl->getFrame(), 3);
    girl->playAnimation("walk", 3, Animation::kRewind, 1, false);
    girl->tick(std::numeric_limits<int32_t>::max());
    girl->tick(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(girl->currentRecord.cycles, 0);
    EXPECT_EQ(girl->getFrame(), 0);
}

TEST_F(AnimationPlayTest, TheLevelsHoldDelaysTheFirstStepAndEveryCycle) {
    shop->hold = 500;
    girl->playAnimation("walk", -1, Animation::kStay, 100, false);
    EXPECT_EQ(girl->cycleHold, 500);
    EXPECT_EQ(framesOver(12, 100), "0 0 0 0 0 0 1 2 3 0 0 0 0");
    EXPECT_GT(girl->cycleHold, 0) << "held again after the cycle";
    shop->hold = 0;
    girl->cycleHold = 0;
    girl->tick(100);
    EXPECT_EQ(girl->getFrame(), 1);
}

TEST_F(AnimationPlayTest, DuringAStoryOnlyAnimationsThatPlayInStoriesAdvance) {
    struct Case {
        const char* name;
        int32_t playDuringStory;  // of the record
        bool levelSays;           // the level's answer for an unset record
        int32_t stored;
        bool advances;
    };
    const Case cases[] = {
        {"unset, the level says yes", Animation::kStoryUnset, true, Animation::kStoryYes, true},
        {"unset, the level says no", Animation::kStoryUnset, false, Animation::kStoryNo, false},
        {"0 whatever the level says", Animation::kStoryNo, true, Animation::kStoryNo, false},
        {"1 whatever the level says", Animation::kStoryYes, false, Animation::kStoryYes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shop->playInStory = c.levelSays;
        Animation record("walk", -1, 100, Animation::kStay, false);
        record.playDuringStory = c.playDuringStory;
        girl->playAnimationRecord(record);
        EXPECT_EQ(girl->currentRecord.playDuringStory, c.stored);
        shop->startStory(false, false);
        girl->tick(100);
        EXPECT_EQ(girl->getFrame(), c.advances ? 1 : 0);
        shop->endStory(false);
        girl->tick(100);
        EXPECT_EQ(girl->getFrame(), c.advances ? 2 : 1) << "outside the story every animation advances";
    }
}

TEST_F(AnimationPlayTest, TheCycleSoundPlaysAtEachCycleStart) {
    shop->cycleSound = "step";
    girl->playAnimation("walk", 2, Animation::kStay, 100, false);
    framesOver(3, 100);
    EXPECT_EQ(looks::RecordingSound::requests()["step"], 1);
    framesOver(5, 100);
    EXPECT_EQ(looks::RecordingSound::requests()["step"], 2);
    framesOver(4, 100);
    EXPECT_EQ(looks::RecordingSound::requests()["step"], 2) << "none after the last cycle";
    EXPECT_NE(shop->asked.find("sound(walk)"), std::string::npos) << "asked by the requested name";

    // Reversed, the cycle starts on the last frame; a sound that does not exist plays nothing.
    shop->cycleSound = "nothing";
    girl->playAnimation("walk", 1, Animation::kStay, 100, true);
    framesOver(4, 100);
    EXPECT_EQ(looks::RecordingSound::requests().count("nothing"), 0u);
    shop->cycleSound = "step";
    girl->playAnimation("walk", 1, Animation::kStay, 100, true);
    girl->tick(100);
    EXPECT_EQ(looks::RecordingSound::requests()["step"], 3);
}

TEST_F(AnimationPlayTest, MatchFrameTimeFitsTheRestToADuration) {
    struct Case {
        const char* name;
        const char* animation;
        int32_t cycles;
        int32_t duration;
        int32_t frameTime;
    };
    const Case cases[] = {
        {"2 cycles of 4 frames", "walk", 2, 1000, 125},
        {"endless counts one cycle", "walk", -1, 1000, 250},
        {"integer division", "wave", 1, 1000, 333},
        {"one frame", "", 0, 90, 90},
        {"2 cycles of 10 frames", "run", 2, 1000, 50},
        {"1 cycle counts one", "run", 1, 1000, 100},
        {"0 cycles count one", "run", 0, 1000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        girl->playAnimation(c.animation, c.cycles, Animation::kStay, 100, false);
        girl->matchFrameTimeTo(c.duration);
        EXPECT_EQ(girl->currentRecord.frameTime, c.frameTime);
    }
    // From Lua a tuning value's name is first worked out for the sprite.
    setGlobal("girl", girl.get());
    lua("level.values = { stepTime = 2000 }; function level:getDifficultyValue(entry) return entry end");
    girl->playAnimation("walk", 2, Animation::kStay, 100, false);
    lua("girl:matchFrameTimeTo('stepTime')");
    EXPECT_EQ(girl->currentRecord.frameTime, 250);
    lua("girl:matchFrameTimeTo(400.9)");
    EXPECT_EQ(girl->currentRecord.frameTime, 50);
}

// A record without a frame time of its own keeps the one playing; the very first falls back on
// the default record's.
TEST_F(AnimationPlayTest, ARecordWithoutAFrameTimeTakesTheCurrentOne) {
    QV::SmartPtr<SpriteExt> fresh(new SpriteExt());
    fresh->defaultSection = "s";
    fresh->defaultRecord.frameTime = 70;
    shop->getGameLayer()->addChild(fresh.get());
    fresh->setBaseAnimation("girl");
    EXPECT_EQ(fresh->currentRecord.frameTime, 70);
    fresh->playAnimation("walk", 2, Animation::kStay, 80, false);
    fresh->playAnimation("wave", 1, Animation::kStay, Animation::kFrameTimeOwn, false);
    EXPECT_EQ(fresh->currentRecord.animation, "wave");
    EXPECT_EQ(fresh->currentRecord.frameTime, 80);
    EXPECT_EQ(fresh->getAnimationFrameTime("anything"), 80);
}

// An endless count reads as playing but not cycling, and as infinite only on several frames.
TEST_F(AnimationPlayTest, AnEndlessCountIsInfiniteOnlyWithSeveralFrames) {
    setGlobal("girl", girl.get());
    const char* read =
        "return tostring(girl.isPlayingAnimation) .. tostring(girl.isCyclingAnimation) .. "
        "tostring(girl.isInfiniteAnimation)";
    girl->playAnimation("walk", 2, Animation::kStay, 100, false);
    EXPECT_EQ(lua(read).toString(), "truetruefalse");
    lua("girl.currentCycles = -1");
    EXPECT_EQ(lua(read).toString(), "truefalsetrue");
    girl->playAnimation("", 2, Animation::kStay, 100, false);
    lua("girl.currentCycles = -1");
    EXPECT_EQ(lua(read).toString(), "truefalsefalse") << "one frame";
    lua("girl.currentCycles = 0");
    EXPECT_EQ(lua(read).toString(), "falsefalsefalse");
}

TEST_F(AnimationPlayTest, RecordsThatCannotStartChangeNothing) {
    girl->playAnimation("walk", -1, Animation::kStay, 100, false);
    girl->tick(100);
    const boost::shared_ptr<QV::Image> shown = girl->getImage();
    // No frame time and no default one: a record with cycles is dropped whole.
    girl->defaultRecord.frameTime = 0;
    girl->playAnimation("wave", 2, Animation::kStay, 0, false);
    EXPECT_EQ(girl->currentRecord.animation.str(), "walk");
    EXPECT_EQ(girl->getImage(), shown);
    EXPECT_EQ(girl->getFrame(), 1);
    // The record's own frame time -1 takes the one playing, not the default one.
    girl->defaultRecord.frameTime = 80;
    girl->playAnimation("wave", 2, Animation::kStay, -1, false);
    EXPECT_EQ(girl->currentRecord.frameTime, 100);
    // A section without the images: nothing shown changes.
    girl->defaultSection = "missing";
    girl->playAnimation("walk", -1, Animation::kStay, 100, false);
    EXPECT_EQ(girl->animationFull.str(), "girl_wave");
    EXPECT_EQ(looks::shape(*girl), "3x10x10");
}

TEST_F(AnimationPlayTest, ANewAnimationStartsAtTheRetainedFrameWhenAsked) {
    girl->playAnimation("walk", -1, Animation::kStay, 100, false);
    girl->tick(300);
    ASSERT_EQ(girl->getFrame(), 3);
    girl->retainFrame = true;
    girl->playAnimation("wave", -1, Animation::kStay, 100, false);
    EXPECT_EQ(girl->getFrame(), 2) << "frame 3 clamped to wave's last";
    girl->retainFrame = false;
    girl->playAnimation("walk", -1, Animation::kStay, 100, false);
    EXPECT_EQ(girl->getFrame(), 0);
}

}  // namespace
