// The render-state tweens driven by the animation tree: alpha, colour, scale and skew values over
// time, what they capture at start, and how they handle a target that is not there or goes away.
#include "engine/modifiers/RenderStateTween.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>

#include "TweenTreeFixture.h"
#include "engine/core/Color.h"
#include "engine/modifiers/ModifierAlpha.h"
#include "engine/modifiers/ModifierColor.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/modifiers/ModifierRotation.h"
#include "engine/modifiers/ModifierScale.h"
#include "engine/modifiers/ModifierSkew.h"
#include "engine/render/GraphicsSettings.h"
#include "engine/scene/GameNode.h"
#include "engine/scene/Sprite.h"

namespace {

using QV::Color;
using QV::FractionFunctionPair;
using QV::GameNode;
using QV::ModifierAlpha;
using QV::ModifierColor;
using QV::ModifierScale;
using QV::ModifierSkew;
using QV::SmartPtr;
using QV::Sprite;

// The linear fraction shared by every tween below, so each expected value is start + (end − start)
// × elapsed / duration.
const FractionFunctionPair kLinear = FractionFunctionPair::linear();

using tweentest::Next;

// Each test gets a fresh 10×10 sprite and the fixture's tree, which is installed as the
// application's tree, so destroying a node reaches its tweens.
class RenderStateTweenTest : public tweentest::TweenTreeFixture {
protected:
    SmartPtr<Sprite> sprite{new Sprite(0.0f, 0.0f, 10.0f, 10.0f)};
};

// Relative alpha adds −0.5 to the captured 0.8, which gives an end of 0.3. At 500 of 1000 ms the
// alpha is 0.8 − 0.25 = 0.55.
TEST_F(RenderStateTweenTest, RelativeAlphaEndsAtTheChangedStart) {
    sprite->setAlpha(0.8f);
    auto fade = run(ModifierAlpha::create(sprite.get(), -0.5f, 1000, true, kLinear));
    frames(1, 500);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.55f);
    frames(1, 500);
    EXPECT_TRUE(fade->isFinished());
    EXPECT_FLOAT_EQ(sprite->color.a, 0.3f);
}

// kScaleDuration shortens the run to the share of the 0..1 range still to cover: 0.8 × 1000 = 800
// ms. After 7 frames (700 ms) the alpha is 0.8 − 0.8 × 700/800 = 0.1. The eighth frame reaches 800
// ms and finishes the tween.
TEST_F(RenderStateTweenTest, ScaledFadeLastsForTheDistanceLeft) {
    sprite->setAlpha(0.8f);
    auto fade = ModifierAlpha::create(sprite.get(), 0.0f, 1000, false, kLinear);
    fade->setOptions(fade->getOptions() | ModifierAlpha::kScaleDuration);
    run(fade);
    frames(7, 100);
    EXPECT_FALSE(fade->isFinished());
    // Seven added float steps drift slightly, so this checks within a tolerance instead of
    // FLOAT_EQ.
    EXPECT_NEAR(sprite->color.a, 0.1f, 1e-6f);
    frames(1, 100);
    EXPECT_TRUE(fade->isFinished());
    EXPECT_EQ(fade->getDuration(), 800);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.0f);
}

// Two ping-pong legs of 100 ms each: 0.2 rises to 1.0, then falls back. At 150 ms the tween is
// halfway down, 1.0 − 0.4 = 0.6. At 200 ms it is back at 0.2 and finished.
TEST_F(RenderStateTweenTest, PingPongAlphaWithAnEvenCountEndsOnItsStart) {
    auto fade = boost::make_shared<ModifierAlpha>(0.2f, 1.0f, 100);
    fade->setRepeatCount(2);
    fade->setPingPong(true);
    fade->setClient(sprite.get());
    run(fade);
    frames(1, 150);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.6f);
    frames(1, 50);
    EXPECT_TRUE(fade->isFinished());
    EXPECT_FLOAT_EQ(sprite->color.a, 0.2f);
}

