// The customers of the demo's day 1 served by the player, run headless on the frame driver from a
// fixed seed with the program's visit tasks: the first customer asks for attention before it
// orders, a click on a waiting customer (through the application's input handler) sends the hero
// to stand in front of it and work, the work's end hands over what it waits for, and the customer
// pays at once (its amount rises over it) and leaves. A customer leaving at closing calls off the
// hero's work there. Made without the scripted delivery, the day leaves the hand-over to the
// hero's tray: an empty tray hands over nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/lua/LuaVar.h"
#include "game/level/LevelLayer.h"
#include "game/level/TaskSystem.h"
#include "game/shop/Customer.h"
#include "game/shop/Hero.h"
#include "game/shop/Order.h"
#include "game/shop/Step.h"
#include "tests/game/shift/CustomerVisitClasses.h"
#include "tests/game/shift/DemoShiftDriver.h"

namespace {

constexpr int32_t kDayFrames = 3600;  // more than the day's 66 s at 20 ms a frame

class CustomerDemo : public shifttest::DemoShiftDriver {
protected:
    void SetUp() override {
        DemoShiftDriver::SetUp();
        if (HasFatalFailure()) return;
        // The program's walks, work and visit tasks, as it registers them.
        shifttest::registerCustomerVisitClasses(*app);
    }
    void TearDown() override {
        TaskSystem::setWalkMaker({});
        DemoShiftDriver::TearDown();
    }

    // Day 1 from a new start, its customers' level events and the works started noted in "visits"
    // ("<event>:<customer> ") and the amounts rising over them in "amounts". With scripted = false
    // the level is made without the scripted delivery.
    void loadDay(bool scripted) {
        startDemoDay("script/levels/shift1_open.lua", true,
                     "visits = '' amounts = '' "
                     "for _, name in ipairs({ 'onAttentionRequested', 'onAttentionGiven', 'onOrderPlaced', "
                     "                        'onOrderDelivered', 'onOrderWantsToPay', 'onOrderPaid' }) do "
                     "  local event = levelDesc[name] "
                     "  levelDesc[name] = function(self, customer, order) "
                     "    visits = visits .. name .. ':' .. customer.name .. ' ' "
                     "    return event(self, customer, order) "
                     "  end "
                     "end "
                     "local start = levelDesc.onWorkStart "
                     "levelDesc.onWorkStart = function(self, task) "
                     "  visits = visits .. 'workStart:' .. tostring(task.workObject and task.workObject.name) .. ' ' "
                     "  return start(self, task) "
                     "end "
                     "levelDesc.scriptedDelivery = " + std::string(scripted ? "true" : "false"));
        if (HasFatalFailure()) return;
        // Only what rises over a customer.
        lua("local rise = level.createScoreFloater "
            "level.createScoreFloater = function(self, desc) "
            "  for _, name in ipairs({ 'firstCustomer', 'secondCustomer', 'thirdCustomer', 'fourthCustomer' }) do "
            "    local who = self.gameLayer:getChild({ name, false }) "
            "    if who and who.x == desc.x and desc.floater and desc.floater.bonusScore then "
            "      amounts = amounts .. desc.floater.bonusScore .. ' ' "
            "    end "
            "  end "
            "  return rise(self, desc) "
            "end");
        hero = dynamic_cast<Hero*>(level->getSpriteExt("hero"));
        ASSERT_NE(hero, nullptr);
    }

    std::string visits() { return lua("return visits").toString().str(); }
    std::string amounts() { return lua("return amounts").toString().str(); }
    bool visited(const std::string& entry) { return visits().find(entry) != std::string::npos; }

    Customer* customer(const char* name) const {
        return dynamic_cast<Customer*>(level->getGameLayer()->findChild(QV::utf8string(name), false));
    }
    // The names its order's current step still waits for, "#a#b".
    static std::string waitsFor(const Customer& who) {
        const Step* step = who.order ? who.order->currentStep() : nullptr;
        std::string text;
        if (step) {
            for (const QV::utf8string& name : step->productNames) text += name.str();
        }
        return text;
    }

    // A click in the middle of the customer, the hero then serving it: frames until the event
    // noted, at most limit.
    bool serve(const char* name, const std::string& untilVisit, int32_t limit) {
        Customer* who = customer(name);
        if (!who) return false;
        // The demo's art is not built here: the customer gets the size of its picture.
        who->setSize(120.0f, 240.0f);
        const QV::Point_t<float> at = who->toGlobal(0.5f * who->getWidth(), 0.5f * who->getHeight());
        input = clickInput(at, frameNumber + 1);
        const bool done = runUntil([&] { return visited(untilVisit); }, limit);
        input = nullptr;
        return done;
    }
    // Whether the hero stands where the customer is served from.
    bool heroAt(const Customer& who) const {
        const QV::Point_t<float> p = hero->getActorPosition();
        return std::abs(p.x - who.workPos.x) < 2.0f && std::abs(p.y - who.workPos.y) < 2.0f;
    }
    static bool gone(const Customer* who) { return !who || who->isObsolete() || !who->getParent(); }

