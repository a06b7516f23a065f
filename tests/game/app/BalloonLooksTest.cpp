// Order balloons and a dressed customer as a player sees them in the open shop, drawn into the
// window and read back: the rack's order of the day, then balloons of 1, 6 and 8 products (frame, slots, truncation marker), the
// quick-bonus fill cut away as its progress grows and shrinks, the attention meter at half after
// full, and the regular male customer's ordering strip with his traits and clothing over it.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>
#include <vector>

#include "engine/render/AnchorValue.h"
#include "game/app/GameScene.h"
#include "game/shift/KavLevel.h"
#include "game/shop/KavCharacter.h"
#include "game/shop/Order.h"
#include "game/shop/OrderBalloon.h"
#include "platform/system/Log.h"
#include "tests/game/app/OpenShopFixture.h"
#include "tools/images/BalloonImages.h"

namespace {

using BalloonLooks = gamedemo::OpenShopTest;

constexpr uint32_t kScarf = 0x06D6A0;
constexpr uint32_t kHat = 0xFFD166;
constexpr uint32_t kBelt = 0x118AB2;
constexpr uint32_t kBag = 0xEF476F;

TEST_F(BalloonLooks, Orders) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    reachOpenShop("Ada");
    if (HasFatalFailure()) return;
    auto* scene = currentAs<GameScene>();
    ASSERT_NE(scene, nullptr);

    // The day's rack wants eight pieces: its balloon shows six slots, the sixth giving way to the
    // marker, each slot with its product's icon.
    SpriteExt* rack = level()->getSpriteExt("rack");
    ASSERT_NE(rack, nullptr);
    auto* rackBalloon = dynamic_cast<OrderBalloon*>(rack->overhead.get());
    ASSERT_NE(rackBalloon, nullptr) << "the rack's order balloon";
    ASSERT_EQ(rackBalloon->slots.size(), 6);
    for (const auto& slot : rackBalloon->slots) EXPECT_NE(slot->getImage(), nullptr);
    EXPECT_FALSE(rackBalloon->slots[5]->isVisible());
    ASSERT_NE(rackBalloon->truncationMarker, nullptr);
    EXPECT_TRUE(rackBalloon->truncationMarker->isVisible());
    EXPECT_EQ(rackBalloon->frameWidth, 292);

    // Three orders shown as a customer shows them, their balloons standing on y 300 in the scene.
    std::vector<boost::shared_ptr<Order>> orders;
    std::vector<OrderBalloon*> balloons;
    const char* descriptions[] = {"{ 'scarf' }", "{ 'scarf', 'hat', 'belt', 'bag', 'scarf', 'hat' }",
                                  "{ 'scarf', 'hat', 'belt', 'bag', 'scarf', 'hat', 'belt', 'bag' }"};
    const float xs[] = {150.0f, 450.0f, 800.0f};
    for (int i = 0; i < 3; ++i) {
        auto order = boost::make_shared<Order>();
        order->setup(app->lua(std::string("return ") + descriptions[i]));
        auto* balloon = dynamic_cast<OrderBalloon*>(order->showBalloon(3, 6, false));
        ASSERT_NE(balloon, nullptr);
        balloon->setPosition(xs[i], 300.0f);
        scene->addChild(balloon);
        orders.push_back(order);
        balloons.push_back(balloon);
    }
    EXPECT_EQ(balloons[0]->frameWidth, 120);
    EXPECT_EQ(balloons[0]->frameHeight, 120);
    EXPECT_EQ(balloons[1]->frameWidth, 292);
    EXPECT_EQ(balloons[1]->frameHeight, 202);
    EXPECT_EQ(balloons[2]->slots.size(), 6);
    // The pointer hangs below the body: the balloon's top is its body and pointer above y 300.
    const float top6 = 300.0f - 202.0f - balloon_demo::kPointerHeight;
    std::vector<uint32_t> frame = framesThenGrab(2, 16, "balloon-looks-orders");
    // Six slots in two rows of three, centred at x -86, 0 and 86, 60 below the top and 82 apart.
    const uint32_t sixColours[] = {kScarf, kHat, kBelt, kBag, kScarf, kHat};
    for (int i = 0; i < 6; ++i) {
        const float x = 450.0f + (i % 3 - 1) * 86.0f;
        const float y = top6 + 60.0f + (i / 3) * 82.0f;
        EXPECT_TRUE(shows(frame, x, y, sixColours[i])) << "slot " << i;
    }
    EXPECT_TRUE(shows(frame, 450.0f - 120.0f, top6 + 101.0f, balloon_demo::kBodyColour)) << "the body between";
    EXPECT_TRUE(shows(frame, 450.0f - 140.0f, top6 + 101.0f, balloon_demo::kEdgeColour)) << "the left edge";
    EXPECT_TRUE(shows(frame, 450.0f, 300.0f - 10.0f, balloon_demo::kEdgeColour)) << "the pointer";
    // Eight wanted: the sixth cell shows the marker instead of its slot.
    EXPECT_TRUE(shows(frame, 800.0f + 86.0f, top6 + 142.0f, balloon_demo::kMarkerColour)) << "the marker";
    EXPECT_TRUE(shows(frame, 800.0f, top6 + 142.0f, kScarf)) << "the fifth slot";
    // One product: a body of 120 with the slot in its middle.
    EXPECT_TRUE(shows(frame, 150.0f, 300.0f - 20.0f - 60.0f, kScarf));

