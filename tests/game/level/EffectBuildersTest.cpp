// The show and hide effects run in the current scene's animation tree frame by frame: the pop
// with its five squash steps and its options, the balloons' pop-in and pop-out, the floating
// hearts with their own random sway and fade, and the particle trail's flight.
#include "game/level/EffectBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/core/Rand.h"
#include "engine/modifiers/ModifierDelay.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/particles/ParticleEffect.h"
#include "game/level/SpriteExt.h"
#include "tests/game/level/LevelTestSupport.h"

namespace {

// The same seed feeds the scene's Random component and the test's own Rand, so the heart test can
// replay the builder's draws.
constexpr int64_t kSeed = 20240611;

// Marked obsolete, or already purged from its parent (which clears the mark).
bool gone(const QV::GameNode& node) { return node.isObsolete() || !node.getParent(); }

class EffectBuildersTest : public leveltest::LevelAppTest {
protected:
    void SetUp() override {
        LevelAppTest::SetUp();
        // If the base set-up failed fatally, stop here so nothing is added to a missing scene.
        if (HasFatalFailure()) return;
        // The node's name "star" shows up in the effect names, e.g. "Pop star".
        node = new QV::Sprite(100.0f, 100.0f, 40.0f, 40.0f);
        node->setName("star");
        scene->addChild(node.get());
    }
    // The node's Lua table lives in the application's state: it goes first.
    void TearDown() override {
        // Drop the node before the base tear-down, while the application's Lua state that holds
        // its table is still alive.
        node.reset();
        LevelAppTest::TearDown();
    }
    std::string extraComponents() const override {
        // This adds the seeded Random component to the scene description, which keeps the hearts'
        // random draws repeatable.
        return ", { name = 'Random', seed = { value = " + std::to_string(kSeed) + " } }";
    }

    // count frames of ms each.
    void run(int count, int32_t ms) {
        for (int i = 0; i < count; ++i) frame(ms);
    }
    std::string scaleText() const {
        char text[64];
        // Two decimals let float scales be compared as exact text.
        std::snprintf(text, sizeof text, "%.2f,%.2f", node->scaleX, node->scaleY);
        return text;
    }

    QV::SmartPtr<QV::Sprite> node;
};

// With a base scale of 2, the five squash steps run 130, 90, 70, 70 and 70 ms to factors
// (1.2,0.8), (0.8,1.2), (1.1,0.9), (0.9,1.1) and (1,1). The marks are cumulative: the 65 ms mark
// is halfway through the first step from 0, i.e. 0.6,0.4 of 2, giving 1.20,0.80.
TEST_F(EffectBuildersTest, APopSquashesAroundTheNodesScaleFor430Ms) {
    node->setScale(2.0f);
    node->setVisible(false);
    // Option order: delay before, delay after, remove, popIn, hide, popOut.
    boost::shared_ptr<QV::ModifierGroup> pop = addPopAnimation(node.get(), 0, 0, false, true, false, false);
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->getName(), "Pop star");
    // Each boundary of the five steps, with popIn starting from 0 and shown at once.
    const struct {
        int32_t ms;
        const char* scale;
    } marks[] = {{65, "1.20,0.80"}, {65, "2.40,1.60"}, {90, "1.60,2.40"}, {70, "2.20,1.80"}, {70, "1.80,2.20"},
                 {35, "1.90,2.10"}, {35, "2.00,2.00"}};
    for (const auto& mark : marks) {
        frame(mark.ms);
        EXPECT_TRUE(node->isVisible());
        EXPECT_EQ(scaleText(), mark.scale) << "after another " << mark.ms << " ms";
    }
    EXPECT_TRUE(pop->isFinished()) << "430 ms in all";
    // Without "remove" the node stays in the scene after the pop.
    EXPECT_FALSE(node->isObsolete());
}