    // Not held: the level owns it, and it goes with the application in TearDown.
    Hero* hero = nullptr;
};

TEST_F(CustomerDemo, ServedCustomersPayAndLeave) {
    loadDay(true);
    if (HasFatalFailure()) return;
    // The first group: the second customer, nearer the door, orders first; the first asks for
    // attention (the bag) before it orders.
    ASSERT_TRUE(runUntil([&] { return visited("onAttentionRequested:firstCustomer"); }, 1000)) << visits();
    QV::SmartPtr<Customer> first = customer("firstCustomer");
    QV::SmartPtr<Customer> second = customer("secondCustomer");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(waitsFor(*first), "#bag");
    EXPECT_TRUE(first->isClickable()) << "asking for attention, it takes clicks";
    EXPECT_EQ(visits(), "onOrderPlaced:secondCustomer onAttentionRequested:firstCustomer ");
    EXPECT_EQ(waitsFor(*second), "#scarf#hat");
    EXPECT_EQ(second->getState(), static_cast<int32_t>(CustomerState::Waiting));

    // The attention answered: the hero walks to it and works there, the bag handed over earns
    // the attention's points, then it orders.
    ASSERT_TRUE(serve("firstCustomer", "onAttentionGiven:firstCustomer", 1000)) << visits();
    EXPECT_TRUE(heroAt(*first));
    EXPECT_EQ(amounts(), "30 ");
    ASSERT_TRUE(runUntil([&] { return visited("onOrderPlaced:firstCustomer"); }, 10)) << visits();
    EXPECT_EQ(waitsFor(*first), "#belt#scarf");

    // The second customer served: delivered, it asks to pay, pays at once (5 at the till, 12 + 10
    // for the scarf and the hat, and its mood's bonus) and leaves.
    const int32_t moodBefore = second->getMood();
    ASSERT_TRUE(serve("secondCustomer", "onOrderPaid:secondCustomer", 1000)) << visits();
    EXPECT_TRUE(heroAt(*second));
    EXPECT_TRUE(second->order && second->order->paid);
    EXPECT_EQ(second->getState(), static_cast<int32_t>(CustomerState::None));
    const int32_t moodBonus[] = {-5, -2, 0, 5, 10};
    const int32_t paid = 5 + 22 + moodBonus[second->getMood()];
    EXPECT_LE(second->getMood(), moodBefore) << "the scripted hand-over changes no mood";
    EXPECT_EQ(amounts(), "30 " + std::to_string(paid) + " ");
    const std::string served =
        "onOrderDelivered:secondCustomer onOrderWantsToPay:secondCustomer onOrderPaid:secondCustomer ";
    EXPECT_NE(visits().find(served), std::string::npos) << visits();
    ASSERT_TRUE(runUntil([&] { return gone(second.get()); }, 1000)) << "the paid customer leaves";

    // The rest of the day unattended: the first customer's patience runs out, the second group
    // comes, orders and leaves unserved; the day is scored.
    ASSERT_TRUE(runUntil([&] { return level->shiftState >= ShiftState::ShiftFinishing; }, kDayFrames)) << visits();
    EXPECT_TRUE(gone(first.get()));
    for (const char* name : {"thirdCustomer", "fourthCustomer"}) {
        EXPECT_TRUE(visited(std::string("onOrderPlaced:") + name)) << name;
        EXPECT_FALSE(visited(std::string("onOrderWantsToPay:") + name)) << name;
        EXPECT_TRUE(gone(customer(name))) << name;
    }
    EXPECT_EQ(amounts(), "30 " + std::to_string(paid) + " ") << "only the served pay";
}

// Clicked shortly before closing, the first customer (still asking for attention: on day 1 its
// time stops at half) leaves at closing all the same, and the hero's work there is called off.
TEST_F(CustomerDemo, AtClosingTheHerosWorkIsCalledOff) {
    loadDay(true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(runUntil([&] { return level->isShiftClosed; }, kDayFrames));
    const int32_t closeFrame = frameNumber;
    EXPECT_FALSE(visited("onOrderPlaced:firstCustomer")) << "unanswered, it never ordered";

    loadDay(true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(runUntil([&] { return frameNumber >= closeFrame - 30; }, kDayFrames));
    QV::SmartPtr<Customer> first = customer("firstCustomer");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(serve("firstCustomer", "never", 40) == false);
    ASSERT_TRUE(level->isShiftClosed) << "the hero is still on its way at closing";
    ASSERT_TRUE(runUntil([&] { return gone(first.get()); }, 1500));
    // Time for the hero to arrive there and more.
    runUntil([] { return false; }, 300);
    EXPECT_FALSE(visited("workStart:firstCustomer")) << visits();
    EXPECT_FALSE(visited("onAttentionGiven:firstCustomer")) << visits();
    EXPECT_EQ(amounts(), "");
}

TEST_F(CustomerDemo, WithoutTheScriptedDeliveryTheTrayHandsOver) {
    loadDay(false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(runUntil([&] { return visited("onOrderPlaced:secondCustomer"); }, 1000)) << visits();
    // The hero's tray is empty: the work hands over nothing and the customer goes on waiting.
    const int32_t frameBefore = frameNumber;
    ASSERT_TRUE(serve("secondCustomer", "never", 400) == false);
    QV::SmartPtr<Customer> second = customer("secondCustomer");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(heroAt(*second)) << "the hero went there from frame " << frameBefore;
    EXPECT_EQ(waitsFor(*second), "#scarf#hat");
    EXPECT_FALSE(visited("onOrderDelivered:secondCustomer")) << visits();
    EXPECT_EQ(amounts(), "");
}

}  // namespace
