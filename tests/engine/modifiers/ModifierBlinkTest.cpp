// Blinks: the alpha through the four phases, when a limited blink ends and what it hands on,
// endless blinks, a cycle without any time, and the extra sprites coming and going.
#include "engine/modifiers/ModifierBlink.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <vector>

#include "engine/scene/Sprite.h"
#include "tests/engine/modifiers/StepProbe.h"

namespace {

using QV::FractionFunctionPair;
using QV::ModifierBlink;
using QV::SmartPtr;
using QV::Sprite;
using steptest::runThenProbe;

class ModifierBlinkTest : public testing::Test {
protected:
    // From 1 to 0: fade in 100, hold 50, fade out 100, no hold at the start.
    boost::shared_ptr<ModifierBlink> blink(int32_t loops, bool endOnStart, int preset = 0) {
        auto m = boost::make_shared<ModifierBlink>(1.0f, 0.0f, 100, 100, 50, 0, loops, endOnStart,
                                                   FractionFunctionPair::preset(preset));
        m->setClient(sprite.get());
        return m;
    }
    float alpha() const { return sprite->color.a; }

    steptest::ScopedTree clock;
    SmartPtr<Sprite> sprite{new Sprite()};
};

TEST_F(ModifierBlinkTest, TheAlphaFollowsThePhases) {
    struct Sample {
        int32_t atMs;
        float linear;
        float smooth;  // preset 1
    };
    // Fade to 0 over 0-100, hold to 150, back to 1 over 150-250, then again.
    const Sample samples[] = {{25, 0.75f, 0.84375f}, {50, 0.5f, 0.5f}, {120, 0.0f, 0.0f},
                              {175, 0.25f, 0.15625f}, {200, 0.5f, 0.5f}, {300, 0.5f, 0.5f}};
    for (int preset : {0, 1}) {
        SCOPED_TRACE(preset);
        sprite = new Sprite();
        auto m = clock.run(blink(-1, true, preset));
        int32_t at = 0;
        for (const Sample& s : samples) {
            clock.frame(s.atMs - at);
            at = s.atMs;
            EXPECT_NEAR(alpha(), preset == 0 ? s.linear : s.smooth, 1e-5f) << "at " << s.atMs;
        }
        EXPECT_FALSE(m->isFinished());
    }
}

TEST_F(ModifierBlinkTest, ALimitedBlinkEndsOnItsAlphaAndHandsOnTheTimePastItsEnd) {
    struct Case {
        const char* name;
        int32_t loops;
        bool endOnStart;
        int nextInFrame;  // of 20 ms frames
        int32_t handedOn;
        float endAlpha;
    };
    const Case cases[] = {
        {"one blink back to the start: 250 ms", 1, true, 13, 10, 1.0f},
        {"one blink ending faded: 350 ms", 1, false, 18, 10, 0.0f},
        {"two blinks back to the start: 500 ms", 2, true, 25, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.count = 0;
        auto m = blink(c.loops, c.endOnStart);
        auto next = runThenProbe(clock, m);
        clock.frames(40, 20);
        EXPECT_TRUE(m->isFinished());
        EXPECT_EQ(next->firstFrame, c.nextInFrame);
        EXPECT_EQ(next->firstDt, c.handedOn);
        EXPECT_FLOAT_EQ(alpha(), c.endAlpha);
        clock.tree->removeDescendants();
        clock.frame(0);
    }
    // A limit reached in the middle of a long step hands on the rest of that step.
    clock.count = 0;
    auto next = runThenProbe(clock, blink(1, true));
    clock.frame(330);
    EXPECT_EQ(next->firstDt, 80);
}

TEST_F(ModifierBlinkTest, WithoutAnyPhaseTimeItHoldsOrEndsAtOnce) {
    // All four phases 0 used to turn the phases forever within one update.
    struct Case {
        const char* name;
        int32_t loops;
        bool finished;
    };
    for (const Case& c : {Case{"endless: holds the start alpha", -1, false}, Case{"limited: ends at once", 3, true}}) {
        SCOPED_TRACE(c.name);
        clock.count = 0;
        sprite->setAlpha(0.3f);
        auto m = boost::make_shared<ModifierBlink>(0.8f, 0.2f, 0, 0, 0, 0, c.loops, true, FractionFunctionPair());
        m->setClient(sprite.get());
        auto next = runThenProbe(clock, m);
        clock.frames(5, 16);
        EXPECT_EQ(m->isFinished(), c.finished);
        EXPECT_FLOAT_EQ(alpha(), 0.8f);
        EXPECT_EQ(next->firstFrame, c.finished ? 1 : -1);
        EXPECT_EQ(next->firstDt, c.finished ? 16 : -1);
        clock.tree->removeDescendants();
        clock.frame(0);
    }
    // Negative phase times count as 0; taken as they are, they turned the phases forever too.
    auto m = boost::make_shared<ModifierBlink>(0.8f, 0.2f, 100, -100, 0, 0, -1, true, FractionFunctionPair());
    m->setClient(sprite.get());
    EXPECT_EQ(m->update(150), -1);
    EXPECT_FLOAT_EQ(alpha(), 0.5f) << "a cycle of 100 ms: halfway into the second fade";
}

TEST_F(ModifierBlinkTest, ExtraSpritesGetTheSameAlphaUntilTheyGo) {
    SmartPtr<Sprite> extra(new Sprite());
    auto m = clock.run(blink(-1, true));
    m->addSprite(extra.get());
    m->addSprite(extra.get());
    EXPECT_EQ(m->getExtraSpriteCount(), 1) << "listed once";
    clock.frame(50);
    EXPECT_FLOAT_EQ(extra->color.a, 0.5f);
    EXPECT_FLOAT_EQ(alpha(), 0.5f);

    extra = nullptr;
    EXPECT_EQ(m->getExtraSpriteCount(), 0);
    EXPECT_FALSE(m->isRemoved()) << "the client still blinks";
    clock.frame(10);

    // A blink of extra sprites only is removed with the last of them; the sequence goes on.
    clock.count = 0;
    SmartPtr<Sprite> a(new Sprite());
    SmartPtr<Sprite> b(new Sprite());
    auto spritesOnly = boost::make_shared<ModifierBlink>(1.0f, 0.0f, 100, 100, 0, 0, -1, true, FractionFunctionPair());
    spritesOnly->addSprite(a.get());
    spritesOnly->addSprite(b.get());
    auto next = runThenProbe(clock, spritesOnly);
    clock.frame(50);
    EXPECT_FLOAT_EQ(b->color.a, 0.5f);
    a = nullptr;
    EXPECT_FALSE(spritesOnly->isRemoved());
    b = nullptr;
    EXPECT_TRUE(spritesOnly->isRemoved());
    clock.frame(16);
    EXPECT_EQ(next->firstDt, 16);

    // The client destroyed: the blink is removed with it.
    clock.count = 0;
    next = runThenProbe(clock, blink(-1, true));
    clock.frame(30);
    sprite = nullptr;
    clock.frame(16);
    EXPECT_EQ(next->firstFrame, 2);
    EXPECT_EQ(next->firstDt, 16);
}

}  // namespace