// With both options, the tween starts from where the sprite already sits in the 0..1 range. An
// alpha of 0.25 means elapsed starts at 250 ms, so one 100 ms frame gives 350 ms and an alpha of
// 0.35.
TEST_F(RenderStateTweenTest, AlphaResumesWhereTheSpriteStands) {
    sprite->setAlpha(0.25f);
    auto fade = boost::make_shared<ModifierAlpha>(0.0f, 1.0f, 1000);
    fade->setOptions(ModifierAlpha::kCaptureStart | ModifierAlpha::kResumeFromCurrent);
    fade->setClient(sprite.get());
    run(fade);
    frames(1, 100);
    EXPECT_EQ(fade->getElapsed(), 350);
    EXPECT_FLOAT_EQ(sprite->color.a, 0.35f);

    // Start and end alike: nothing left to run.
    auto flat = boost::make_shared<ModifierAlpha>(0.5f, 0.5f, 1000);
    flat->setOptions(ModifierAlpha::kCaptureStart | ModifierAlpha::kResumeFromCurrent);
    flat->setClient(sprite.get());
    flat->start();
    // When start equals end there is no position to find, so start() jumps straight to the full
    // duration.
    EXPECT_EQ(flat->getElapsed(), 1000);
}

// The expectations show the first Color argument is alpha. The sprite starts at a=0.5 with
// r=g=b=1, and the target is a=0.2, r=1, g=b=0, so halfway g and b are 0.5. Alpha moves (0.5 →
// 0.35 → 0.2) only when withAlpha is set; otherwise it stays at 0.5.
TEST_F(RenderStateTweenTest, ColourKeepsAlphaUnlessAskedToTweenIt) {
    struct Case {
        bool withAlpha;
        float midAlpha;
        float endAlpha;
    };
    for (const Case& c : {Case{false, 0.5f, 0.5f}, Case{true, 0.35f, 0.2f}}) {
        SCOPED_TRACE(c.withAlpha);
        SmartPtr<Sprite> s(new Sprite(0.0f, 0.0f, 4.0f, 4.0f));
        s->setColor32(Color(0.5f, 1.0f, 1.0f, 1.0f));
        auto tint = run(ModifierColor::create(s.get(), Color(0.2f, 1.0f, 0.0f, 0.0f), -1, 100, c.withAlpha));
        frames(1, 50);
        EXPECT_FLOAT_EQ(s->color.r, 1.0f);
        EXPECT_FLOAT_EQ(s->color.g, 0.5f);
        EXPECT_FLOAT_EQ(s->color.b, 0.5f);
        EXPECT_FLOAT_EQ(s->color.a, c.midAlpha);
        // The cached packed value must be kept in step with the float channels after each tween
        // write.
        EXPECT_EQ(s->color.getPacked(), s->color.pack());
        frames(1, 50);
        EXPECT_TRUE(tint->isFinished());
        EXPECT_FLOAT_EQ(s->color.g, 0.0f);
        EXPECT_FLOAT_EQ(s->color.a, c.endAlpha);
    }
}

// Unlike the −1 above, 0 here writes nothing to the sprite. The tween still counts time: 120 ms
// passes its 100 ms and finishes it.
TEST_F(RenderStateTweenTest, LayerColourWithoutALabelWritesNothingButRunsItsTime) {
    auto tint = run(ModifierColor::create(sprite.get(), Color(1.0f, 0.0f, 0.0f, 0.0f), 0, 100, true));
    frames(2, 60);
    EXPECT_TRUE(tint->isFinished());
    EXPECT_EQ(sprite->color, Color());
}

// Relative scale multiplies by 2: scaleX goes 0.5 → 0.75 → 1.0 and scaleY goes 1 → 1.5 → 2.
// Relative skew adds: skewX goes 0.2 + 0.1 = 0.3, and skewY, with nothing added, stays 0.
TEST_F(RenderStateTweenTest, RelativeScaleMultipliesAndRelativeSkewAdds) {
    sprite->setScaleX(0.5f);
    sprite->setSkewX(0.2f);
    auto grow = boost::make_shared<ModifierScale>(2.0f, 2.0f, 100, true, kLinear, 1);
    grow->setClient(sprite.get());
    run(grow);
    run(ModifierSkew::create(sprite.get(), 0.1f, 0.0f, 100, true, kLinear));
    frames(1, 50);
    EXPECT_FLOAT_EQ(sprite->scaleX, 0.75f);
    EXPECT_FLOAT_EQ(sprite->scaleY, 1.5f);
    frames(1, 50);
    EXPECT_FLOAT_EQ(sprite->scaleX, 1.0f);
    EXPECT_FLOAT_EQ(sprite->scaleY, 2.0f);
    EXPECT_FLOAT_EQ(sprite->skewX, 0.3f);
    EXPECT_FLOAT_EQ(sprite->skewY, 0.0f);
}

