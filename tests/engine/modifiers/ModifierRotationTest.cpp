// The rotation: turning without end, tweening to an angle, and the time it hands on.
#include "engine/modifiers/ModifierRotation.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <string>

#include "TweenTreeFixture.h"
#include "engine/scene/Sprite.h"

namespace {

using QV::FractionFunctionPair;
using QV::ModifierRotation;
using QV::SmartPtr;
using QV::Sprite;

// Every rotation in these tests except the last one uses this linear fraction pair.
const FractionFunctionPair kLinear = FractionFunctionPair::linear();

using tweentest::Next;

class ModifierRotationTest : public tweentest::TweenTreeFixture {
protected:
    // Builds an endless turn that takes duration ms per full turn and starts at startAngle, binds
    // it to the sprite, and runs it through the fixture's tree.
    boost::shared_ptr<ModifierRotation> turning(int32_t duration, bool clockwise, float startAngle) {
        auto m = boost::make_shared<ModifierRotation>(duration, clockwise, startAngle, kLinear);
        m->setClient(sprite.get());
        return run(m);
    }

    SmartPtr<Sprite> sprite{new Sprite(0.0f, 0.0f, 10.0f, 10.0f)};
};

TEST_F(ModifierRotationTest, TurnsOncePerDurationWithoutEnd) {
    struct Case {
        bool clockwise;
        float sign;
    };
    for (const Case& c : {Case{true, 1.0f}, Case{false, -1.0f}}) {
        SCOPED_TRACE(c.clockwise);
        // This is 1000 ms per turn. After 250 ms the sprite is a quarter turn from 0.5, ahead when
        // clockwise and behind when counterclockwise.
        auto m = turning(1000, c.clockwise, 0.5f);
        frames(1, 250);
        const float quarter = sprite->rotation;
        EXPECT_FLOAT_EQ(quarter, 0.5f + c.sign * ModifierRotation::kFullTurn * 0.25f);
        // Another full 1000 ms brings back the same angle, and so do 40 more turns.
        frames(1, 1000);
        EXPECT_EQ(sprite->rotation, quarter);
        frames(40, 1000);
        EXPECT_EQ(sprite->rotation, quarter);
        EXPECT_FALSE(m->isFinished());
        // Finishing an endless turn puts it back where it started.
        m->finish();
        EXPECT_TRUE(m->isFinished());
        EXPECT_FLOAT_EQ(sprite->rotation, 0.5f);
        // This clears the tree so that the next case starts without the previous turn.
        tree->removeDescendants();
    }
}

TEST_F(ModifierRotationTest, AnEndlessTurnWithoutTimeHoldsItsStartAngle) {
    // A duration of 0 or less must not divide into a NaN angle. The sprite holds the start angle
    // of 1.25, not its earlier 3.0.
    for (int32_t duration : {0, -20}) {
        SCOPED_TRACE(duration);
        sprite->setRotation(3.0f);
        auto m = turning(duration, true, 1.25f);
        frames(100, 16);
        EXPECT_FALSE(std::isnan(sprite->rotation));
        EXPECT_FLOAT_EQ(sprite->rotation, 1.25f);
        EXPECT_FALSE(m->isDone());
        // The sprite still holds its start angle after the removal has run through a frame.
        m->setRemoved(true);
        frames(1, 16);
        EXPECT_FLOAT_EQ(sprite->rotation, 1.25f);
    }
}

TEST_F(ModifierRotationTest, ARelativeTurnEndsOnItsChangeAndHandsOnTheRest) {
    sprite->setRotation(0.5f);
    // This is a change of 1.0 over 100 ms, starting from the sprite's 0.5. After 60 ms the linear
    // angle is 0.5 + 0.6 = 1.1. After 120 ms it ends at 1.5, and 120 - 100 = 20 ms goes to Next.
    auto m = run(ModifierRotation::create(sprite.get(), 1.0f, 100, true, kLinear));
    auto next = boost::make_shared<Next>();
    m->atEnd(next);
    frames(1, 60);
    EXPECT_FLOAT_EQ(sprite->rotation, 1.1f);
    frames(1, 60);
    EXPECT_TRUE(m->isFinished());
    EXPECT_FLOAT_EQ(sprite->rotation, 1.5f);
    EXPECT_EQ(next->seen, "20");
}

TEST_F(ModifierRotationTest, FixedAnglesAndNoTimeFinishAtOnce) {
    sprite->setRotation(2.0f);
    // This goes from 0.0 to 1.0 in 0 ms. The first update ends it at 1.0, whatever the earlier 2.0
    // was, and hands back the whole 16 ms.
    auto m = boost::make_shared<ModifierRotation>(0.0f, 1.0f, 0, FractionFunctionPair::preset(1));
    m->setClient(sprite.get());
    m->start();
    EXPECT_EQ(m->update(16), 16);
    EXPECT_TRUE(m->isFinished());
    EXPECT_FLOAT_EQ(sprite->rotation, 1.0f);

    // The curves shape the turn: half way through, the slow start has done a quarter of it.
    auto eased = boost::make_shared<ModifierRotation>(0.0f, 2.0f, 100, FractionFunctionPair::preset(2));
    eased->setClient(sprite.get());
    eased->start();
    eased->update(50);
    EXPECT_FLOAT_EQ(sprite->rotation, 0.5f);
}

}  // namespace
