// Frame modifiers: passes over a range, the time they hand on, backward and ping-pong runs,
// single frames, a frame time of 0 or less, a lost sprite, and the Lua class's description keys.
#include "engine/modifiers/ModifierFrame.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/render/Image.h"
#include "engine/scene/Sprite.h"
#include "support/LuaFixture.h"
#include "tests/engine/modifiers/StepProbe.h"

namespace {

using QV::ModifierFrame;
using QV::SmartPtr;
using QV::Sprite;
using steptest::runThenProbe;
using steptest::ScopedTree;

// Local aliases for the class's direction and type constants used in the case tables.
constexpr int32_t kFwd = ModifierFrame::kForward;
constexpr int32_t kBack = ModifierFrame::kBackward;
constexpr int32_t kLoop = ModifierFrame::kLoop;
constexpr int32_t kPing = ModifierFrame::kPingPong;

// A sprite whose image has n (empty) frames.
SmartPtr<Sprite> spriteWithFrames(int32_t n) {
    // The image's frames have no content. Only the frame count matters to the modifier, as it sets
    // the last frame the range can reach.
    SmartPtr<Sprite> sprite(new Sprite());
    auto image = boost::make_shared<QV::Image>();
    image->setFrameCount(n);
    sprite->setImage(image);
    return sprite;
}

class ModifierFrameTest : public testing::Test {
protected:
    // Runs frames of dt until the probe after m starts (at most maxFrames) and returns the frames
    // shown, each change once ("0 1 2").
    std::string shownUntilDone(const boost::shared_ptr<ModifierFrame>& m, int32_t dt, int maxFrames) {
        // Runs m with a probe as its continuation. The loop below ends in the frame where that
        // probe starts, or after maxFrames.
        probe = runThenProbe(clock, m);
        std::string shown;
        // Starts from a value no frame index can take, so the first frame shown is always
        // recorded.
        int32_t last = -1000;
        for (int i = 0; i < maxFrames && !probe->started(); ++i) {
            clock.frame(dt);
            if (sprite->getFrame() != last) {
                last = sprite->getFrame();
                shown += (shown.empty() ? "" : " ") + std::to_string(last);
            }
        }
        return shown;
    }