// Absolute targets: scaleX goes 1 → 2 → 3. The excluded axes (scaleY 0.7, skewX 0.4) are never
// written, not even on the final frame, while skewY reaches 0.5.
TEST_F(RenderStateTweenTest, AnAxisLeftOutIsNeverWritten) {
    sprite->setScaleY(0.7f);
    sprite->setSkewX(0.4f);
    auto scale = boost::make_shared<ModifierScale>(3.0f, 3.0f, 100, false, kLinear, 1);
    scale->setApplyY(false);
    scale->setClient(sprite.get());
    auto skew = ModifierSkew::create(sprite.get(), 0.9f, 0.5f, 100, false, kLinear);
    skew->setApplyX(false);
    run(scale);
    run(skew);
    frames(1, 50);
    EXPECT_FLOAT_EQ(sprite->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(sprite->scaleY, 0.7f);
    EXPECT_FLOAT_EQ(sprite->skewX, 0.4f);
    frames(1, 50);
    EXPECT_FLOAT_EQ(sprite->scaleY, 0.7f);
    EXPECT_FLOAT_EQ(sprite->skewX, 0.4f);
    EXPECT_FLOAT_EQ(sprite->skewY, 0.5f);
}

// The fixed form runs 0.5 → 1.5 and ignores the sprite's scale of 5. Its last argument is a repeat
// count: at 150 ms it is 50 ms into its second run, giving 1.0. The created tween then runs 100 ms
// and ends both axes at 4.
TEST_F(RenderStateTweenTest, FixedScaleFormsIgnoreTheSpriteAndCanRepeat) {
    sprite->setScale(5.0f);
    auto pulse = boost::make_shared<ModifierScale>(0.5f, 1.5f, 100, kLinear, 2);
    pulse->setClient(sprite.get());
    run(pulse);
    frames(1, 150);
    EXPECT_FLOAT_EQ(sprite->scaleX, 1.0f);
    EXPECT_FLOAT_EQ(sprite->scaleY, 1.0f);
    auto created = run(ModifierScale::create(sprite.get(), 4.0f, 100, kLinear));
    frames(1, 50);
    EXPECT_TRUE(pulse->isFinished());
    EXPECT_FALSE(created->isFinished());
    frames(1, 50);
    EXPECT_FLOAT_EQ(sprite->scaleX, 4.0f);
    EXPECT_FLOAT_EQ(sprite->scaleY, 4.0f);
}

// Each tween, made without a target, given one through each route.
struct TweenKind {
    // Label used in SCOPED_TRACE.
    const char* name;
    // Builds a fresh tween with no target, so each loop pass starts clean.
    std::function<QV::ModifierPtr()> make;
};

// One entry per render-state tween kind. Rotation is included because it shares the same targeting
// rules.
const TweenKind kTweens[] = {
    {"alpha", [] { return boost::make_shared<ModifierAlpha>(0.0f, 1.0f, 100); }},
    {"colour", [] { return boost::make_shared<ModifierColor>(Color(), 100, true); }},
    {"scale", [] { return boost::make_shared<ModifierScale>(1.0f, 2.0f, 100, kLinear, 1); }},
    {"skew", [] { return boost::make_shared<ModifierSkew>(0.5f, 0.5f, 100, false, kLinear); }},
    {"rotation", [] { return boost::make_shared<QV::ModifierRotation>(0.0f, 1.0f, 100, kLinear); }},
};

// The target accessors live on RenderStateTween, which is instantiated over two bases. The
// fraction-based one is tried first, then the plain Modifier one. Anything else fails the test,
// and f (a generic lambda) receives whichever cast matched.
template <typename F>
void withTarget(const QV::ModifierPtr& m, F&& f) {
    if (auto* t = dynamic_cast<QV::RenderStateTween<QV::ModifierFraction>*>(m.get())) {
        f(*t);
    } else if (auto* r = dynamic_cast<QV::RenderStateTween<QV::Modifier>*>(m.get())) {
        f(*r);
    } else {
        ADD_FAILURE() << "not a render-state tween";
    }
}

// A Sprite sets both the client and the graphics target. A node without a render state clears
// both. A GraphicsSettings that belongs to no node also clears both, even after a valid target.
// With no target, 120 ms still finishes the 100 ms tween.
TEST_F(RenderStateTweenTest, OnlyTheRenderStateOfANodeIsATarget) {
    SmartPtr<GameNode> plainNode(new GameNode());
    QV::GraphicsSettings loose;
    for (const TweenKind& kind : kTweens) {
        SCOPED_TRACE(kind.name);
        QV::ModifierPtr m = kind.make();
        m->setClient(sprite.get());
        EXPECT_EQ(m->getClient().get(), sprite.get());
        // The cast matters: the sprite's GraphicsSettings base may sit at a different address than
        // the Sprite itself.
        withTarget(m, [&](auto& t) { EXPECT_EQ(t.getGraphicsTarget(), static_cast<QV::GraphicsSettings*>(sprite.get())); });

        // A node without a render state clears both.
        m->setClient(plainNode.get());
        EXPECT_FALSE(m->getClient());
        withTarget(m, [&](auto& t) { EXPECT_EQ(t.getGraphicsTarget(), nullptr); });

        // So does a render state that belongs to no node.
        withTarget(m, [&](auto& t) {
            t.setGraphicsTarget(sprite.get());
            t.setGraphicsTarget(&loose);
            EXPECT_EQ(t.getGraphicsTarget(), nullptr);
        });
        EXPECT_FALSE(m->getClient());

        // Without a target the tween still runs its time and finishes.
        run(m);
        frames(2, 60);
        EXPECT_TRUE(m->isFinished());
    }
    // The loose settings keep their default colour, so none of the tweens wrote through them.
    EXPECT_EQ(loose.color, Color());
}

// Destroying the sprite after 30 ms makes the tree remove the tween and clear both pointers. The
// continuation then gets the whole next frame ("30"). The tree is emptied at the end of each pass
// because Next never finishes.
TEST_F(RenderStateTweenTest, ADestroyedNodeStopsItsTweenAndTheSequenceGoesOn) {
    for (const TweenKind& kind : kTweens) {
        SCOPED_TRACE(kind.name);
        SmartPtr<Sprite> doomed(new Sprite(0.0f, 0.0f, 4.0f, 4.0f));
        QV::ModifierPtr m = kind.make();
        m->setClient(doomed.get());
        auto next = boost::make_shared<Next>();
        run(m)->atEnd(next);
        frames(1, 30);
        doomed.reset();
        EXPECT_TRUE(m->isRemoved());
        EXPECT_FALSE(m->getClient());
        withTarget(m, [&](auto& t) { EXPECT_EQ(t.getGraphicsTarget(), nullptr); });
        frames(1, 30);
        EXPECT_EQ(next->seen, "30");
        tree->removeDescendants();
    }
}

// With no accessor the tree gets no notice, yet the target still reads null. Time keeps running:
// 30 + 90 = 120 ms ≥ 100 ms, so the tween finishes without being removed.
TEST_F(RenderStateTweenTest, ANodeGoneUnnoticedIsNeverWrittenAgain) {
    // Without an application tree nobody tells the tweens that the node went away; they must
    // not write through the pointer they kept.
    QV::setApplicationAnimTreeAccessor(nullptr);
    for (const TweenKind& kind : kTweens) {
        SCOPED_TRACE(kind.name);
        SmartPtr<Sprite> doomed(new Sprite(0.0f, 0.0f, 4.0f, 4.0f));
        QV::ModifierPtr m = kind.make();
        m->setClient(doomed.get());
        run(m);
        frames(1, 30);
        doomed.reset();
        withTarget(m, [&](auto& t) { EXPECT_EQ(t.getGraphicsTarget(), nullptr); });
        frames(3, 30);
        EXPECT_TRUE(m->isFinished());
        EXPECT_FALSE(m->isRemoved());
    }
    // Reinstalls the fixture's accessor so later passes and the fixture's destructor see the state
    // they set up.
    QV::setApplicationAnimTreeAccessor(&tweentest::currentTree);
}

TEST_F(RenderStateTweenTest, AStartingTweenInheritsItsGroupsClientOnlyThroughTheFractionBase) {
    // Alpha keeps the fraction base's start, which takes an inherited client; the others start
    // on their own and do not.
    auto fade = boost::make_shared<ModifierAlpha>(0.0f, 1.0f, 100);
    auto scale = boost::make_shared<ModifierScale>(1.0f, 3.0f, 100, kLinear, 1);
    // The group's client is set before the first frame starts its children.
    auto group = tree->atEndGroup("g");
    group->setClient(sprite.get());
    group->add(fade);
    group->add(scale);
    // One 50 ms frame starts both children. Only the fade picks up the sprite, so alpha reaches
    // 0.5 while scaleX stays at its default 1.0.
    frames(1, 50);
    EXPECT_EQ(fade->getClient().get(), sprite.get());
    EXPECT_FLOAT_EQ(sprite->color.a, 0.5f);
    EXPECT_FALSE(scale->getClient());
    EXPECT_FLOAT_EQ(sprite->scaleX, 1.0f);
}

}  // namespace