TEST_F(EffectBuildersTest, ThePopsOptionsDecideItsStartEndAndWhatFollows) {
    struct Case {
        const char* name;
        bool remove, popIn, hide, popOut;
        const char* endScale;
        bool visible, obsolete;
        float alpha;
    };
    const Case cases[] = {
        {"plain: from and back to its scale", false, false, false, false, "1.00,1.00", true, false, 1.0f},
        {"remove: shrinks, hides and leaves", true, false, false, false, "0.00,0.00", false, true, 1.0f},
        {"remove wins over hide, whose alpha is never touched", true, false, true, false, "0.00,0.00", false, true,
         1.0f},
        {"hide: back to its scale, then alpha 0", false, false, true, false, "1.00,1.00", true, false, 0.0f},
        {"popOut alone: at 0 but still shown and in the scene", false, false, false, true, "0.00,0.00", true, false,
         1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!node->getParent()) scene->addChild(node.get());
        node->setObsolete(false);
        node->setVisible(true);
        node->setAlpha(1.0f);
        // A scale of 0 is taken as natural size, so the squash runs around 1 and "plain" ends at
        // 1.00.
        node->setScale(0.0f);  // counts as natural size
        boost::shared_ptr<QV::ModifierGroup> pop =
            addPopAnimation(node.get(), 100, 50, c.remove, c.popIn, c.hide, c.popOut);
        frame(99);
        EXPECT_EQ(scaleText(), "0.00,0.00") << "nothing before the first delay is over";
        // 99 + 431 = 530 ms, which is the 100 ms delay plus the 430 ms pop. The scale has reached
        // its end, but the 50 ms delay after is still running.
        frame(431);
        EXPECT_EQ(scaleText(), c.endScale);
        EXPECT_FALSE(pop->isFinished()) << "the second delay";
        // Alpha is still 1 in the "hide" case, because hiding only happens once the second delay
        // is over.
        EXPECT_FLOAT_EQ(node->color.a, 1.0f);
        frame(50);
        // The group is only expected to be finished after one more 1 ms frame past the 50 ms
        // delay.
        frame(1);
        EXPECT_TRUE(pop->isFinished()) << "430 ms and both delays";
        EXPECT_EQ(node->isVisible(), c.visible);
        EXPECT_EQ(gone(*node), c.obsolete);
        EXPECT_FLOAT_EQ(node->color.a, c.alpha);
    }
}

TEST_F(EffectBuildersTest, BalloonsFadeAndGrowInAndShrinkAndFadeOut) {
    node->setScale(2.0f);
    boost::shared_ptr<QV::ModifierGroup> in = addPopDialogInAnimation(node.get());
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->getName(), "PopDialogIn star");
    // The node jumps to 0.8 × 2 = 1.6 and alpha 0 as soon as the effect is built.
    EXPECT_EQ(scaleText(), "1.60,1.60") << "0.8 of its scale at once";
    EXPECT_FLOAT_EQ(node->color.a, 0.0f);
    // 90 ms is half of the 180 ms pop-in. The eased value a(2 - a) = 0.75 gives 1.6 + 0.4 × 0.75 =
    // 1.9.
    frame(90);
    // Linear alpha; the scale's ease (identity in, zero out) is a(2 - a): 0.75 at the half.
    EXPECT_FLOAT_EQ(node->color.a, 0.5f);
    EXPECT_EQ(scaleText(), "1.90,1.90");
    frame(90);
    EXPECT_FLOAT_EQ(node->color.a, 1.0f);
    EXPECT_EQ(scaleText(), "2.00,2.00");
    EXPECT_TRUE(in->isFinished());

    boost::shared_ptr<QV::ModifierGroup> out = addPopDialogOutAnimation(node.get(), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getName(), "PopDialogOut star");
    // The group holds one item, and that item is the delay, even when the delay is 0.
    ASSERT_EQ(out->getContents().size(), 1);
    auto wait = boost::dynamic_pointer_cast<QV::ModifierDelay>(out->getContent(0));
    ASSERT_NE(wait, nullptr) << "a delay of 0 is still the first step";
    EXPECT_EQ(wait->getRemaining(), 0);
    // Half of the 300 ms pop-out: a² = 0.25 gives 2 - 0.4 × 0.25 = 1.9.
    frame(150);
    // Linear alpha; the scale's ease (zero in, identity out) is a²: 0.25 at the half.
    EXPECT_FLOAT_EQ(node->color.a, 0.5f);
    EXPECT_EQ(scaleText(), "1.90,1.90");
    EXPECT_TRUE(node->isVisible());
    frame(150);
    EXPECT_FLOAT_EQ(node->color.a, 0.0f);
    EXPECT_EQ(scaleText(), "1.60,1.60");
    // At the end of the pop-out the node is hidden and leaves the scene, back at 0.8 of its scale.
    EXPECT_FALSE(node->isVisible());
    EXPECT_TRUE(gone(*node));
}