    ScopedTree clock;
    SmartPtr<Sprite> sprite = spriteWithFrames(5);
    boost::shared_ptr<steptest::StepProbe> probe;
};

TEST_F(ModifierFrameTest, PassesRunOverTheRangeAndEndOnTheEndFrame) {
    struct Case {
        const char* name;
        int32_t frameTime, startFrame, endFrame, loops, direction, type;
        std::string shown;
        int doneInFrame;  // of 20 ms frames: the frame in which the next step starts
        int32_t handedOn;
    };
    // Each shown frame lasts frameTime, counted in frames of 20 ms. Ten frames at 40 ms make 400
    // ms, so the next step starts in frame 20 with nothing left over. Three frames at 30 ms make
    // 90 ms, so it starts in frame 5, at 100 ms, with 10 ms handed on. An end of 9 is clamped to
    // frame 4, giving "3 4" in 4 frames.
    const Case cases[] = {
        {"all frames twice", 40, 0, -1, 2, kFwd, kLoop, "0 1 2 3 4 0 1 2 3 4", 20, 0},
        {"a middle range once", 40, 1, 3, 1, kFwd, kLoop, "1 2 3", 6, 0},
        {"backward swaps the ends", 40, 0, -1, 1, kBack, kLoop, "4 3 2 1 0", 10, 0},
        {"ping-pong shows the turning frame once", 40, 0, -1, 3, kFwd, kPing, "0 1 2 3 4 3 2 1 0 1 2 3 4", 26, 0},
        {"ping-pong backward", 40, 1, 3, 2, kBack, kPing, "3 2 1 2 3", 10, 0},
        {"an end past the image clamps to its last frame", 40, 3, 9, 1, kFwd, kLoop, "3 4", 4, 0},
        {"a frame time that does not divide the frames hands on the rest", 30, 0, 2, 1, kFwd, kLoop, "0 1 2", 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sprite = spriteWithFrames(5);
        auto m = ModifierFrame::createRange(sprite.get(), c.frameTime, c.startFrame, c.endFrame, c.loops,
                                            c.direction, c.type);
        // Resetting the frame count makes firstFrame count from this case's own start.
        clock.count = 0;
        EXPECT_EQ(shownUntilDone(m, 20, 100), c.shown);
        EXPECT_EQ(probe->firstFrame, c.doneInFrame);
        EXPECT_EQ(probe->firstDt, c.handedOn);
        EXPECT_TRUE(m->isFinished());
        // Emptying the tree and running a frame of 0 ms keeps this case's modifiers and probe out
        // of the next case.
        clock.tree->removeDescendants();
        clock.frame(0);
    }
}

TEST_F(ModifierFrameTest, ALongStepAdvancesSeveralFramesAndKeepsTheRest) {
    auto m = clock.run(ModifierFrame::create(sprite.get(), 40, -1, kFwd, kLoop));
    // With 40 ms per frame, 100 ms moves from frame 0 through two full steps to frame 2 and keeps
    // the 20 ms left over.
    clock.frame(100);
    EXPECT_EQ(sprite->getFrame(), 2) << "0, then two steps of 40";
    clock.frame(20);
    EXPECT_EQ(sprite->getFrame(), 3) << "the 20 ms kept make a step with 20 more";
    // The kept 0 ms plus 90 passes frame 4 at 40 and wraps to frame 0 at 80, keeping 10 ms.
    clock.frame(90);
    EXPECT_EQ(sprite->getFrame(), 0) << "past the end frame an endless run starts over";
    clock.frames(500, 16);
    EXPECT_FALSE(m->isFinished()) << "loops -1 never ends by itself";
}

TEST_F(ModifierFrameTest, NoStepsToCountShowsOneFrameAndHandsOnTheWholeFrame) {
    struct Case {
        const char* name;
        boost::shared_ptr<ModifierFrame> m;
        int32_t shown;
    };
    // A single frame, or a frame time of 0 or below, shows one frame, finishes in the first frame
    // and passes the whole 16 ms step to the probe. Over the range 1 to 3 it ends on the end
    // frame, 3.
    const Case cases[] = {
        {"a single frame", ModifierFrame::createSingleFrame(sprite.get(), 3), 3},
        {"frame time 0", ModifierFrame::createRange(sprite.get(), 0, 2, 2, -1, kFwd, kLoop), 2},
        // Without the guard the negative time never used up its steps and the frame froze.
        {"a negative frame time, as 0", ModifierFrame::createRange(sprite.get(), -40, 2, 2, -1, kFwd, kLoop), 2},
        {"a negative one over a range ends as frame time 0 does",
         ModifierFrame::createRange(sprite.get(), -1, 1, 3, 1, kFwd, kLoop), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.count = 0;
        auto next = runThenProbe(clock, c.m);
        clock.frames(3, 16);
        EXPECT_TRUE(c.m->isFinished());
        EXPECT_EQ(sprite->getFrame(), c.shown);
        EXPECT_EQ(next->firstFrame, 1);
        EXPECT_EQ(next->firstDt, 16);
    }
}

TEST_F(ModifierFrameTest, WithoutASpriteOrOnceItIsGoneTheSequenceGoesOn) {
    // No client at all: done in the first frame with the whole step.
    auto lonely = boost::make_shared<ModifierFrame>(40, 1, kFwd, kLoop);
    auto next = runThenProbe(clock, lonely);
    clock.frame(16);
    EXPECT_EQ(next->firstDt, 16);

    // A client that is no sprite is no target either.
    SmartPtr<QV::GameNode> plain(new QV::GameNode());
    auto onPlain = boost::make_shared<ModifierFrame>(40, 1, kFwd, kLoop);
    onPlain->setClient(plain.get());
    next = runThenProbe(clock, onPlain);
    clock.frame(16);
    EXPECT_EQ(next->firstDt, 16);

    // The sprite destroyed mid-run: the modifier loses it and its continuation starts next frame.
    auto running = ModifierFrame::create(sprite.get(), 40, -1, kFwd, kLoop);
    next = runThenProbe(clock, running);
    clock.frames(3, 16);
    // Dropping the sprite marks the modifier removed at once. Its continuation starts in the next
    // frame with the full 16 ms step.
    sprite = nullptr;
    EXPECT_TRUE(running->isRemoved());
    clock.frame(16);
    EXPECT_EQ(next->firstDt, 16);
    EXPECT_FALSE(running->getClient());
}

class ModifierFrameLuaTest : public testsupport::ApplicationLuaFixture {
protected:
    void SetUp() override {
        testsupport::loadCoreScript(state);
        ASSERT_TRUE(state.globalRef("getClass").isCallable()) << "core.lua did not load";
        ModifierFrame::registerLuaClass(&state);
    }
};

TEST_F(ModifierFrameLuaTest, ADescriptionSetsLoopsTimeAndDirection) {
    ASSERT_TRUE(QV::isLuaClassDefined(&state, "ModifierFrame"));
    auto m = boost::make_shared<ModifierFrame>();
    // The defaults are endless loops, 100 ms per frame, and an end frame of -1, which runs to the
    // last frame as in the "all frames" cases above.
    EXPECT_EQ(m->getLoops(), -1);
    EXPECT_EQ(m->getFrameTime(), 100);
    EXPECT_EQ(m->getEndFrame(), -1);
    expose("m", m->getLuaTable());
    EXPECT_EQ(runText("return tostring(getmetatable(m) == getClass('ModifierFrame'))"), "true");

    // The loop count is cut to a whole number (2.7 gives 2). 'backward' sets the backward
    // direction.
    m->setup(eval("{loopCount = 2.7, frameTime = 30, frameDirection = 'backward'}"));
    EXPECT_EQ(m->getLoops(), 2);
    EXPECT_EQ(m->getFrameTime(), 30);
    EXPECT_EQ(m->getDirection(), kBack);

    // A direction string other than the known values, or a loop count that is no number, leaves
    // the earlier setting in place.
    m->setup(eval("{frameDirection = 'sideways', loopCount = 'many'}"));
    EXPECT_EQ(m->getDirection(), kBack) << "another value leaves the direction";
    EXPECT_EQ(m->getLoops(), 2);
    m->setup(eval("{frameDirection = 'forward'}"));
    EXPECT_EQ(m->getDirection(), kFwd);
}

}  // namespace
