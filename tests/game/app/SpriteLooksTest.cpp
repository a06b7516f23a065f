// The open shop's clerk as a player sees her, in-process with frames of a fixed 16 ms and input
// pushed through the window: her idle composed from her parts with the apron drawn over it and
// the shadow of a shorter name under her, her helper's left walk drawn mirrored from the right
// one, the characters' shadows centred under their feet, and the bag that pops over the counter
// when it is clicked, with its sparkle.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/particles/ParticleEffect.h"
#include "engine/render/ImageData.h"
#include "engine/render/Renderer.h"
#include "game/app/GameScene.h"
#include "game/app/MenuScene.h"
#include "game/app/StartScene.h"
#include "game/level/SpriteExt.h"
#include "game/shift/KavLevel.h"
#include "platform/system/Log.h"
#include "tests/game/app/OpenShopFixture.h"
#include "tools/images/ClerkImages.h"
#include "tools/images/HeroImages.h"

namespace {

using SpriteLooks = gamedemo::OpenShopTest;

TEST_F(SpriteLooks, DemoClerk) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    reachOpenShop("Kim");
    if (HasFatalFailure()) return;
    KavLevel* shop = level();
    SpriteExt* clerk = shop->getSpriteExt("clerk");
    SpriteExt* helper = shop->getSpriteExt("helper");
    ASSERT_NE(clerk, nullptr);
    ASSERT_NE(helper, nullptr);

    // The names the parts composed to, the shadows found for them and the apron's layer.
    EXPECT_EQ(clerk->animationFull.str(), "clerk_idle_happy");
    ASSERT_EQ(clerk->imageLayers.size(), 1);
    ASSERT_NE(clerk->shadow, nullptr);
    EXPECT_EQ(clerk->shadow->getBaseAnimation().str(), "clerk_idle_shadow");
    EXPECT_EQ(helper->animationFull.str(), "clerk_happy_walk_right");
    EXPECT_TRUE(helper->flip & QV::GraphicsSettings::kFlipHorizontal) << "the left walk is the right one mirrored";
    ASSERT_NE(helper->shadow, nullptr);
    EXPECT_EQ(helper->shadow->getBaseAnimation().str(), "clerk_shadow");

    // Both stand at y 700 on their feet, their bottom centres: the clerk at x 424, her helper at
    // x 560.
    std::vector<uint32_t> frame = framesThenGrab(3, 16, "sprite-looks-clerk");
    const int32_t idle = clerk->getFrame();
    const int32_t walk = helper->getFrame();
    EXPECT_TRUE(shows(frame, 405, 620, clerk_demo::kIdleColours[idle])) << "the idle frame " << idle;
    EXPECT_TRUE(shows(frame, 424, 680, clerk_demo::kApronColours[idle])) << "the apron over her, frame " << idle;
    EXPECT_TRUE(shows(frame, 540, 650, clerk_demo::kFaceColour)) << "the helper's face on her left";
    EXPECT_TRUE(shows(frame, 578, 650, clerk_demo::kWalkColours[walk])) << "the walk frame " << walk;

    // A shadow takes its character's anchor, the feet: its ellipse, 44 units wide and 20 high at
    // the window's scale, lies centred on the feet line, the body in front of its upper half. The
    // head-up bar covers the floor under the clerk's feet, so it is hidden for this one frame.
    ASSERT_NE(shop->secondGuiBar, nullptr);
    shop->secondGuiBar->setVisible(false);
    frame = framesThenGrab(1, 16, "sprite-looks-shadows");
    shop->secondGuiBar->setVisible(true);
    struct Feet {
        const char* who;
        float x, y;
        uint32_t shadow;
    };
    const Feet feet[] = {{"the clerk", 424, 700, clerk_demo::kIdleShadowColour},
                         {"the helper", 560, 700, clerk_demo::kShadowColour},
                         {"the hero", 880, 688, hero_demo::kShadowColour}};
    for (const Feet& f : feet) {
        SCOPED_TRACE(f.who);
        EXPECT_TRUE(shows(frame, f.x, f.y + 4, f.shadow)) << "under the feet";
        EXPECT_TRUE(shows(frame, f.x - 16, f.y + 2, f.shadow)) << "as far to the left";
        EXPECT_TRUE(shows(frame, f.x + 16, f.y + 2, f.shadow)) << "as to the right";
        EXPECT_FALSE(shows(frame, f.x - 28, f.y + 2, f.shadow)) << "no wider than the body";
        EXPECT_FALSE(shows(frame, f.x + 28, f.y + 2, f.shadow)) << "no wider than the body";
        EXPECT_FALSE(shows(frame, f.x, f.y + 14, f.shadow)) << "flat on the floor";
        // Nothing of it above the feet, beside the body or at its shoulders.
        int above = 0;
        for (float y = f.y - 200; y < f.y - 2; y += 2) {
            for (float x = f.x - 60; x <= f.x + 100; x += 2) above += shows(frame, x, y, f.shadow) ? 1 : 0;
        }
        EXPECT_EQ(above, 0);
    }

    // Her animation runs on: 150 ms later she shows the next frame, the apron with her.
    frame = framesThenGrab(10, 16, "");
    const int32_t later = clerk->getFrame();
    EXPECT_NE(later, idle);
    EXPECT_TRUE(shows(frame, 405, 620, clerk_demo::kIdleColours[later]));
    EXPECT_TRUE(shows(frame, 424, 680, clerk_demo::kApronColours[later]));

    // A click on the counter, as a player makes it: the bag pops in over it and it sparkles.
    click(clientPixel(250, 680));
    auto* counter = dynamic_cast<SpriteExt*>(shop->getSpriteExt("counter"));
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(counter->overhead, nullptr) << "the bag";
    EXPECT_EQ(counter->overhead->getBaseAnimation().str(), "icon_bag");
    ASSERT_NE(counter->effect, nullptr);
    EXPECT_TRUE(counter->effect->isPlaying());
    frame = framesThenGrab(30, 16, "sprite-looks-counter");
    EXPECT_TRUE(counter->overhead->hasFlag(SpriteExt::kOverheadSettledFlag)) << "the pop is over";
    EXPECT_FLOAT_EQ(counter->overhead->scaleX, 1.0f);
    // The counter's top edge is at y 600; the bag stands 5 units above it, 240 units in.
    const int32_t bag = counter->overhead->getFrame();
    EXPECT_TRUE(shows(frame, 260, 580, clerk_demo::kIconColours[bag])) << "the bag's frame " << bag;
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

}  // namespace
