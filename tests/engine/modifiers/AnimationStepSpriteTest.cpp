// The sprite's keys of step tables: colours with and without alpha, rotations in degrees (set at
// once for a duration of 0), scales, skews, frames, blinks and the clip rectangle, as parameters
// of the modifiers made and as what the sprite shows after the tree has run them.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <string>

#include "AnimationStepFixture.h"
#include "engine/core/Color.h"
#include "engine/core/SmartPtr.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/render/Image.h"

namespace {

using QV::Color;
using QV::ModifierPtr;
using QV::SmartPtr;
using QV::Sprite;
using steps::kindOf;

constexpr float kDeg = QV::GraphicsSettings::kDegreesToRadians;

template <typename M>
boost::shared_ptr<M> as(const ModifierPtr& m) {
    return boost::dynamic_pointer_cast<M>(m);
}

class AnimationStepSpriteTest : public steps::StepFixture {
protected:
    // A 10 × 10 sprite; with frames, its image has that many (empty) frames.
    SmartPtr<Sprite> makeSprite(int32_t frames = 0) {
        SmartPtr<Sprite> sprite(new Sprite(0.0f, 0.0f, 10.0f, 10.0f));
        if (frames > 0) {
            auto image = boost::make_shared<QV::Image>();
            image->setFrameCount(frames);
            sprite->setImage(image);
        }
        return sprite;
    }
    // Runs frames of dt until m has finished, at most maxFrames; whether it did.
    bool runUntilFinished(const ModifierPtr& m, int32_t dt, int maxFrames) {
        for (int i = 0; i < maxFrames && !m->isFinished(); ++i) frames(1, dt);
        return m->isFinished();
    }
};

// Numbers and tables with an alpha entry change the alpha; names and tables without one keep it.
TEST_F(AnimationStepSpriteTest, ColoursSetOrTweenAlphaOnlyWhenTheValueCarriesOne) {
    struct Case {
        const char* step;
        int32_t duration;
        const char* kind;
        Color expected;  // alpha, red, green, blue
    };
    const Case cases[] = {
        {"{color = 'red'}", 0, "now", Color(0.5f, 1.0f, 0.0f, 0.0f)},
        {"{color = 0x80FF0000}", 0, "now", Color(128.0f / 255.0f, 1.0f, 0.0f, 0.0f)},
        {"{color = {1, 0, 1, 0}}", 0, "now", Color(1.0f, 0.0f, 1.0f, 0.0f)},
        {"{color = {r = 0}}", 0, "now", Color(0.5f, 0.0f, 1.0f, 1.0f)},
        {"{color = 'beige'}", 0, "now", Color(0.5f, 1.0f, 1.0f, 1.0f)},
        {"{color = {a = 0.25, g = 0}}", 100, "color", Color(0.25f, 1.0f, 0.0f, 1.0f)},
        {"{color = 'blue'}", 100, "color", Color(0.5f, 0.0f, 0.0f, 1.0f)},
        {"{color = 0xFF00FF00}", 100, "color", Color(1.0f, 0.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        beginAnimation();
        SmartPtr<Sprite> sprite = makeSprite();
        sprite->setColor32(Color(0.5f, 1.0f, 1.0f, 1.0f));
        ModifierPtr m = build(sprite.get(), c.step, c.duration);
        EXPECT_EQ(kindOf(m.get()), c.kind);
        frames(3, 50);
        EXPECT_FLOAT_EQ(sprite->color.a, c.expected.a);
        EXPECT_FLOAT_EQ(sprite->color.r, c.expected.r);
        EXPECT_FLOAT_EQ(sprite->color.g, c.expected.g);
        EXPECT_FLOAT_EQ(sprite->color.b, c.expected.b);
    }
}

TEST_F(AnimationStepSpriteTest, RotationsAreDegreesAndADurationOfZeroSetsThemAtOnce) {
    struct Case {
        const char* step;
        int32_t duration;
        const char* kind;
        float rotatedTo;  // what a script sets between building and running (NaN: nothing)
        float expected;
    };
    const Case cases[] = {
        {"{rotation = 90}", 0, "now", NAN, 90.0f * kDeg},
        {"{rotation = 90}", 100, "rotation", NAN, 90.0f * kDeg},
        {"{dRotation = 45}", 100, "rotation", NAN, 30.0f * kDeg + 45.0f * kDeg},
        {"{dRotation = 45}", 100, "rotation", 1.0f, 1.0f + 45.0f * kDeg},  // by 45 from where it starts
        // At once the change is added to the rotation the sprite has when the step is built.
        {"{drotation = 45}", 0, "now", 1.0f, 30.0f * kDeg + 45.0f * kDeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        beginAnimation();
        SmartPtr<Sprite> sprite = makeSprite();
        sprite->setRotation(30.0f * kDeg);
        ModifierPtr m = build(sprite.get(), c.step, c.duration);
        EXPECT_EQ(kindOf(m.get()), c.kind);
        if (!std::isnan(c.rotatedTo)) sprite->setRotation(c.rotatedTo);
        frames(3, 50);
        EXPECT_FLOAT_EQ(sprite->rotation, c.expected);
    }
}

// A rotation given as a text turns without end from "startRotation", which is radians.
TEST_F(AnimationStepSpriteTest, TurningRotationsNeverEndByThemselves) {
    SmartPtr<Sprite> sprite = makeSprite();
    auto turn = as<QV::ModifierRotation>(
        build(sprite.get(), "{rotation = 'clockwise', startRotation = 1, style = 'easeIn'}", 1000));
    ASSERT_TRUE(turn);
    EXPECT_FLOAT_EQ(turn->getStartAngle(), 1.0f);
    frames(40, 50);
    EXPECT_FALSE(turn->isFinished());
    EXPECT_FLOAT_EQ(sprite->rotation, 1.0f) << "after whole turns";
    frames(5, 50);  // a quarter turn, linear whatever the style
    EXPECT_NEAR(std::fabs(sprite->rotation - 1.0f), 1.5707963f, 1e-4);

    // Without a duration there is no period to turn in: it holds its start angle.
    beginAnimation();
    SmartPtr<Sprite> still = makeSprite();
    ModifierPtr hold = build(still.get(), "{rotation = 'anticlockwise', startRotation = 0.5}", 0);
    frames(10, 50);
    EXPECT_FALSE(hold->isFinished());
    EXPECT_FLOAT_EQ(still->rotation, 0.5f);
}

TEST_F(AnimationStepSpriteTest, ScalesAndSkewsMoveOnlyTheAxesTheyName) {
    struct Case {
        const char* step;
        float x;
        float y;
    };
    const Case scales[] = {
        {"{scaleX = 3}", 3.0f, 2.0f},
        {"{scale = 0.5}", 0.5f, 0.5f},
        {"{scale = 0.5, scaley = 4}", 0.5f, 4.0f},
        {"{rScaleY = 2}", 2.0f, 4.0f},
        {"{rscale = 0.5, rscaleX = 3}", 6.0f, 1.0f},
    };
    for (const Case& c : scales) {
        SCOPED_TRACE(c.step);
        beginAnimation();
        SmartPtr<Sprite> sprite = makeSprite();
        sprite->setScale(2.0f);
        build(sprite.get(), c.step, 100);
        sprite->setScale(2.0f);  // relative factors apply to the scale at the start of the tween
        frames(3, 50);
        EXPECT_FLOAT_EQ(sprite->scaleX, c.x);
        EXPECT_FLOAT_EQ(sprite->scaleY, c.y);
    }
    const Case skews[] = {
        {"{skewY = 0.5}", 0.1f, 0.5f},
        {"{skew = 1}", 1.0f, 1.0f},
        {"{skewx = -1}", -1.0f, 0.2f},
    };
    for (const Case& c : skews) {
        SCOPED_TRACE(c.step);
        beginAnimation();
        SmartPtr<Sprite> sprite = makeSprite();
        sprite->setSkewX(0.1f);
        sprite->setSkewY(0.2f);
        build(sprite.get(), c.step, 100);
        frames(3, 50);
        EXPECT_FLOAT_EQ(sprite->skewX, c.x);
        EXPECT_FLOAT_EQ(sprite->skewY, c.y);
    }
}

TEST_F(AnimationStepSpriteTest, FrameStepsReadTheirRangeTimingAndDirection) {
    struct Case {
        const char* step;
        int32_t imageFrames;
        int32_t frameTime, startFrame, endFrame, loops, direction, type;
    };
    const Case cases[] = {
        {"{startFrame = 1, endFrame = 3, frameTime = 10, loops = 'forever', direction = 'backward', type = 'pingpong'}",
         5, 10, 1, 3, -1, 1, 1},
        {"{startFrame = 1}", 5, 40, 1, 4, 1, 0, 0},
        {"{startframe = 0, endframe = 2, frametime = 5, loop = 3, direction = 'sideways', type = 'bounce'}", 5, 5, 0,
         2, 3, 0, 0},
        {"{startFrame = 2, loops = 'infinite'}", 0, 40, 2, 0, -1, 0, 0},
        {"{frameTime = 25}", 5, 25, 0, -1, -1, 0, 0},
        {"{frameTime = 25, loops = 2, direction = 'backward'}", 5, 25, 0, -1, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        SmartPtr<Sprite> sprite = makeSprite(c.imageFrames);
        auto frames = as<QV::ModifierFrame>(build(sprite.get(), c.step, 100));
        ASSERT_TRUE(frames);
        EXPECT_EQ(frames->getFrameTime(), c.frameTime);
        EXPECT_EQ(frames->getStartFrame(), c.startFrame);
        EXPECT_EQ(frames->getEndFrame(), c.endFrame);
        EXPECT_EQ(frames->getLoops(), c.loops);
        EXPECT_EQ(frames->getDirection(), c.direction);
        EXPECT_EQ(frames->getType(), c.type);
        EXPECT_EQ(frames->getClient(), sprite);
    }

    // "frame" shows its frame at once, whatever the duration.
    SmartPtr<Sprite> sprite = makeSprite(5);
    build(sprite.get(), "{frame = 3.7}", 1000);
    frames(1, 16);
    EXPECT_EQ(sprite->getFrame(), 3);
}

// A counted blink hands the builder the length of its blinks, so the next step follows when it
// ends, on the start alpha.
TEST_F(AnimationStepSpriteTest, CountedBlinksLastTheirBlinks) {
    SmartPtr<Sprite> sprite = makeSprite();
    ModifierPtr blink = build(sprite.get(), "{blink = {loops = 2, fadeIn = 100, fadeOut = 100}}", 50);
    ASSERT_EQ(kindOf(blink.get()), "blink");
    tree->setCurrent(blink);
    build(sprite.get(), "{visible = false}", 0);
    frames(7, 50);
    EXPECT_TRUE(sprite->isVisible());
    EXPECT_FALSE(blink->isFinished());
    frames(1, 50);
    EXPECT_TRUE(blink->isFinished());
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_FLOAT_EQ(sprite->color.a, 1.0f);

    struct Case {
        const char* step;
        int32_t time;
    };
    const Case cases[] = {
        {"{blink = {loops = 2, fadeIn = 100, fadeOut = 100}}", 400},
        {"{blink = {0.8, 0.2, 10, 20, 30, 40, 3}}", 300},
        {"{blink = {fadeIn = 5, 0.8, 0.2, 10, 20, 30, 40, 3}}", 285},
        {"{blink = {fadeIn = 100}}", 50},  // endless: the step's duration
        {"{blink = {fadeIn = -100, fadeOut = 10, loops = 1}}", 10},
        {"{blinkColor = {0xFFFF0000, 'blue', 100, 50, 30, 40, 2}}", 380},  // one hold, the last given
        {"{blinkColor = {fadeIn = 10, fadedIn = 5, loops = 3}}", 45},
        {"{blinkColor = {fadeIn = 10}}", 50},
        {"{blinkColor = {fadeOut = -1000, loops = 2}}", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(blockTimeOf(sprite.get(), c.step, 50), c.time);
    }
}

TEST_F(AnimationStepSpriteTest, ColourBlinksEndOnTheirStartColour) {
    struct Case {
        const char* step;
        Color end;
    };
    const Case cases[] = {
        {"{blinkColor = {0xFFFF0000, 'blue', 100, 50, 30, 40, 2}}", Color(1.0f, 1.0f, 0.0f, 0.0f)},
        {"{blinkColor = {startColor = false, endColor = 'red', fadeIn = 20, loops = 1}}",
         Color(1.0f, 1.0f, 1.0f, 1.0f)},
        {"{blinkColor = {startcolor = 'green', 'red', fadeIn = 20, loops = 1}}", Color(1.0f, 0.0f, 1.0f, 0.0f)},
        {"{blinkColor = {}}", Color(1.0f, 1.0f, 1.0f, 1.0f)},  // no phase time: ends at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        beginAnimation();
        SmartPtr<Sprite> sprite = makeSprite();
        sprite->setColorRGB(Color(1.0f, 0.3f, 0.3f, 0.3f));
        ModifierPtr blink = build(sprite.get(), c.step, 50);
        ASSERT_TRUE(runUntilFinished(blink, 10, 100));
        EXPECT_FLOAT_EQ(sprite->color.r, c.end.r);
        EXPECT_FLOAT_EQ(sprite->color.g, c.end.g);
        EXPECT_FLOAT_EQ(sprite->color.b, c.end.b);
    }
}

TEST_F(AnimationStepSpriteTest, AlphaAndClipTweenToTheirTargets) {
    SmartPtr<Sprite> sprite = makeSprite();
    auto fade = as<QV::ModifierAlpha>(build(sprite.get(), "{alpha = 0.25}", 100));
    auto clip = as<QV::ModifierClipRect>(build(sprite.get(), "{clip = {0, 5, 50, 20}, alpha = 0.25}", 100));
    ASSERT_TRUE(fade);
    ASSERT_TRUE(clip) << "the clip group comes after the alpha group";
    EXPECT_EQ(made(), "alpha alpha clip");
    frames(3, 50);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.25f);
    const QV::Rectangle_t<float> expected{0.0f, 5.0f, 50.0f, 20.0f};
    EXPECT_EQ(sprite->getClipBounds(), expected);
}

}  // namespace
