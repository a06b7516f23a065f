// What a level sprite shows besides its animation: overhead icons (their pop modes, the same
// image kept, their place above the sprite, their alpha in stories), the shadow found by name and
// kept in step, the floater and hint points, the blink, the hit test and the pick priority.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/modifiers/ModifierBlink.h"
#include "engine/modifiers/ModifierFrame.h"
#include "engine/modifiers/ModifierGroup.h"
#include "engine/render/AnchorValue.h"
#include "tests/game/level/SpriteLooksSupport.h"

namespace {

using looks::AnsweringLevel;
using looks::ImageSpec;
using looks::LooksTest;

// Set on an overhead whose pop animation is over, and clear while it still moves. A kPopNever
// overhead has it at once; a popping one gets it only when its pop-in ends, as the 710 ms checks
// below show.
constexpr uint32_t kSettled = SpriteExt::kOverheadSettledFlag;

// Each test starts with a level that holds these images and the sprite "girl" at (300, 400),
// anchored at the bottom. The overhead placement below depends on that anchor: an image 120 high
// puts the icon near y 275.
class OverheadTest : public LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        // When the base SetUp failed fatally, the application is half built, so nothing more is
        // set up.
        if (HasFatalFailure()) return;
        // Each spec gives a name, its section, a frame count, a width and a height. looks::shape
        // reads these back as frames × width × height, so icon_a shows as "2x20x20". The icons
        // live in gamescene or props, and the sprite images live in "s".
        shop = start({{"icon_a", "gamescene", 2, 20, 20},
                      {"icon_b", "gamescene", 1, 24, 24},
                      {"bell", "props", 1, 16, 16},
                      {"girl", "s", 4, 40, 120},
                      {"tiny", "s", 1, 40, 50},
                      {"wide", "s", 1, 60, 50},
                      {"square40", "s", 1, 40, 40},
                      {"square50", "s", 1, 50, 50},
                      {"square60", "s", 1, 60, 60},
                      {"holed", "s", 1, 30, 30, 0xFF00FF00u, true}});
        ASSERT_NE(shop, nullptr);
        girl = sprite("s", "girl", 300.0f, 400.0f);
        // A bottom anchor makes the sprite stand on its y of 400, so its image spans y 280 to 400.
        // The overhead cases below are measured from that.
        girl->setAnchorKind(QV::AnchorValue::kBottom);
    }
    void TearDown() override {
        // The fixture's share of the sprite is dropped before the base tears down the level that
        // holds it.
        girl.reset();
        LooksTest::TearDown();
    }
    // What the overhead is: its base animation and scale, "-" without one.
    std::string overheadText() const {
        // The scale is printed to one decimal so that the pop's states show as text: 0.0 before
        // the pop-in, 1.1 at its overshoot, and 1.0 once settled.
        if (!girl->overhead) return "-";
        char scale[16];
        std::snprintf(scale, sizeof scale, "%.1f", girl->overhead->scaleX);
        return girl->overhead->getBaseAnimation().str() + "@" + scale;
    }
    // Removal may mark a node obsolete or take it off its parent, so either one counts as gone.
    static bool gone(const QV::GameNode& node) { return node.isObsolete() || !node.getParent(); }

    AnsweringLevel* shop = nullptr;
    QV::SmartPtr<SpriteExt> girl;
};

TEST_F(OverheadTest, AnIdNamesAnImageInGamesceneOrInItsOwnSection) {
    // With no section in the id, the image is looked up in gamescene.
    girl->createOverhead("icon_a", nullptr, "", SpriteExt::kPopNever);
    ASSERT_NE(girl->overhead, nullptr);
    EXPECT_EQ(girl->overhead->defaultSection, "gamescene");
    EXPECT_EQ(looks::shape(*girl->overhead), "2x20x20");
    EXPECT_EQ(girl->overhead->anchor.kind, QV::AnchorValue::kBottom);
    EXPECT_EQ(girl->overhead->getParent(), shop->guiLayer.get()) << "the interface layer holds it";
    EXPECT_TRUE(girl->overhead->hasFlag(kSettled));
    // The form "name:section" names the section, and it replaces the overhead made just above.
    girl->createOverhead("bell:props", nullptr, "", SpriteExt::kPopNever);
    EXPECT_EQ(girl->overhead->defaultSection, "props");
    EXPECT_EQ(looks::shape(*girl->overhead), "1x16x16");
    // A missing image gives an overhead that shows nothing; an empty id gives none at all.
    girl->createOverhead("nothing", nullptr, "", SpriteExt::kPopNever);
    ASSERT_NE(girl->overhead, nullptr);
    EXPECT_EQ(girl->overhead->getImage(), nullptr);
    // An empty id leaves the existing overhead in place rather than clearing it.
    QV::SmartPtr<SpriteExt> kept = girl->overhead;
    girl->createOverhead("", nullptr, "", SpriteExt::kPopNever);
    EXPECT_EQ(girl->overhead, kept);
}