    // The quick-bonus fill over the six: shown from 7 below its top at 0, its lowest 12 at 1,
    // and from the middle at 0.5, following the progress both ways.
    OrderBalloon* six = balloons[1];
    six->createQuickBonusFill("_bonus");
    ASSERT_NE(six->quickBonusFill, nullptr);
    const float fillTop = top6;
    const float fillH = 202.0f + balloon_demo::kPointerHeight;
    const float probeX = 450.0f - 120.0f;
    struct Step {
        float progress;
        float y;
        bool gold;
    };
    const Step steps[] = {{0.0f, fillTop + 30.0f, true},         {1.0f, fillTop + 30.0f, false},
                          {1.0f, fillTop + fillH - 50.0f, false}, {0.5f, fillTop + 30.0f, false},
                          {0.5f, fillTop + fillH * 0.5f + 30.0f, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.progress) + " at y " + std::to_string(s.y));
        six->setQuickBonusProgress(s.progress);
        frame = framesThenGrab(1, 16, s.progress == 0.5f ? "balloon-looks-bonus" : "");
        EXPECT_TRUE(shows(frame, probeX, s.y, s.gold ? balloon_demo::kBonusColour : balloon_demo::kBodyColour));
    }

    // The attention meter on the single balloon: full, then half (its lower half full).
    OrderBalloon* one = balloons[0];
    one->showAttention();
    one->setAttentionProgress(1.0f);
    frame = framesThenGrab(1, 16, "");
    // The meter stands 80 high on the balloon's foot; the slot covers it down to y 250.
    EXPECT_TRUE(shows(frame, 150.0f, 300.0f - 45.0f, balloon_demo::kMeterFullColour));
    one->setAttentionProgress(0.5f);
    frame = framesThenGrab(1, 16, "balloon-looks-attention");
    EXPECT_TRUE(shows(frame, 150.0f, 300.0f - 45.0f, balloon_demo::kMeterEmptyColour)) << "the upper half empty";
    EXPECT_TRUE(shows(frame, 150.0f, 300.0f - 10.0f, balloon_demo::kMeterFullColour)) << "the lower half full";

    // A regular male customer ordering, dressed: five layers over his strip, each smaller, all
    // standing on his feet at (300, 700).
    QV::SmartPtr<KavCharacter> guest(new KavCharacter());
    guest->defaultSection = "gamescene";
    guest->setBaseAnimation("customer-regular");
    guest->setGender("male");
    for (const auto& trait : balloon_demo::kTraits) guest->addTrait(trait[0], trait[1]);
    for (const auto& item : balloon_demo::kClothing) guest->addClothing(item[0], item[1]);
    guest->playAnimation("order", -1, 0, 200, false);
    guest->setAnchor(QV::AnchorValue(QV::AnchorValue::kBottom));
    guest->setPosition(300.0f, 700.0f);
    scene->addChild(guest.get());
    EXPECT_EQ(guest->animationFull.str(), "customer-regular_male_order_down");
    EXPECT_EQ(guest->imageLayers.size(), 5);
    frame = framesThenGrab(1, 16, "balloon-looks-customer");
    struct Band {
        float y;
        uint32_t colour;
    };
    for (const Band& b : {Band{584.0f, balloon_demo::kCustomerColours[0]}, Band{592.0f, 0xD4A373},
                          Band{600.0f, 0x6F4518}, Band{608.0f, 0x111111}, Band{616.0f, 0x1D3557},
                          Band{660.0f, 0xC1121F}}) {
        EXPECT_TRUE(shows(frame, 300.0f, b.y, b.colour)) << "y " << b.y;
    }
    EXPECT_TRUE(shows(frame, 272.0f, 660.0f, balloon_demo::kCustomerColours[0])) << "his strip beside the layers";
    guest->setObsolete(true);
    for (OrderBalloon* balloon : balloons) balloon->setObsolete(true);
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

}  // namespace
