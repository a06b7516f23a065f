// The clip rectangle tween: from nothing, from the clip the sprite has, and on a node that is no
// sprite.
#include "engine/modifiers/ModifierClipRect.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "TweenTreeFixture.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"

namespace {

using QV::FractionFunctionPair;
using QV::ModifierClipRect;
using QV::SmartPtr;
using QV::Sprite;
using Rect = QV::Rectangle_t<float>;

// The expected rectangles at the halfway points hold only for a linear curve, where 50 of 100 ms
// gives a share of exactly 0.5.
const FractionFunctionPair kLinear = FractionFunctionPair::linear();

class ModifierClipRectTest : public tweentest::TweenTreeFixture {
protected:
    Rect clip() const { return sprite->getClipBounds(); }

    // The fixture makes a new 100 by 100 sprite for each test, with no clip rectangle set.
    SmartPtr<Sprite> sprite{new Sprite(0.0f, 0.0f, 100.0f, 100.0f)};
};

TEST_F(ModifierClipRectTest, GrowsFromNothingOnASpriteWithoutClip) {
    // The sprite has no clip yet, so the tween starts from an all-zero rectangle: at 50 of 100 ms
    // each field is half its end value, so {10, 20, 100, 50} becomes {5, 10, 50, 25}.
    auto m = run(ModifierClipRect::create(sprite.get(), {10, 20, 100, 50}, 100, kLinear));
    EXPECT_EQ(m->getClient().get(), sprite.get());
    frames(1, 50);
    EXPECT_EQ(clip(), (Rect{5, 10, 50, 25}));
    frames(1, 50);
    EXPECT_TRUE(m->isFinished());
    EXPECT_EQ(clip(), (Rect{10, 20, 100, 50}));
    // The finished tween has built a clip shape of exactly one fan.
    ASSERT_EQ(sprite->clipShape->getFans().size(), 1);
}

TEST_F(ModifierClipRectTest, StartsFromTheClipTheSpriteHas) {
    sprite->setClipRect({0, 0, 40, 40});
    // The start is the clip set above, so halfway from width 40 to 80 gives 60, while x, y and
    // height stay at their shared values.
    run(ModifierClipRect::create(sprite.get(), {0, 0, 80, 40}, 100, kLinear));
    frames(1, 50);
    EXPECT_EQ(clip(), (Rect{0, 0, 60, 40}));
    EXPECT_FALSE(sprite->clipShape->getFans().empty());
}

TEST_F(ModifierClipRectTest, BetweenTwoRectanglesIgnoresTheClipItFinds) {
    sprite->setClipRect({1, 1, 1, 1});
    // The given start {0, 0, 10, 10} is used in place of the clip the sprite has. At 25 of 100 ms
    // the share is 0.25, so x is 0 + 0.25 * 10 = 2.5 and the width is 10 + 0.25 * 20 = 15.
    auto m = run(ModifierClipRect::createBetween(sprite.get(), {0, 0, 10, 10}, {10, 10, 30, 30}, 100, kLinear));
    frames(1, 25);
    EXPECT_EQ(clip(), (Rect{2.5f, 2.5f, 15, 15}));
    EXPECT_EQ(m->getStartRect(), (Rect{0, 0, 10, 10}));
}

TEST_F(ModifierClipRectTest, ANodeThatIsNoSpriteGetsNothingAndTheTweenStillEnds) {
    SmartPtr<QV::GameNode> plain(new QV::GameNode());
    // A plain node is no sprite, so the modifier keeps no client. Two frames of 30 ms add up to
    // 60, which passes the 50 ms length, so the tween still finishes.
    auto m = run(ModifierClipRect::createBetween(plain.get(), {0, 0, 1, 1}, {0, 0, 2, 2}, 50, kLinear));
    EXPECT_FALSE(m->getClient());
    frames(2, 30);
    EXPECT_TRUE(m->isFinished());
}

TEST_F(ModifierClipRectTest, ADestroyedSpriteRemovesTheTween) {
    SmartPtr<Sprite> doomed(new Sprite(0.0f, 0.0f, 4.0f, 4.0f));
    auto m = run(ModifierClipRect::create(doomed.get(), {0, 0, 4, 4}, 100, kLinear));
    frames(1, 30);
    // Dropping the last reference to the sprite marks the running tween removed and clears its
    // client. The frame after that must still run without touching the sprite.
    doomed.reset();
    EXPECT_TRUE(m->isRemoved());
    EXPECT_FALSE(m->getClient());
    frames(1, 30);
}

}  // namespace