// One heart's draws, in the order the builder takes them.
struct HeartDraws {
    float sway;
    int32_t fadeDelay;
    int32_t swayGrowth;
};
// Four 32-bit draws, in this order, are each reduced modulo a bound. The sway is 15 + r1/10000, so
// 15..29, and its sign is negative when r2/10000 is 1, which is about half the time. The fade
// delay is 700 + r3/10000, so 700..999. The sway growth is 1500 + r4, so 1500..1999. For example,
// r1 = 123456 gives a sway of 27.
HeartDraws drawHeart(QV::Rand& random) {
    const int32_t r1 = QV::positiveModulo(random.next(32), 150000);
    const int32_t r2 = QV::positiveModulo(random.next(32), 20000);
    const int32_t r3 = QV::positiveModulo(random.next(32), 3000000);
    const int32_t r4 = QV::positiveModulo(random.next(32), 500);
    return {static_cast<float>(15 + r1 / 10000) * (r2 / 10000 == 1 ? -1.0f : 1.0f), 700 + r3 / 10000, 1500 + r4};
}

TEST_F(EffectBuildersTest, TwoHeartsSwayAndFadeEachByTheirOwnDraws) {
    QV::Rand expected(kSeed);
    // Drawn from a Rand with the component's seed, these match the builder's draws only if the
    // builder takes them in this same order.
    const HeartDraws draws[] = {drawHeart(expected), drawHeart(expected)};
    QV::SmartPtr<QV::GameNode> parent(new QV::GameNode());
    scene->addChild(parent.get());
    // The missing image still gives a heart, as a sprite without an image.
    addFlyToAnimation(parent.get(), "no_such_image", 300.0f, 400.0f, 1.5f);
    addFlyToAnimation(parent.get(), "no_such_image", 300.0f, 400.0f, 1.5f);
    std::vector<QV::SmartPtr<QV::Sprite>> hearts;
    for (QV::GameNode::SiblingIterator it(parent.get()); *it; it.next()) {
        // Holding the hearts here keeps them alive after the purge takes them from the parent, so
        // gone() can still be asked.
        hearts.push_back(QV::SmartPtr<QV::Sprite>(dynamic_cast<QV::Sprite*>(*it)));
    }
    ASSERT_EQ(hearts.size(), 2u);
    for (const auto& heart : hearts) {
        EXPECT_EQ(heart->getImage(), nullptr) << "a missing image gives a sprite without one";
        EXPECT_EQ(heart->anchor.kind, QV::AnchorValue::kBottom);
        EXPECT_FLOAT_EQ(heart->scaleX, 0.0f);
    }
    EXPECT_NE(draws[0].fadeDelay * 1000 + draws[0].swayGrowth, draws[1].fadeDelay * 1000 + draws[1].swayGrowth)
        << "the seed should give the two hearts different draws";

    run(3, 100);
    // After 300 ms each heart has grown from 0 to the requested scale of 1.5.
    for (const auto& heart : hearts) EXPECT_FLOAT_EQ(heart->scaleX, 1.5f);
    // 600 ms into the rise: each sways by its own amplitude and rises at its own speed.
    run(6, 100);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const HeartDraws& d = draws[i];
        EXPECT_GE(std::fabs(d.sway), 15.0f);
        EXPECT_LE(std::fabs(d.sway), 29.0f);
        EXPECT_GE(d.fadeDelay, 700);
        EXPECT_LE(d.fadeDelay, 999);
        // The amplitude grows linearly to full sway over swayGrowth ms. The angle makes two full
        // cycles every 3000 ms, so at 600 ms it is 0.8π.
        const float amplitude = d.sway * 600.0f / static_cast<float>(d.swayGrowth);
        const float angle = 4.0f * 3.14159265f * 600.0f / 3000.0f;
        EXPECT_NEAR(hearts[i]->getX(), 300.0f + std::cos(angle) * amplitude, 0.01f);
        // The heart rises 80 px over fadeDelay + 500 ms. With a fade delay of 800, that gives 400
        // - 80 × 600/1300 ≈ 363.08 at 600 ms.
        EXPECT_NEAR(hearts[i]->getY(), 400.0f - 80.0f * 600.0f / static_cast<float>(d.fadeDelay + 500), 0.01f);
        EXPECT_FLOAT_EQ(hearts[i]->color.a, 1.0f) << "its delay of at least 700 ms has not run out";
    }
    // Each fades for 500 ms after its own delay and leaves exactly as its rise ends.
    for (int32_t t = 600; t < 1600; t += 10) {
        frame(10);
        for (int i = 0; i < 2; ++i) {
            const int32_t end = draws[i].fadeDelay + 500;
            // A heart is gone from the first 10 ms step that reaches its end, and not before.
            EXPECT_EQ(gone(*hearts[i]), t + 10 >= end) << "heart " << i << " at " << t + 10;
            if (t + 10 <= draws[i].fadeDelay) {
                EXPECT_FLOAT_EQ(hearts[i]->color.a, 1.0f);
            } else if (t + 10 < end) {
                EXPECT_LT(hearts[i]->color.a, 1.0f);
            }
        }
    }
}