TEST_F(OverheadTest, ReplacingAnOverheadFollowsThePopMode) {
    // The new overhead's scale and flag and the old one's state at 0, 279, 400, 431 (the old
    // one's pop-out of 430 ms over) and 710 ms (the new one's pop-in of 280 + 430 ms over).
    struct Case {
        const char* name;
        int32_t mode;
        const char* states[5];
    };
    const Case cases[] = {
        {"never: no animation",
         SpriteExt::kPopNever,
         {"icon_b@1.0 old:gone settled", "icon_b@1.0 old:gone settled", "icon_b@1.0 old:gone settled",
          "icon_b@1.0 old:gone settled", "icon_b@1.0 old:gone settled"}},
        {"if_new: the old one vanishes, the new one waits 280 ms",
         SpriteExt::kPopIfNew,
         {"icon_b@0.0 old:gone moving", "icon_b@0.0 old:gone moving", "icon_b@1.1 old:gone moving",
          "icon_b@1.1 old:gone moving", "icon_b@1.0 old:gone settled"}},
        {"always: the old one pops out while the new one waits",
         SpriteExt::kPopAlways,
         {"icon_b@0.0 old:shown moving", "icon_b@0.0 old:shown moving", "icon_b@1.1 old:shown moving",
          "icon_b@1.1 old:gone moving", "icon_b@1.0 old:gone settled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing at once clears what the previous case left. The icon_a made next with kPopNever
        // is then settled, so each case starts from the same old overhead.
        girl->removeOverhead(false);
        girl->createOverhead("icon_a", nullptr, "", SpriteExt::kPopNever);
        QV::SmartPtr<SpriteExt> old = girl->overhead;
        girl->createOverhead("icon_b", nullptr, "", c.mode);
        auto state = [&] {
            return overheadText() + " old:" + (gone(*old) ? "gone" : "shown") + " " +
                   (girl->overhead->hasFlag(kSettled) ? "settled" : "moving");
        };
        // These are deltas passed to frame(), not times. Their running sums are 0, 279, 400, 431
        // and 710 ms, the checkpoints named in the comment above.
        const int32_t steps[] = {0, 279, 121, 31, 279};
        for (int i = 0; i < 5; ++i) {
            // A step of 0 calls no frame, so the first check sees the state right after
            // createOverhead returns.
            if (steps[i] > 0) frame(steps[i]);
            EXPECT_EQ(state(), c.states[i]) << "step " << i;
        }
    }
}

TEST_F(OverheadTest, TheSameImageKeepsTheNodeButIsAttachedAndAnimatedAgain) {
    // The frame time is set before the overhead exists, and the first frame animation is expected
    // to carry it (150 ms).
    girl->setOverheadFrameTime(150);
    girl->createOverhead("icon_a", nullptr, "", SpriteExt::kPopIfNew);
    // This advances well past the 280 ms wait of kPopIfNew, so the first node is the one shown and
    // re-created below.
    frame(430);
    QV::SmartPtr<SpriteExt> first = girl->overhead;
    const boost::shared_ptr<QV::ModifierFrame> firstAnimation = girl->overheadAnimation;
    ASSERT_NE(firstAnimation, nullptr);
    EXPECT_EQ(firstAnimation->getFrameTime(), 150);
    QV::SmartPtr<QV::GameNode> holder(new QV::GameNode());
    shop->addChild(holder.get());
    // The same image with a different parent keeps the node but moves it under the holder.
    girl->createOverhead("icon_a", holder.get(), "", SpriteExt::kPopIfNew);
    EXPECT_EQ(girl->overhead, first);
    EXPECT_EQ(overheadText(), "icon_a@1.0") << "its pop does not play again";
    EXPECT_EQ(first->getParent(), holder.get());
    EXPECT_NE(girl->overheadAnimation, firstAnimation) << "a new frame animation";
    // The replaced frame animation is taken out of its group. Without that, two animations would
    // drive the same node.
    EXPECT_EQ(firstAnimation->getParent(), nullptr) << "the old one has left its group";
    // One frame time of 150 ms on the new animation moves the overhead from frame 0 to frame 1.
    frame(150);
    EXPECT_EQ(first->getFrame(), 1);
}

TEST_F(OverheadTest, TheOverheadStandsAboveTheImageOrOnItsFloor) {
    struct Case {
        const char* name;
        std::function<void(SpriteExt&, LevelLayer*)> arrange;
        float x, y;  // the overhead's place
        bool inGameLayer;
    };
    const Case cases[] = {
        // The anchor at the bottom of an image 120 high: 120 up, and 5 more.
        {"in the interface layer", [](SpriteExt&, LevelLayer*) {}, 300.0f, 275.0f, false},
        {"a fixed y",
         [](SpriteExt& s, LevelLayer*) {
             // The x offset adds to the sprite's x: 300 + 7 = 307. The fixed y gives 365, which
             // fits 400 − 30 − 5.
             s.setOverheadPositionX(7.0f);
             s.setOverheadPositionY(-30.0f);
         },
         307.0f, 365.0f, false},
        {"floor-sorted in the game layer",
         [](SpriteExt& s, LevelLayer* gameLayer) {
             // In the game layer, the overhead is placed at 280 = 400 − 120, without the extra 5
             // used in the interface layer. It is sorted by a floor 10 above the sprite's.
             s.setOverheadParent(gameLayer);
             s.overheadFloor = 10.0f;
         },
         300.0f, 280.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<SpriteExt> s = sprite("s", "girl", 300.0f, 400.0f);
        s->setAnchorKind(QV::AnchorValue::kBottom);
        // The arrangement runs before createOverhead, so the overhead is made with these settings
        // already in place.
        c.arrange(*s, shop->getGameLayer());
        s->createOverhead("icon_a", nullptr, "", SpriteExt::kPopNever);
        ASSERT_NE(s->overhead, nullptr);
        EXPECT_FLOAT_EQ(s->overhead->getX(), c.x);
        EXPECT_FLOAT_EQ(s->overhead->getY(), c.y);
        EXPECT_EQ(s->overhead->getParent() == shop->getGameLayer(), c.inGameLayer);
        if (c.inGameLayer) {
            EXPECT_FLOAT_EQ(s->overhead->getWorldFloor(), s->getWorldFloor() + 10.0f);
        }
        // Moving the sprite moves the overhead with it.
        s->setX(320.0f);
        // Moving the sprite 20 to the right moves its overhead by the same 20, whichever layer
        // holds it.
        EXPECT_FLOAT_EQ(s->overhead->getX(), c.x + 20.0f);
        // Each case's sprite loses its overhead and is marked obsolete, so nothing carries over
        // into the next case.
        s->removeOverhead(false);
        s->setObsolete(true);
    }
}

TEST_F(OverheadTest, RemovingGoesAtOnceOrPopsOut) {
    struct Case {
        const char* name;
        bool animated;
        bool showing;
        bool goneAtOnce;
    };
    const Case cases[] = {
        {"at once", false, true, true},
        {"popping out", true, true, false},
        {"a hidden overhead goes at once, popped or not", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        girl->createOverhead("icon_b", nullptr, "", SpriteExt::kPopNever);
        QV::SmartPtr<SpriteExt> old = girl->overhead;
        // Visibility is set before removal because a hidden overhead skips the pop-out even when
        // one is asked for.
        old->setVisible(c.showing);
        girl->removeOverhead(c.animated);
        EXPECT_EQ(girl->overhead, nullptr);
        EXPECT_EQ(gone(*old), c.goneAtOnce);
        // An overhead removed at once must not be left visible.
        EXPECT_FALSE(c.goneAtOnce && old->isVisible());
        // 430 ms covers the pop-out. After the extra 1 ms frame, every case expects the old
        // overhead gone and hidden.
        frame(430);
        frame(1);
        EXPECT_TRUE(gone(*old));
        EXPECT_FALSE(old->isVisible());
    }
    // From Lua: no argument pops out, false goes at once.
    setGlobal("girl", girl.get());
    girl->createOverhead("icon_b", nullptr, "", SpriteExt::kPopNever);
    QV::SmartPtr<SpriteExt> popped = girl->overhead;
    // With no argument, removeOverhead from Lua pops out, so the node is still attached right
    // after the call.
    lua("girl:removeOverhead()");
    EXPECT_FALSE(gone(*popped));
    girl->createOverhead("icon_a", nullptr, "", SpriteExt::kPopNever);
    QV::SmartPtr<SpriteExt> dropped = girl->overhead;
    lua("girl:removeOverhead(false)");
    EXPECT_TRUE(gone(*dropped));
}

TEST_F(OverheadTest, DuringAStoryTheOverheadTakesTheLevelsAlphaUnlessShownInStories) {
    setGlobal("girl", girl.get());
    lua("girl:createOverhead({ 'icon_a', doPop = 'never' })");
    ASSERT_NE(girl->overhead, nullptr);
    // The overhead's alpha is set on tick, so each check follows a tick of 16 ms.
    girl->tick(16);
    EXPECT_FLOAT_EQ(girl->overhead->color.a, 1.0f);
    // Outside a story the alpha is 1. Inside this story it drops to 0.25.
    shop->startStory(false, false);
    girl->tick(16);
    EXPECT_FLOAT_EQ(girl->overhead->color.a, 0.25f);
    // A table without an id or a sprite sets no overhead but still marks the one there.
    lua("girl:createOverhead({ showDuringStory = true })");
    EXPECT_EQ(girl->overhead->getBaseAnimation().str(), "icon_a");
    girl->tick(16);
    EXPECT_FLOAT_EQ(girl->overhead->color.a, 1.0f);
    shop->endStory(false);
    // With the story ended and the flag cleared, the tick resets the hand-set 0.5 to full alpha.
    lua("girl.overhead.showDuringStory = nil");
    girl->overhead->setAlpha(0.5f);
    girl->tick(16);
    EXPECT_FLOAT_EQ(girl->overhead->color.a, 1.0f);
}

TEST_F(OverheadTest, LuaOverheadsTakeNamesPositionsAndSprites) {
    setGlobal("girl", girl.get());
    // A ready-made sprite is built here to be handed over as the overhead itself in the fourth
    // case.
    QV::SmartPtr<SpriteExt> icon(new SpriteExt());
    icon->defaultSection = "gamescene";
    icon->setBaseAnimation("icon_b");
    setGlobal("icon", icon.get());
    QV::SmartPtr<QV::GameNode> holder(new QV::GameNode());
    shop->addChild(holder.get());
    setGlobal("holder", holder.get());
    struct Case {
        const char* call;
        const char* overhead;
        bool popping;
        bool inHolder;
    };
    // A string id pops by default (scale 0.0, still moving). An unknown mode string pops as well.
    // The call with true leaves the current overhead and its state unchanged.
    const Case cases[] = {
        {"girl:createOverhead('icon_a')", "icon_a@0.0", true, false},
        {"girl:createOverhead({ id = 'bell:props', doPop = 'never', parent = holder })", "bell@1.0", false, true},
        {"girl:createOverhead({ 'icon_a', '', 'unknown mode' })", "icon_a@0.0", true, false},
        {"girl:createOverhead({ sprite = icon, doPop = 'never' })", "icon_b@1.0", false, false},
        {"girl:createOverhead(true)", "icon_b@1.0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        lua(c.call);
        EXPECT_EQ(overheadText(), c.overhead);
        // A popping overhead is one without the settled flag.
        EXPECT_EQ(!girl->overhead->hasFlag(kSettled), c.popping);
        EXPECT_EQ(girl->overhead->getParent() == holder.get(), c.inHolder);
    }
    // The sprite given in the table becomes the overhead itself, as the same node rather than
    // another made from its image.
    EXPECT_EQ(girl->overhead, icon);
}

class ShadowTest : public LooksTest {
protected:
    void SetUp() override {
        LooksTest::SetUp();
        if (HasFatalFailure()) return;
        std::vector<ImageSpec> images;
        // s1 has every shadow, s2 loses the longest, s3 keeps only the shortest, s4 has none.
        for (const char* section : {"s1", "s2", "s3", "s4"}) {
            images.push_back({"A", section, 4, 30, 40});
            images.push_back({"A_B_C", section, 4, 30, 40});
            images.push_back({"A_B", section, 4, 30, 40});
        }
        // s1 holds shadows at all three lengths, s2 lacks A_B_C_shadow, s3 has only A_shadow, and
        // s4 has none. Each shadow is 2 frames of 30 × 8.
        for (const char* name : {"A_B_C_shadow", "A_B_shadow", "A_shadow"}) images.push_back({name, "s1", 2, 30, 8});
        for (const char* name : {"A_B_shadow", "A_shadow"}) images.push_back({name, "s2", 2, 30, 8});
        images.push_back({"A_shadow", "s3", 2, 30, 8});
        // A shadow image in another section, used below by name.
        images.push_back({"mat", "props", 1, 50, 6});
        shop = start(images);
    }
    AnsweringLevel* shop = nullptr;
};

TEST_F(ShadowTest, TheShadowIsTheLongestShadowNameFoundFromTheShownOne) {
    struct Case {
        const char* section;
        const char* shadow;
    };
    // From the shown name "A_B_C", names are tried longest first: A_B_C_shadow, then A_B_shadow,
    // then A_shadow. The first one found wins, and s4 ends with no shadow.
    const Case cases[] = {{"s1", "A_B_C_shadow"}, {"s2", "A_B_shadow"}, {"s3", "A_shadow"}, {"s4", "-"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        QV::SmartPtr<SpriteExt> s = sprite(c.section, "A", 70.0f, 90.0f);
        // Playing "B_C" on base "A" shows "A_B_C", the name the shadow search starts from.
        s->playAnimation("B_C", -1, Animation::kStay, 100, false);
        ASSERT_EQ(s->animationFull.str(), "A_B_C");
        EXPECT_EQ(s->shadow ? s->shadow->getBaseAnimation().str() : std::string("-"), c.shadow);
        if (s->shadow) {
            // The shadow lives in the game layer beside the sprite, not under it, so it can be
            // sorted apart from it.
            EXPECT_EQ(s->shadow->getParent(), shop->getGameLayer()) << "a sibling, not a child";
            EXPECT_EQ(s->shadow->getName(), "sprite - Shadow");
            EXPECT_EQ(s->shadow->defaultSection, c.section);
            EXPECT_EQ(looks::shape(*s->shadow), "2x30x8");
            // Its floor is the floor offset minus its height: 0 − 8 = −8.
            EXPECT_FLOAT_EQ(s->shadow->getFloor(), -8.0f) << "its offset 0 minus its height";
        }
        s->setObsolete(true);
    }
}

TEST_F(ShadowTest, TheShadowFollowsTheSprite) {
    // The sprite sits under a parent at (1000, 2000), so the shadow's world position includes the
    // parent's: 1000 + 70 and 2000 + 90.
    QV::SmartPtr<SpriteExt> parent(new SpriteExt(1000.0f, 2000.0f));
    shop->getGameLayer()->addChild(parent.get());
    QV::SmartPtr<SpriteExt> s(new SpriteExt(70.0f, 90.0f));
    s->setName("walker");
    s->defaultSection = "s1";
    parent->addChild(s.get());
    s->setBaseAnimation("A");
    s->playAnimation("B", -1, Animation::kStay, 100, false);
    ASSERT_NE(s->shadow, nullptr);
    QV::SmartPtr<SpriteExt> shadow = s->shadow;
    EXPECT_EQ(shadow->getBaseAnimation().str(), "A_B_shadow");
    // In the game layer at the sprite's world position, its parent's added.
    EXPECT_FLOAT_EQ(shadow->getX(), 1070.0f);
    EXPECT_FLOAT_EQ(shadow->getY(), 2090.0f);
    // Each change made to the sprite below is expected to reach the shadow straight away, with no
    // tick in between.
    s->setPosition(80.0f, 95.0f);
    EXPECT_FLOAT_EQ(shadow->getX(), 1080.0f);
    EXPECT_FLOAT_EQ(shadow->getY(), 2095.0f);
    s->setFrame(3);
    // A sprite frame past the shadow's two frames still maps to a shadow frame, here 1.
    EXPECT_EQ(shadow->getFrame(), 1) << "frame 3 of a 2-frame shadow";
    s->setAlpha(0.4f);
    EXPECT_FLOAT_EQ(shadow->color.a, 0.4f);
    s->setAnchorKind(QV::AnchorValue::kBottom);
    EXPECT_EQ(shadow->anchor.kind, QV::AnchorValue::kBottom);
    s->setVisible(false);
    EXPECT_FALSE(shadow->isVisible());
    s->setVisible(true);
    setGlobal("s", s.get());
    lua("s.shadowVisible = false");
    EXPECT_FALSE(shadow->isVisible());
    // Floor offset 5 minus height 8 gives −3.
    lua("s.shadowVisible = true; s.shadowFloorOffset = 5");
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_FLOAT_EQ(shadow->getFloor(), -3.0f);
    // A name set explicitly, with its section.
    s->setShadowResource("mat:props");
    EXPECT_EQ(s->shadow, shadow) << "the same shadow sprite";
    EXPECT_EQ(shadow->getBaseAnimation().str(), "mat");
    EXPECT_EQ(looks::shape(*shadow), "1x50x6");
    // A scripted name when none is set.
    s->setShadowResource("");
    lua("function s:getShadowResource() return 'A_shadow' end");
    s->updateShadow();
    EXPECT_EQ(shadow->getBaseAnimation().str(), "A_shadow");
}

TEST_F(ShadowTest, AShadowIsLostWhenNoNameIsFoundOrThereIsNoLevel) {
    QV::SmartPtr<SpriteExt> s = sprite("s1", "A", 70.0f, 90.0f);
    s->playAnimation("B_C", -1, Animation::kStay, 100, false);
    QV::SmartPtr<SpriteExt> shadow = s->shadow;
    ASSERT_NE(shadow, nullptr);
    // A name that no image has drops the shadow and marks the old node obsolete.
    s->setShadowResource("missing_shadow");
    EXPECT_EQ(s->shadow, nullptr);
    EXPECT_TRUE(shadow->isObsolete());

    // A shorter name that is the shown animation itself is not its own shadow.
    QV::SmartPtr<SpriteExt> self = sprite("s1", "A_shadow", 70.0f, 90.0f);
    EXPECT_EQ(self->animationFull.str(), "A_shadow");
    EXPECT_EQ(self->shadow, nullptr);
    // "A_x" has no image, and its shortened candidate is the shown "A_shadow" itself, so no shadow
    // results.
    self->setShadowResource("A_x");
    EXPECT_EQ(self->shadow, nullptr);
    self->setShadowResource("A_x_shadow");
    EXPECT_EQ(self->shadow, nullptr) << "a name ending in _shadow is not shortened";

    // An empty name brings back the search from the shown animation, so s has a shadow again
    // before the level goes.
    s->setShadowResource("");
    ASSERT_NE(s->shadow, nullptr);
    shadow = s->shadow;
    // With no current level, the next update drops the shadow and marks it obsolete.
    Level::unloadCurrent();
    s->updateShadow();
    EXPECT_EQ(s->shadow, nullptr);
    EXPECT_TRUE(shadow->isObsolete());
}

using HitTest = OverheadTest;

TEST_F(HitTest, APointIsInsideTheFramesRectangleTransparentPixelsIncluded) {
    QV::SmartPtr<SpriteExt> s = sprite("s", "holed", 100.0f, 100.0f);
    struct Case {
        float x, y;
        bool inside;
    };
    // A 30 × 30 frame at (100, 100); its left column is transparent.
    const Case cases[] = {{100.0f, 100.0f, true}, {100.5f, 110.0f, true}, {129.9f, 129.9f, true},
                          {130.0f, 110.0f, false}, {110.0f, 130.0f, false}, {98.0f, 110.0f, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(s->isInside(c.x, c.y), c.inside) << c.x << "," << c.y;
        // The built-in test gives the same answers as isInside when no script overrides it.
        EXPECT_EQ(s->def_isInside(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    // The overhead counts as part of the sprite.
    s->createOverhead("icon_b", nullptr, "", SpriteExt::kPopNever);
    const float top = s->overhead->getY();
    // This point lies above the sprite's own 100 to 130 rectangle and is a hit only through the
    // overhead.
    EXPECT_TRUE(s->def_isInside(100.0f, top - 10.0f));
    // A sprite of no size is never hit.
    QV::SmartPtr<SpriteExt> empty(new SpriteExt(0.0f, 0.0f));
    EXPECT_FALSE(empty->isInside(0.0f, 0.0f));
}

TEST_F(HitTest, AScriptedHitTestIsAskedUntilItIsNotAFunction) {
    QV::SmartPtr<SpriteExt> s = sprite("s", "holed", 100.0f, 100.0f);
    setGlobal("s", s.get());
    // The script counts its calls and answers only by x < 0, so the two calls below get opposite
    // answers from it.
    lua("calls = 0; function s:isInside(x, y) calls = calls + 1 return x < 0 end");
    EXPECT_TRUE(s->isInside(-5.0f, 0.0f));
    EXPECT_FALSE(s->isInside(110.0f, 110.0f));
    EXPECT_EQ(lua("return calls").toNumber(), 2);
    // The built-in stays callable from Lua under def_isInside, and it hits the point the script
    // rejected.
    EXPECT_TRUE(lua("return s:def_isInside(110, 110)").toBool()) << "the built-in stays reachable";
    // Once isInside is not a function, the probe is switched off and the built-in answers.
    lua("s.isInside = 'no function'");
    EXPECT_TRUE(s->isInside(110.0f, 110.0f));
    EXPECT_FALSE(s->luaIsInsideProbe);
    lua("function s:isInside() calls = calls + 1 return false end");
    // With the probe off, a function defined later is not called, and the count stays at 2.
    EXPECT_TRUE(s->isInside(110.0f, 110.0f)) << "not looked for again";
    EXPECT_EQ(lua("return calls").toNumber(), 2);
    // Without an own function the class's built-in node method does not answer for it.
    QV::SmartPtr<SpriteExt> plain = sprite("s", "holed", 100.0f, 100.0f);
    // A sprite with no script function also ends with its probe off after one call.
    EXPECT_TRUE(plain->isInside(110.0f, 110.0f));
    EXPECT_FALSE(plain->luaIsInsideProbe);
}

TEST_F(HitTest, SmallSpritesGetAHundredMoreOfPickPriority) {
    struct Case {
        const char* base;
        float stored;
        float priority;
    };
    // tiny and square40, both 40 wide, read back 100 above the stored value. wide, square50 and
    // square60, 50 or 60 wide, read back unchanged.
    const Case cases[] = {{"tiny", 0.0f, 100.0f},    {"tiny", 7.0f, 107.0f},    {"wide", 7.0f, 7.0f},
                          {"square40", 3.0f, 103.0f}, {"square50", 3.0f, 3.0f}, {"square60", 3.0f, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        QV::SmartPtr<SpriteExt> s = sprite("s", c.base);
        setGlobal("s", s.get());
        lua("s.isInsidePriority = " + std::to_string(c.stored));
        EXPECT_FLOAT_EQ(lua("return s.isInsidePriority").toNumber(), c.priority);
    }
}

TEST_F(OverheadTest, PointsForFloatersHintsAndTheWorldPosition) {
    QV::SmartPtr<SpriteExt> parent(new SpriteExt(1000.0f, 2000.0f));
    shop->getGameLayer()->addChild(parent.get());
    QV::SmartPtr<SpriteExt> s(new SpriteExt(30.0f, 40.0f));
    s->defaultSection = "s";
    parent->addChild(s.get());
    s->setBaseAnimation("wide");
    setGlobal("s", s.get());
    // The level's offset and scale leave worldX and worldY at the parent's position plus the
    // sprite's (1030, 2040). The floater offset is divided by the scale of 2: 1030 + 4/2 and 2040
    // − 8/2.
    shop->setPosition(5.0f, 6.0f);
    shop->setScale(2.0f);
    struct Case {
        const char* code;
        const char* result;
    };
    const Case cases[] = {
        {"return s.worldX .. ',' .. s.worldY", "1030,2040"},
        // In the level's own units: the screen offset from the level, unscaled.
        {"s.floaterPosition = { 4, -8 }; local p = s.floaterPosition; return p.x .. ',' .. p.y", "1032,2036"},
        {"local p = s.hintDialogPos; return p.x .. ',' .. p.y", "30,25"},
        {"local p = s.hintArrowPosition; return p.x .. ',' .. p.y", "30,0"},
        {"s.hintArrowPosition = { 2, 3 }; s.anchor = 'center'; local p = s.hintArrowPosition; "
         "return p.x .. ',' .. p.y",
         "32,28"},
        {"return s.calcSection", "s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(lua(c.code).toString(), c.result);
    }
    // Above a shown overhead the arrow points higher.
    s->hintArrowPosition = {0.0f, 0.0f};
    s->createOverhead("bell:props", nullptr, "", SpriteExt::kPopNever);
    EXPECT_EQ(lua("local p = s.hintArrowPosition; return p.x .. ',' .. p.y").toString(), "30,0")
        << "20 - 16 is not below 0";
    // icon_b is 24 high, and 20 − 24 = −4 is below 0, so the arrow rises to y −4.
    s->createOverhead("icon_b", nullptr, "", SpriteExt::kPopNever);
    EXPECT_EQ(lua("local p = s.hintArrowPosition; return p.x .. ',' .. p.y").toString(), "30,-4");
}

TEST_F(OverheadTest, BlinksRunUnderTheLevelsAnimationRoot) {
    // One blink with defaults and one with alphas 0.8 and 0.2 over 2 blinks. Both should land as
    // modifiers under the level's animation root.
    girl->blink();
    girl->blink(0.8f, 0.2f, 2);
    const QV::QVVector<QV::ModifierPtr>& contents = shop->getAnimationRoot()->getContents();
    std::vector<boost::shared_ptr<QV::ModifierBlink>> blinks;
    for (const QV::ModifierPtr& m : contents) {
        if (auto blink = boost::dynamic_pointer_cast<QV::ModifierBlink>(m)) blinks.push_back(blink);
    }
    ASSERT_EQ(blinks.size(), 2u);
    EXPECT_EQ(blinks[0]->getClient().get(), girl.get());
    // The limits fit two phases per blink: 3 blinks give 6 and 2 give 4.
    EXPECT_EQ(blinks[0]->getLimit(), 6) << "three blinks ending where they began";
    EXPECT_EQ(blinks[1]->getLimit(), 4);
    frame(16);
    // After a frame, the blink has moved the sprite's alpha without going above 1.
    EXPECT_LE(girl->color.a, 1.0f);
}

// The sprite's own blink: 1 to 0 in 100 ms, straight back in 50, 100 ms at 1, three times, the
// fades eased by 3a^2 - 2a^3; it ends at alpha 1.
TEST_F(OverheadTest, TheSpritesBlinkHasItsDefaultPhasesAndEasing) {
    // This blink is taken from the animation root and driven by hand below, so no other frame work
    // changes the alpha.
    girl->blink();
    boost::shared_ptr<QV::ModifierBlink> blink;
    for (const QV::ModifierPtr& m : shop->getAnimationRoot()->getContents()) {
        if (auto found = boost::dynamic_pointer_cast<QV::ModifierBlink>(m)) blink = found;
    }
    ASSERT_TRUE(blink);
    struct Step {
        int32_t dt;
        float alpha;
        bool finished;
    };
    // At 25 ms, a = 0.25 eases to 3(0.0625) − 2(0.015625) = 0.15625, giving alpha 0.84375. At 110
    // ms, 10/50 = 0.2 eases to 0.104. Each cycle lasts 100 + 50 + 100 ms. At 649 ms, the third
    // fade back is at a = 0.98, eased to 0.998816. It ends at 650 ms with no final hold.
    const Step steps[] = {
        {25, 0.84375f, false},  // a quarter of the fade to 0: eased 0.15625, not 0.25
        {25, 0.5f, false},      {50, 0.0f, false},  // no hold at 0
        {10, 0.104f, false},    // a fifth of the way back
        {40, 1.0f, false},      // holding at 1
        {499, 0.998816f, false},  // the third fade back, one ms short
        {1, 1.0f, true},
    };
    int32_t t = 0;
    for (const Step& step : steps) {
        t += step.dt;
        SCOPED_TRACE(t);
        blink->update(step.dt);
        EXPECT_NEAR(girl->color.a, step.alpha, 1e-4f);
        EXPECT_EQ(blink->isFinished(), step.finished);
    }
}

// A blink made for a node: fades of 100 ms (A to B) and 50 ms (back), holds of 30 ms at B and
// 20 ms at A, linear. One blink ending at A ends on entering the hold at A; ending at B takes
// the next hold at A and fade to B as well.
TEST_F(OverheadTest, MakeBlinkModifierRunsItsPhasesAndEndsOnTheChosenAlpha) {
    // The root's size is kept, to show afterwards that making a blink by hand adds nothing to it.
    const int rootContents = shop->getAnimationRoot()->getContents().size();
    struct Step {
        int32_t dt;
        float alpha;
    };
    struct Case {
        const char* name;
        bool endAtA;
        std::vector<Step> steps;
        int32_t finishedAt;
        float endAlpha;
    };
    // At 50 ms alpha is 1 − 0.8 × 0.5 = 0.6. From 100 to 130 ms it holds at 0.2. At 150 ms it is
    // 20/50 of the way back, 0.52, and it reaches 1 at 180. Ending at B adds the hold at A until
    // 200 and a fade to 0.2 that is 0.68 at 240 and ends at 300.
    const Case cases[] = {
        {"ending at A",
         true,
         {{0, 1.0f}, {50, 0.6f}, {60, 0.2f}, {40, 0.52f}},
         180,
         1.0f},
        {"ending at B",
         false,
         {{0, 1.0f}, {50, 0.6f}, {60, 0.2f}, {40, 0.52f}, {40, 1.0f}, {50, 0.68f}},
         300,
         0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        girl->setAlpha(1.0f);
        // The arguments are alphas A and B, the two fade times, the hold times at B and at A, the
        // blink count, whether to end at A, and the easing.
        boost::shared_ptr<QV::ModifierBlink> blink = makeBlinkModifier(
            QV::SmartPtr<QV::GameNode>(girl.get()), 1.0f, 0.2f, 100, 50, 30, 20, 1, c.endAtA,
            QV::FractionFunctionPair::linear());
        ASSERT_TRUE(blink);
        EXPECT_EQ(blink->getClient().get(), girl.get());
        EXPECT_FALSE(blink->getParent()) << "in no tree";
        // A fresh blink is in state 0 and has changed nothing until its first update.
        EXPECT_EQ(blink->getState(), 0u) << "not started";
        int32_t t = 0;
        for (const Step& step : c.steps) {
            t += step.dt;
            SCOPED_TRACE(t);
            blink->update(step.dt);
            EXPECT_NEAR(girl->color.a, step.alpha, 1e-5f);
            EXPECT_FALSE(blink->isFinished());
        }
        // This advances to one millisecond before the end, whatever the listed steps summed to.
        blink->update(c.finishedAt - t - 1);
        EXPECT_FALSE(blink->isFinished()) << "a millisecond before the end";
        blink->update(1);
        EXPECT_TRUE(blink->isFinished());
        EXPECT_FLOAT_EQ(girl->color.a, c.endAlpha);
    }
    // makeBlinkModifier returns its modifier without adding it to the level's animation root. The
    // caller has to drive it.
    EXPECT_EQ(shop->getAnimationRoot()->getContents().size(), rootContents) << "nothing joined the level's root";

    // Below one blink it never ends.
    for (int32_t count : {0, -1}) {
        boost::shared_ptr<QV::ModifierBlink> endless = makeBlinkModifier(
            QV::SmartPtr<QV::GameNode>(girl.get()), 1.0f, 0.0f, 10, 10, 0, 0, count, true,
            QV::FractionFunctionPair::linear());
        // 700 ms covers several full cycles of 20 ms, and a count below one still never finishes.
        for (int i = 0; i < 100; ++i) endless->update(7);
        EXPECT_FALSE(endless->isFinished()) << count;
    }
}

}  // namespace
