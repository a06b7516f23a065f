// A customer in the open shop as a player sees it, drawn into the window and read back: the think
// icon over its head, its order balloon, the pay icon's frame following its mood, the heart
// pulsing over it at the top mood and the thunder cloud flashing at the bottom one. The customer
// is made from the day's own customer type; its mood never drops by itself here (its own
// "moodDropTime" is ten minutes), so that only the test moves it. The day's own customers are
// served by clicks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/GameNode.h"
#include "game/app/GameScene.h"
#include "game/level/LevelLayer.h"
#include "game/level/Object.h"
#include "game/shift/KavLevel.h"
#include "game/shop/Customer.h"
#include "game/shop/Order.h"
#include "game/shop/OrderBalloon.h"
#include "game/shop/Step.h"
#include "platform/system/Log.h"
#include "tests/game/app/OpenShopFixture.h"
#include "tools/images/BalloonImages.h"
#include "tools/images/CustomerImages.h"

namespace {

using CustomerLooks = gamedemo::OpenShopTest;
namespace cd = customer_demo;

// The product icons' colours by the name an order stores.
uint32_t iconColour(const std::string& product) {
    for (const balloon_demo::Sheet& sheet : balloon_demo::kSheets) {
        if (std::string(sheet.resource) == "icon" + product) return sheet.colour;
    }
    return 0;
}

// The node's box on the screen.
QV::NodeBounds screenBox(const QV::GameNode* node) { return QV::GameNode::getBoundsIn(node, false, true, nullptr); }

TEST_F(CustomerLooks, StatesAndMood) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    reachOpenShop("Cy");
    if (HasFatalFailure()) return;
    KavLevel* shop = level();
    ASSERT_NE(shop, nullptr);
    app->lua("looksCustomer = level.gameLayer:newChild({ class = 'Customer', name = 'looks', traits = 'customer', "
             "x = 1500, y = 1000, orderOffsetY = -150, moodDropTime = 600000 }) "
             "looksCustomer:playAnimation('idle')");
    auto* customer = dynamic_cast<Customer*>(shop->getGameLayer()->findChild("looks", false));
    ASSERT_NE(customer, nullptr) << log.text();
    EXPECT_EQ(customer->getMood(), 4);
    ASSERT_NE(customer->moodIndicator, nullptr);
    EXPECT_FALSE(customer->moodIndicator->isVisible()) << "no indicator before it waits";

    // Thinking: the think icon above its head, its bubble in every frame and a dot more in each.
    customer->setState(static_cast<int32_t>(CustomerState::Thinking), false);
    ASSERT_NE(customer->overhead, nullptr) << "the think icon";
    std::vector<uint32_t> frame = framesThenGrab(40, 16, "customer-looks-think");
    {
        const QV::NodeBounds box = screenBox(customer->overhead.get());
        const float unit = (box.right - box.left) / cd::kThinkSize;  // screen units per picture pixel
        ASSERT_GT(unit, 0.0f);
        EXPECT_TRUE(shows(frame, (box.left + box.right) / 2, box.top + 24 * unit, cd::kThinkColour)) << "the bubble";
        EXPECT_TRUE(shows(frame, box.left + 20 * unit, box.top + 58 * unit, cd::kThinkDotColour)) << "the first dot";
        const int32_t at = customer->overhead->getFrame();
        const int32_t later = (at + 1) % cd::kThinkFrames;
        // The frame time is the level's "thinkIconFrameTime" (250 ms): 16 frames reach the next.
        frame = framesThenGrab(16, 16, "");
        EXPECT_EQ(customer->overhead->getFrame(), later);
        EXPECT_TRUE(shows(frame, box.left + 40 * unit, box.top + 58 * unit,
                          later >= 1 ? cd::kThinkDotColour : cd::kThinkColour))
            << "the second dot in frame " << later;
    }
    EXPECT_FALSE(customer->moodIndicator->isVisible()) << "thinking is no waiting";