TEST_F(EffectBuildersTest, TheTrailFliesItsEmissionPointAlongTheCurve) {
    struct Case {
        const char* name;
        QV::Point_t<float> curve;
        QV::Point_t<float> half;  // the emission point after 150 ms
    };
    const Case cases[] = {
        {"a vector of 0 flies straight", {0.0f, 0.0f}, {150.0f, 250.0f}},
        // (S + V/2)/2 + E/2 with S (100, 200), V (0, -300), E (200, 300).
        {"a vector bows the path", {0.0f, -300.0f}, {150.0f, 175.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<QV::GameNode> parent(new QV::GameNode());
        scene->addChild(parent.get());
        // The trail runs from (100, 200) to (200, 300). The last argument names a resource that
        // does not exist, and the trail is still built.
        boost::shared_ptr<QV::ModifierGroup> trail =
            addTrailAnimation(parent.get(), {100.0f, 200.0f}, {200.0f, 300.0f}, "sparkle", c.curve, "nothing:here");
        ASSERT_NE(trail, nullptr);
        EXPECT_EQ(trail->getName(), "TrailFromTo sparkle");
        auto* effect = dynamic_cast<QV::ParticleEffect*>(parent->getFirstChild());
        ASSERT_NE(effect, nullptr);
        // The particle effect is held here so it outlives the group's removal of it.
        QV::SmartPtr<QV::ParticleEffect> held(effect);
        EXPECT_EQ(effect->emitterPosition, (QV::Point_t<float>{100.0f, 200.0f}));
        // The emitter is switched off by hand; the flight's first frame must switch it back on.
        effect->setEmitterEnabled(false);
        frame(150);
        // After 150 ms the emitter is on again, and only the emitter point has moved along the
        // curve, not the node.
        EXPECT_TRUE(effect->getEmitterEnabled());
        EXPECT_NEAR(effect->emitterPosition.x, c.half.x, 0.01f);
        EXPECT_NEAR(effect->emitterPosition.y, c.half.y, 0.01f);
        EXPECT_FLOAT_EQ(effect->getX(), 0.0f) << "the node itself stays";
        frame(150);
        // After 300 ms the emitter point sits exactly at the end.
        EXPECT_EQ(effect->emitterPosition, (QV::Point_t<float>{200.0f, 300.0f}));
        frame(74);
        EXPECT_TRUE(effect->getEmitterEnabled());
        frame(1);
        // The emitter stays on for 75 ms after arrival, so it goes off between 374 and 375 ms.
        EXPECT_FALSE(effect->getEmitterEnabled()) << "75 ms after the flight";
        frame(299);
        EXPECT_FALSE(trail->isFinished());
        frame(1);
        // The group ends 300 ms after the emitter goes off, 675 ms in all.
        EXPECT_TRUE(trail->isFinished());
    }
}

TEST_F(EffectBuildersTest, ASpritesLuaPopPassesItsOptionsInTheBuildersOrder) {
    QV::SmartPtr<SpriteExt> sprite(new SpriteExt(10.0f, 10.0f));
    sprite->setName("bubble");
    sprite->setSize(20.0f, 20.0f);
    scene->addChild(sprite.get());
    app->getLuaState()->getGlobals()["bubble"] = sprite->getLuaTable();
    struct Case {
        const char* options;
        // 430 ms of pop plus the delays. delayBefore 100.9 is cut to 100, so 100 + 430 + 50 = 580.
        int32_t until;   // ms until the pop has run out
        bool shows;      // while it runs
        bool visible;    // afterwards
        bool gone;
        float scale;
    };
    // Lua truth decides the options: 'yes' and 1 both count as true. With popIn false the hidden
    // sprite is never shown while the pop runs.
    const Case cases[] = {
        {"", 430, true, true, false, 1.0f},
        {"{ delayBefore = 100.9, delayAfter = 50 }", 580, true, true, false, 1.0f},
        {"{ remove = true, popIn = 'yes' }", 430, true, false, true, 0.0f},
        {"{ popIn = false, popOut = true, hide = 1 }", 430, false, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        if (!sprite->getParent()) scene->addChild(sprite.get());
        sprite->setObsolete(false);
        // The sprite starts hidden, so any visibility while the pop runs comes from popIn.
        sprite->setVisible(false);
        sprite->setScale(1.0f);
        EXPECT_EQ(lua(std::string("local g = bubble:pop(") + c.options + "); return g and g.name").toString(),
                  "Pop bubble");
        frame(c.until - 1);
        EXPECT_EQ(sprite->isVisible(), c.shows) << "popIn (the default) shows it";
        // One more 1 ms frame brings the pop to its end, and a 0 ms frame follows before the end
        // state is read.
        frame(1);
        frame(0);
        EXPECT_EQ(sprite->isVisible(), c.visible);
        EXPECT_EQ(gone(*sprite), c.gone);
        EXPECT_FLOAT_EQ(sprite->scaleX, c.scale);
    }
}

TEST_F(EffectBuildersTest, WithoutASceneNothingIsBuiltOrChanged) {
    QV::SmartPtr<QV::GameNode> parent(new QV::GameNode());
    // Removing the scene manager accessor leaves the builders no current scene. The previous
    // accessor is restored at the end.
    const QV::SceneManagerAccessor previous = QV::setApplicationSceneManagerAccessor(nullptr);
    node->setScale(1.0f);
    EXPECT_EQ(addPopAnimation(node.get(), 0, 0, true, true, false, false), nullptr);
    EXPECT_EQ(addPopDialogInAnimation(node.get()), nullptr);
    EXPECT_EQ(addPopDialogOutAnimation(node.get(), 0), nullptr);
    EXPECT_EQ(addTrailAnimation(parent.get(), {0, 0}, {1, 1}, "e", {0, 0}, "r"), nullptr);
    addFlyToAnimation(parent.get(), "heart", 0, 0, 1);
    // Without a scene, the hearts are not added to the parent either.
    EXPECT_EQ(parent->getFirstChild(), nullptr);
    EXPECT_FLOAT_EQ(node->color.a, 1.0f);
    EXPECT_FLOAT_EQ(node->scaleX, 1.0f);
    // A null node also gets null back, even with the scene accessor restored to null.
    EXPECT_EQ(addPopAnimation(nullptr, 0, 0, false, true, false, false), nullptr);
    QV::setApplicationSceneManagerAccessor(previous);
}

}  // namespace
