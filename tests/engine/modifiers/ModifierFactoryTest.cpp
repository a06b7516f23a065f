// The factories that build a move or a scale between given values: the axes they write, the
// start they take, and what an axis with equal ends leaves alone.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "TweenTreeFixture.h"
#include "engine/modifiers/ModifierLocationLine.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/scene/Sprite.h"

namespace {

using QV::FractionFunctionPair;
using QV::ModifierLocationLine;
using QV::ModifierScale;
using QV::SmartPtr;
using QV::Sprite;

const FractionFunctionPair kLinear = FractionFunctionPair::linear();

class ModifierFactoryTest : public tweentest::TweenTreeFixture {
protected:
    SmartPtr<Sprite> sprite{new Sprite(20.0f, 30.0f, 10.0f, 10.0f)};
};

TEST_F(ModifierFactoryTest, MoveYBetweenIgnoresWhereTheNodeStandsAndLeavesXAlone) {
    auto rise = run(ModifierLocationLine::createMoveYBetween(sprite.get(), 100.0f, 20.0f, 1000, kLinear));
    EXPECT_EQ(rise->getClient().get(), sprite.get());
    frames(1, 250);
    EXPECT_FLOAT_EQ(sprite->getY(), 80.0f) << "from 100, not from the node's 30";
    EXPECT_FLOAT_EQ(sprite->getX(), 20.0f);
    sprite->setX(-7.0f);
    frames(1, 750);
    EXPECT_TRUE(rise->isFinished());
    EXPECT_FLOAT_EQ(sprite->getY(), 20.0f);
    EXPECT_FLOAT_EQ(sprite->getX(), -7.0f) << "x is never written";
}

TEST_F(ModifierFactoryTest, MoveToStartsWhereTheNodeStandsWhenTheMoveStarts) {
    struct Case {
        const char* name;
        bool relative;
        float halfX, halfY, endX, endY;
    };
    const Case cases[] = {
        {"absolute: to (100, 50)", false, 60, 40, 100, 50},
        {"relative: by (100, 50)", true, 70, 55, 120, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sprite->setPosition(0, 0);
        auto move = ModifierLocationLine::createMoveTo(sprite.get(), 100.0f, 50.0f, 1000, c.relative, kLinear);
        // Where it stands when the move starts counts, not where it stood when it was made.
        sprite->setPosition(20, 30);
        run(move);
        frames(1, 500);
        EXPECT_FLOAT_EQ(sprite->getX(), c.halfX);
        EXPECT_FLOAT_EQ(sprite->getY(), c.halfY);
        frames(1, 500);
        EXPECT_TRUE(move->isFinished());
        EXPECT_FLOAT_EQ(sprite->getX(), c.endX);
        EXPECT_FLOAT_EQ(sprite->getY(), c.endY);
    }
}

TEST_F(ModifierFactoryTest, ScaleBetweenWritesOnlyTheAxesWhoseEndsDiffer) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        // Scales at the half and at the end; the node's scale is set to (5, 5) after the half.
        float halfX, halfY, endX, endY;
    };
    const Case cases[] = {
        {"both axes", 0, 2, 1, 1, 0.5f, 1.5f, 1, 1},
        {"y has equal ends", 0, 3, 2, 3, 1, 9, 2, 5},
        {"x has equal ends", 1.2f, 0.8f, 1.2f, 0, 9, 0.4f, 5, 0},
        {"nothing to tween", 2, 2, 2, 2, 9, 9, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sprite->setScale(9.0f);
        auto scale = run(ModifierScale::createBetween(sprite.get(), c.x0, c.y0, c.x1, c.y1, 100, kLinear));
        EXPECT_EQ(scale->getClient().get(), sprite.get());
        frames(1, 50);
        EXPECT_FLOAT_EQ(sprite->scaleX, c.halfX);
        EXPECT_FLOAT_EQ(sprite->scaleY, c.halfY);
        sprite->setScale(5.0f);
        frames(1, 50);
        EXPECT_TRUE(scale->isFinished());
        EXPECT_FLOAT_EQ(sprite->scaleX, c.endX);
        EXPECT_FLOAT_EQ(sprite->scaleY, c.endY);
    }
}

}  // namespace