    // Waiting: the order's balloon from the day's own orders, each slot with its product's icon.
    customer->createOrder();
    ASSERT_NE(customer->order, nullptr) << log.text();
    customer->setState(static_cast<int32_t>(CustomerState::Waiting), false);
    ASSERT_NE(customer->currentBalloon, nullptr);
    ASSERT_EQ(customer->overhead.get(), customer->currentBalloon.get()) << "the balloon is the overhead";
    ASSERT_NE(customer->order->currentStep(), nullptr);
    const std::vector<std::string> wanted = [&] {
        std::vector<std::string> names;
        for (const QV::utf8string& name : customer->order->currentStep()->productNames) names.push_back(name.str());
        return names;
    }();
    ASSERT_FALSE(wanted.empty());
    frame = framesThenGrab(40, 16, "customer-looks-balloon");
    OrderBalloon* balloon = customer->currentBalloon.get();
    ASSERT_GE(balloon->slots.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i) {
        const QV::NodeBounds slot = screenBox(balloon->slots[i].get());
        EXPECT_TRUE(shows(frame, (slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2, iconColour(wanted[i])))
            << "slot " << i << ": " << wanted[i];
    }
    {
        const QV::NodeBounds box = screenBox(balloon);
        EXPECT_TRUE(shows(frame, box.left + 4, (box.top + box.bottom) / 2 - 10, balloon_demo::kEdgeColour))
            << "the balloon's left edge";
    }

    // The heart at mood 4, shown while it waits, pulsing from the start of a pulse: down to 0.65
    // in 160 ms, 0.5 by 360, up to 0.75 by 520, down to 0.3 by 1020, held 300 ms, then again.
    // Where it is drawn follows its scale: red inside its width at that scale, not beyond it.
    ASSERT_TRUE(customer->moodIndicator->isVisible());
    customer->changeMood(0);  // the indicator refreshed: a new pulse begins
    struct Pulse {
        int frames;  // of 16 ms since the pulse began
        float scale;
        float within;
    };
    const Pulse pulses[] = {{1, 0.95f, 0.05f},  {10, 0.65f, 0.02f}, {22, 0.5f, 0.04f}, {32, 0.75f, 0.04f},
                            {63, 0.3f, 0.04f}, {78, 0.3f, 0.02f},  {92, 0.65f, 0.06f}};
    int ran = 0;
    SpriteExt* indicator = customer->moodIndicator.get();
    for (const Pulse& p : pulses) {
        SCOPED_TRACE("frame " + std::to_string(p.frames));
        frame = framesThenGrab(p.frames - ran, 16, p.frames == 32 ? "customer-looks-heart" : "");
        ran = p.frames;
        const float scale = indicator->getScale().x;
        EXPECT_NEAR(scale, p.scale, p.within);
        const QV::NodeBounds box = screenBox(indicator);
        const float cx = (box.left + box.right) / 2;
        const float cy = (box.top + box.bottom) / 2;
        const float halfWidth = (box.right - box.left) / 2 / (cd::kHeartSize / 2.0f) * cd::kHeartHalfWidth;
        EXPECT_NEAR(box.right - box.left, cd::kHeartSize * scale / 2.0f, 2.0f) << "drawn at its scale, at half size";
        EXPECT_TRUE(shows(frame, cx, cy, cd::kHeartColour)) << "the heart's middle";
        EXPECT_TRUE(shows(frame, cx + halfWidth * 0.8f, cy, cd::kHeartColour)) << "inside its width";
        EXPECT_FALSE(shows(frame, cx + halfWidth * 1.25f + 1.0f, cy, cd::kHeartColour)) << "beyond its width";
    }

    // Wanting to pay: the pay icon, its frame following the mood as it falls (frame 0 for both
    // angry and annoyed); no heart below the top mood.
    customer->setState(static_cast<int32_t>(CustomerState::WantsToPay), false);
    ASSERT_TRUE(customer->wantsToPay());
    ASSERT_NE(customer->currentBalloon, nullptr);
    ASSERT_EQ(customer->overhead.get(), customer->currentBalloon.get()) << "the pay icon is the overhead";
    const int32_t payFrames[] = {0, 0, 1, 2, 3};
    for (int mood = 4; mood >= 0; --mood) {
        SCOPED_TRACE("mood " + std::to_string(mood));
        customer->changeMood(mood - customer->getMood());
        ASSERT_EQ(customer->getMood(), mood);
        frame = framesThenGrab(mood == 4 ? 40 : 2, 16, mood == 2 ? "customer-looks-pay" : "");
        OrderBalloon* pay = customer->currentBalloon.get();
        ASSERT_FALSE(pay->slots.empty());
        EXPECT_EQ(pay->slots[0]->getFrame(), payFrames[mood]);
        const QV::NodeBounds slot = screenBox(pay->slots[0].get());
        EXPECT_TRUE(
            shows(frame, (slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2, cd::kPayColours[payFrames[mood]]));
        if (mood >= 1 && mood <= 3) {
            const QV::NodeBounds box = screenBox(indicator);
            EXPECT_TRUE(box.isEmpty() || !shows(frame, (box.left + box.right) / 2, (box.top + box.bottom) / 2,
                                                cd::kHeartColour))
                << "nothing drawn between the top and the bottom mood";
        }
    }
    EXPECT_FALSE(customer->leaveRequested) << "falling to 0 is no drop at 0";

    // Angry: the thunder cloud, a frame every 200 ms, each frame told by its colour.
    ASSERT_TRUE(indicator->isVisible());
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int32_t before = indicator->getFrame();
        frame = framesThenGrab(step == 0 ? 1 : 13, 16, step == 1 ? "customer-looks-thunder" : "");
        const int32_t shown = indicator->getFrame();
        if (step > 0) {
            EXPECT_EQ(shown, (before + 1) % cd::kThunderFrames) << "200 ms on";
        }
        ASSERT_GE(shown, 0);
        ASSERT_LT(shown, cd::kThunderFrames);
        const QV::NodeBounds box = screenBox(indicator);
        EXPECT_NEAR(box.right - box.left, cd::kThunderWidth / 2.0f, 1.0f);
        EXPECT_TRUE(shows(frame, (box.left + box.right) / 2, (box.top + box.bottom) / 2, cd::kThunderColours[shown]));
    }

    customer->setObsolete(true);
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

// The day's own customers served as a player serves them: the first asks for attention, a click
// on it through the window sends the hero there, and the hero's work answers it; the second,
// clicked while it waits for its order, is served, pays at once and leaves.
TEST_F(CustomerLooks, TheDaysCustomersServedByClicks) {
    startDemo();
    if (HasFatalFailure()) return;
    platform::sys::ScopedLogCapture log;
    reachOpenShop("Cy");
    if (HasFatalFailure()) return;
    KavLevel* shop = level();
    ASSERT_NE(shop, nullptr);
    app->lua("visits = '' "
             "for _, name in ipairs({ 'onAttentionRequested', 'onAttentionGiven', 'onOrderPlaced', "
             "                        'onOrderWantsToPay', 'onOrderPaid' }) do "
             "  local event = level[name] "
             "  level[name] = function(self, customer, order) "
             "    visits = visits .. name .. ':' .. customer.name .. ' ' "
             "    return event(self, customer, order) "
             "  end "
             "end");
    const auto visited = [this](const std::string& entry) {
        return app->lua("return visits").toString().str().find(entry) != std::string::npos;
    };
    const auto named = [shop](const char* name) {
        return dynamic_cast<Customer*>(shop->getGameLayer()->findChild(name, false));
    };
    auto* hero = dynamic_cast<Object*>(shop->getSpriteExt("hero"));
    ASSERT_NE(hero, nullptr);
    // A click in the middle of the customer as drawn.
    const auto clickOn = [this](Customer* who) {
        const QV::NodeBounds box = screenBox(who);
        click(clientPixel((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    };

    ASSERT_TRUE(framesUntil([&] { return visited("onAttentionRequested:firstCustomer"); }, 1500))
        << app->lua("return visits").toString().str() << log.text();
    QV::SmartPtr<Customer> first = named("firstCustomer");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->overhead, nullptr) << "the attention balloon";
    framesThenGrab(30, 16, "customer-serving-attention");
    clickOn(first.get());
    ASSERT_TRUE(framesUntil([&] { return visited("onAttentionGiven:firstCustomer"); }, 600)) << "answered by the hero";
    EXPECT_NEAR(hero->getActorPosition().x, first->workPos.x, 2.0f) << "in front of it";
    EXPECT_NEAR(hero->getActorPosition().y, first->workPos.y, 2.0f);

    QV::SmartPtr<Customer> second = named("secondCustomer");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->getState(), static_cast<int32_t>(CustomerState::Waiting));
    clickOn(second.get());
    ASSERT_TRUE(framesUntil([&] { return visited("onOrderPaid:secondCustomer"); }, 600)) << "served, it pays";
    framesThenGrab(20, 16, "customer-serving-paid");
    EXPECT_TRUE(second->order && second->order->paid);
    EXPECT_TRUE(visited("onOrderWantsToPay:secondCustomer"));
    ASSERT_TRUE(framesUntil([&] { return second->isObsolete() || !second->getParent(); }, 800)) << "then it leaves";
    EXPECT_EQ(log.text().find("LuaState error"), std::string::npos) << log.text();
}

}  // namespace
