// The blinking colour: its four phases over time, where it ends for either end colour, several
// phases in one step, its targets, and a cycle without any time.
#include "engine/modifiers/ModifierBlinkColor.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "TweenTreeFixture.h"
#include "engine/core/Color.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"

namespace {

using QV::Color;
using QV::ModifierBlinkColor;
using QV::SmartPtr;
using QV::Sprite;

// Green tells the colours apart on the sprite: it is 1 while A shows and 0 while B shows.
const Color kA(1.0f, 1.0f, 1.0f, 1.0f);
const Color kB(0.0f, 1.0f, 0.0f, 0.0f);  // its alpha 0 must never reach a sprite

class ModifierBlinkColorTest : public tweentest::TweenTreeFixture {
protected:
    // Neither colour has an alpha of 0.5, so the tests can check that the blink leaves the
    // sprite's alpha alone.
    ModifierBlinkColorTest() { sprite->setAlpha(0.5f); }

    // Fade in 100, hold B 50, fade out 100, hold A 0.
    boost::shared_ptr<ModifierBlinkColor> blink(int32_t blinks, bool endOnA) {
        auto m = boost::make_shared<ModifierBlinkColor>(kA, kB, 100, 100, 50, 0, blinks, endOnA);
        m->setClient(sprite.get());
        return m;
    }

    SmartPtr<Sprite> sprite{new Sprite(0.0f, 0.0f, 10.0f, 10.0f)};
};

// A single blink finishes when the phase holding its end colour begins. For A that is after 100 +
// 50 + 100 = 250 ms; for B it is after one more fade in, at 350 ms.
TEST_F(ModifierBlinkColorTest, EndsOnTheChosenColourWhenItsLastPhaseBegins) {
    struct Case {
        bool endOnA;
        int32_t finishAt;  // ms
        float endGreen;
    };
    for (const Case& c : {Case{true, 250, 1.0f}, Case{false, 350, 0.0f}}) {
        SCOPED_TRACE(c.endOnA);
        auto m = blink(1, c.endOnA);
        m->start();
        // Halfway through the first fade, green is halfway from 1 to 0; a return of -1 means the
        // blink is still running.
        EXPECT_EQ(m->update(50), -1);
        EXPECT_FLOAT_EQ(sprite->color.g, 0.5f);
        EXPECT_EQ(m->update(75), -1);  // 125: holding B
        EXPECT_EQ(m->getPhase(), 2);
        EXPECT_EQ(m->getHalfBlinks(), 1);
        EXPECT_FLOAT_EQ(sprite->color.g, 0.0f);
        EXPECT_FLOAT_EQ(sprite->color.r, 1.0f);
        int32_t t = 125, left = -1;
        // Steps of 25 ms land exactly on both finish times, so the leftover returned is 0. The
        // 1000 ms bound stops a blink that never finishes.
        while (left < 0 && t < 1000) {
            left = m->update(25);
            t += 25;
        }
        EXPECT_EQ(t, c.finishAt);
        EXPECT_EQ(left, 0);
        EXPECT_TRUE(m->isFinished());
        EXPECT_FLOAT_EQ(sprite->color.g, c.endGreen);
        EXPECT_FLOAT_EQ(sprite->color.a, 0.5f);
    }
}

// With 100 ms in every phase a cycle is 400 ms. 1000 ms is two cycles plus 200 ms, so five fades
// have completed and the fade back to A is just starting. Zero blinks means no limit, reported as
// -1.
TEST_F(ModifierBlinkColorTest, OneStepPassesEveryPhaseItCovers) {
    auto endless = boost::make_shared<ModifierBlinkColor>(kA, kB, 100, 100, 100, 100, 0, true);
    endless->setClient(sprite.get());
    endless->start();
    EXPECT_EQ(endless->update(1000), -1);
    EXPECT_EQ(endless->getHalfBlinks(), 5);
    EXPECT_EQ(endless->getPhase(), 3);
    EXPECT_FLOAT_EQ(sprite->color.g, 0.0f);  // the fade back has just begun
    EXPECT_EQ(endless->getHalfBlinkLimit(), -1);

    // A step past the end hands on the time beyond the end.
    auto once = blink(1, true);
    once->start();
    // The blink finishes at 250 ms, so 50 ms of the 300 ms step are handed back.
    EXPECT_EQ(once->update(300), 50);
    EXPECT_FLOAT_EQ(sprite->color.g, 1.0f);
}

// Endless or limited, a cycle of zero length finishes on the first frame and shows its end colour.
TEST_F(ModifierBlinkColorTest, ACycleWithoutTimeFinishesAtOnceOnItsEndColour) {
    for (bool endOnA : {true, false}) {
        SCOPED_TRACE(endOnA);
        for (int32_t blinks : {0, 3}) {
            auto m = boost::make_shared<ModifierBlinkColor>(kA, kB, 0, 0, 0, 0, blinks, endOnA);
            m->setClient(sprite.get());
            run(m);
            frames(1, 16);
            EXPECT_TRUE(m->isFinished());
            EXPECT_FLOAT_EQ(sprite->color.g, endOnA ? 1.0f : 0.0f);
        }
    }
}

// setClient adds each sprite as a target once, counting the fixture's sprite set here again only
// once, and skips a plain GameNode. While it has targets, getClient stays empty. After 150 ms both
// sprites hold B.
TEST_F(ModifierBlinkColorTest, TargetsAreSpritesEachOnce) {
    SmartPtr<Sprite> other(new Sprite(0.0f, 0.0f, 2.0f, 2.0f));
    SmartPtr<QV::GameNode> plain(new QV::GameNode());
    auto m = blink(0, true);
    m->setClient(sprite.get());
    m->setClient(plain.get());
    m->setClient(other.get());
    EXPECT_EQ(m->getTargetCount(), 2);
    EXPECT_FALSE(m->getClient());
    run(m);
    frames(1, 150);
    EXPECT_FLOAT_EQ(other->color.g, 0.0f);
    EXPECT_FLOAT_EQ(sprite->color.g, 0.0f);
}

// A destroyed target leaves the list by itself; the blink is removed only when no target is left.
TEST_F(ModifierBlinkColorTest, ItRemovesItselfWhenItsLastTargetIsDestroyed) {
    SmartPtr<Sprite> first(new Sprite(0.0f, 0.0f, 2.0f, 2.0f));
    SmartPtr<Sprite> second(new Sprite(0.0f, 0.0f, 2.0f, 2.0f));
    auto m = boost::make_shared<ModifierBlinkColor>(kA, kB, 100, 100, 100, 100, 0, true);
    m->setClient(first.get());
    m->setClient(second.get());
    run(m);
    frames(1, 50);
    first.reset();
    EXPECT_FALSE(m->isRemoved());
    EXPECT_EQ(m->getTargetCount(), 1);
    frames(1, 50);
    second.reset();
    EXPECT_TRUE(m->isRemoved());
    EXPECT_EQ(m->getTargetCount(), 0);
}

// The group's client is taken up as a target on the first frame, and after 50 ms its green is
// already at 0.5.
TEST_F(ModifierBlinkColorTest, AnInheritedClientBecomesATarget) {
    auto m = boost::make_shared<ModifierBlinkColor>(kA, kB, 100, 100, 100, 100, 0, true);
    auto group = tree->atEndGroup("blink");
    group->setClient(sprite.get());
    group->add(m);
    frames(1, 50);
    EXPECT_EQ(m->getTargetCount(), 1);
    EXPECT_FLOAT_EQ(sprite->color.g, 0.5f);
}

}  // namespace
