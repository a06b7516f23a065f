// The customer's mood: the timer that drops it while the customer waits, when it may drop at
// all, the sounds and the pay icon that follow it, the heart and thunder indicator, and the
// leave that a drop at 0 brings (with its exit, the cloth drop point and the leaving sound).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/modifiers/ModifierGroup.h"
#include "game/shop/OrderBalloon.h"
#include "game/shop/Step.h"
#include "platform/system/Log.h"
#include "tests/game/shop/CustomerTestSupport.h"

namespace {

using customertest::CustomerFixture;
using customertest::ShiftKind;

class CustomerMood : public CustomerFixture {
protected:
    void SetUp() override {
        CustomerFixture::SetUp();
        if (HasFatalFailure()) return;
        startShop(ShiftKind::Shift);
    }
    // A customer waiting for its order (state 2), with these fields.
    QV::SmartPtr<Customer> waiting(const std::string& fields = "") {
        QV::SmartPtr<Customer> c = customer(fields);
        if (c) c->setState(static_cast<int32_t>(CustomerState::Waiting), false);
        return c;
    }
};

// "moodDropTime" 0: one step down per frame while waiting; at 0 the next drop asks to leave and
// the customer leaves in that same tick, with the angry sound again and the leaving sound.
TEST_F(CustomerMood, ZeroDropTimeDropsEveryFrameThenLeaves) {
    QV::SmartPtr<Customer> c = waiting("moodDropTime = 0");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->moodTimer.duration, 0);
    for (int32_t expected : {3, 2, 1, 0}) {
        c->tick(16);
        EXPECT_EQ(c->mood, expected);
        EXPECT_EQ(leaveCount(), 0);
    }
    EXPECT_TRUE(c->moodHasDropped);
    EXPECT_EQ(sounds("sound_customer_annoyed"), 1);
    EXPECT_EQ(sounds("sound_customer_angry"), 1);
    c->tick(16);
    EXPECT_EQ(c->mood, 0);
    EXPECT_EQ(sounds("sound_customer_angry"), 2);
    EXPECT_EQ(leaveCount(), 1);
    EXPECT_EQ(sounds("customer_leaves"), 1);
    EXPECT_FALSE(c->leaveRequested);
}

// A click (servicePending) holds the leave back; a rise of the mood meanwhile cancels it.
TEST_F(CustomerMood, ServicePendingHoldsTheLeaveAndARiseCancelsIt) {
    QV::SmartPtr<Customer> c = waiting("moodDropTime = 100, startMood = 0");
    ASSERT_NE(c, nullptr);
    c->servicePending = true;
    c->tick(100);
    EXPECT_TRUE(c->leaveRequested);
    EXPECT_EQ(sounds("sound_customer_angry"), 1);
    c->tick(16);
    EXPECT_EQ(leaveCount(), 0);
    c->changeMood(+1);
    EXPECT_FALSE(c->leaveRequested);
    c->servicePending = false;
    c->tick(16);
    EXPECT_EQ(leaveCount(), 0);
    EXPECT_EQ(c->mood, 1);
}

// The timer: 33 ms at half speed count 16; the elapsed time carries the remainder, then the
// duration is read again and the elapsed time starts from 0.
TEST_F(CustomerMood, TimerStepsAndHalfSpeed) {
    QV::SmartPtr<Customer> c = waiting("moodDropTime = 1000");
    ASSERT_NE(c, nullptr);
    c->halfSpeedMoodTimer = true;
    c->tick(33);
    EXPECT_EQ(c->moodTimer.time, 16);
    c->halfSpeedMoodTimer = false;
    c->tick(984);
    EXPECT_EQ(c->mood, 3);
    EXPECT_EQ(c->moodTimer.time, 0);
    EXPECT_EQ(c->moodTimer.duration, 1000);
    // A stopped timer does not count.
    c->moodTimer.active = false;
    c->tick(500);
    EXPECT_EQ(c->moodTimer.time, 0);
    EXPECT_EQ(c->mood, 3);
}

// When the mood may drop: every condition, one at a time.
TEST_F(CustomerMood, CanMoodDropTable) {
    struct Case {
        const char* name;
        bool available;
        int32_t state;
        int32_t storyDepth;
        bool shiftFinished;
        bool expected;
    };
    const Case cases[] = {
        {"waiting", true, 2, 0, false, true},
        {"wanting to pay", true, 3, 0, false, true},
        {"thinking", true, 1, 0, false, false},
        {"no state", true, 0, 0, false, false},
        {"drops not available", false, 2, 0, false, false},
        {"in a story", true, 2, 1, false, false},
        {"shift ending", true, 2, 0, true, false},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        QV::SmartPtr<Customer> c = customer(one.available ? "" : "moodDropAvailable = false");
        ASSERT_NE(c, nullptr);
        c->setState(one.state, false);
        shop->storyDepth = one.storyDepth;
        shift->finished = one.shiftFinished;
        EXPECT_EQ(c->canMoodDrop(), one.expected);
        shop->storyDepth = 0;
        shift->finished = false;
        c->setObsolete(true);
    }
}

// The shift's own states 6 to 11 stop the mood: the level answers through the shift interface.
TEST_F(CustomerMood, NoTimeCountsWhileTheMoodMayNotDrop) {
    QV::SmartPtr<Customer> c = waiting("moodDropTime = 100");
    ASSERT_NE(c, nullptr);
    shift->finished = true;
    c->tick(500);
    EXPECT_EQ(c->moodTimer.time, 0);
    EXPECT_EQ(c->mood, 4);
}

// changeMood: clamped to 0..4, the sounds whenever the result is 1 or 0 (either direction), a
// rise past 4 only restarts the timer, and a drop marks moodHasDropped.
TEST_F(CustomerMood, ChangeMoodClampsAndSounds) {
    QV::SmartPtr<Customer> c = customer("moodDropTime = 1000, startMood = 2");
    ASSERT_NE(c, nullptr);
    c->moodTimer.time = 400;
    c->changeMood(+1);
    EXPECT_EQ(c->moodTimer.time, 400);
    EXPECT_FALSE(c->moodHasDropped);
    c->changeMood(+5);
    EXPECT_EQ(c->mood, 4);
    EXPECT_EQ(c->moodTimer.time, 0);
    c->changeMood(-3);
    EXPECT_EQ(c->mood, 1);
    EXPECT_TRUE(c->moodHasDropped);
    EXPECT_EQ(sounds("sound_customer_annoyed"), 1);
    c->changeMood(-9);
    EXPECT_EQ(c->mood, 0);
    EXPECT_FALSE(c->leaveRequested);  // it was not at 0 before the drop
    EXPECT_EQ(sounds("sound_customer_angry"), 1);
    c->changeMood(+1);
    EXPECT_EQ(sounds("sound_customer_annoyed"), 2);
    c->changeMood(std::numeric_limits<int32_t>::min());
    EXPECT_EQ(c->mood, 0);
    c->changeMood(std::numeric_limits<int32_t>::max());
    EXPECT_EQ(c->mood, 4);
}

// The pay icon shows frame 0 for moods 0 and 1, then one frame per mood, and follows the mood
// while the customer wants to pay.
TEST_F(CustomerMood, PayIconFrameFollowsTheMood) {
    QV::SmartPtr<Customer> c = customer();
    ASSERT_NE(c, nullptr);
    const int32_t expected[] = {0, 0, 1, 2, 3};
    for (int32_t mood = 0; mood <= 4; ++mood) {
        QV::SmartPtr<OrderBalloon> icon = c->createPayIcon(mood);
        ASSERT_EQ(icon->slots.size(), 1);
        EXPECT_EQ(icon->slots[0]->getFrame(), expected[mood]) << "mood " << mood;
        EXPECT_EQ(icon->paddingX, 70);
        EXPECT_EQ(icon->paddingY, 50);
    }
    c->setState(static_cast<int32_t>(CustomerState::WantsToPay), false);
    ASSERT_NE(c->currentBalloon, nullptr);
    EXPECT_EQ(c->currentBalloon->slots[0]->getFrame(), 3);
    c->changeMood(-2);
    EXPECT_EQ(c->currentBalloon->slots[0]->getFrame(), 1);
    c->changeMood(-2);
    EXPECT_EQ(c->currentBalloon->slots[0]->getFrame(), 0);
}

// The indicator: a pulsing heart at 4 under the level's animation root, nothing at 1 to 3 (the
// heart's group emptied), the thunder at 0 stepping its frames every 200 ms and shaking in x.
TEST_F(CustomerMood, IndicatorHeartNothingThunder) {
    QV::SmartPtr<Customer> c = waiting("moodPos = { 10, -80 }, moodDropTime = 1000000");
    ASSERT_NE(c, nullptr);
    SpriteExt* indicator = c->moodIndicator.get();
    EXPECT_TRUE(indicator->isVisible());
    ASSERT_NE(indicator->getImage(), nullptr);
    const boost::shared_ptr<QV::ModifierGroup> heart = c->moodIndicatorAnimation;
    ASSERT_NE(heart, nullptr);
    EXPECT_EQ(heart->getName(), "HeartAnimation");
    EXPECT_EQ(heart->getParent(), shop->getAnimationRoot());
    frame(1);
    frame(160);
    EXPECT_NEAR(indicator->scaleX, 0.65f, 0.02f);
    frame(200);
    EXPECT_NEAR(indicator->scaleX, 0.5f, 0.02f);
    // One whole pulse (160 + 200 + 160 + 500 + 300 ms) later the next one runs.
    for (int i = 0; i < 70; ++i) frame(20);
    EXPECT_TRUE(heart->hasContents());

    c->changeMood(-2);
    EXPECT_EQ(indicator->getImage(), nullptr);
    EXPECT_FALSE(heart->hasContents());

    c->changeMood(-2);
    const boost::shared_ptr<QV::ModifierGroup> thunder = c->moodIndicatorAnimation;
    ASSERT_NE(thunder, nullptr);
    EXPECT_EQ(thunder->getName(), "ThunderAnimation");
    EXPECT_FLOAT_EQ(indicator->scaleX, 1.0f);
    frame(1);
    const int32_t first = indicator->getFrame();
    frame(200);
    EXPECT_NE(indicator->getFrame(), first);
    bool moved = false;
    for (int i = 0; i < 20 && !moved; ++i) {
        frame(50);
        moved = std::fabs(indicator->getX() - 10.0f) > 0.1f;
    }
    EXPECT_TRUE(moved) << "the thunder shakes around x 10";
    EXPECT_LE(std::fabs(indicator->getX() - 10.0f), 2.01f);
}

// Leaving the waiting states hides the indicator and pauses its animation; waiting again shows
// and resumes it. Without mood drops the indicator never shows.
TEST_F(CustomerMood, IndicatorShowsOnlyWhileWaitingWithDrops) {
    QV::SmartPtr<Customer> c = waiting();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->moodIndicatorAnimation, nullptr);
    c->setState(static_cast<int32_t>(CustomerState::None), false);
    EXPECT_FALSE(c->moodIndicator->isVisible());
    EXPECT_TRUE(c->moodIndicatorAnimation->isPaused());
    c->setState(static_cast<int32_t>(CustomerState::WantsToPay), false);
    EXPECT_TRUE(c->moodIndicator->isVisible());
    EXPECT_FALSE(c->moodIndicatorAnimation->isPaused());

    QV::SmartPtr<Customer> calm = waiting("moodDropAvailable = false");
    ASSERT_NE(calm, nullptr);
    EXPECT_FALSE(calm->moodIndicator->isVisible());
}

// A station's "moodIndicatorOffset" moves the indicator; a false one leaves it at moodPos.
TEST_F(CustomerMood, StationMovesTheIndicator) {
    QV::SmartPtr<Customer> c = customer("moodPos = { 10, -80 }");
    ASSERT_NE(c, nullptr);
    QV::SmartPtr<Station> counter(new Station());
    shop->getGameLayer()->addChild(counter.get());
    c->onEnterStation(counter.get());
    counter->getLuaTable()["moodIndicatorOffset"] = lua("return { x = 5, y = -20 }");
    c->refreshMoodIndicator();
    EXPECT_FLOAT_EQ(c->moodIndicator->getX(), 15.0f);
    EXPECT_FLOAT_EQ(c->moodIndicator->getY(), -100.0f);
    counter->getLuaTable()["moodIndicatorOffset"] = QV::LuaVar::fromBool(state, false);
    c->refreshMoodIndicator();
    EXPECT_FLOAT_EQ(c->moodIndicator->getX(), 10.0f);
    EXPECT_FLOAT_EQ(c->moodIndicator->getY(), -80.0f);
}

// The exit: a table {x, y} when "exit" set one, else the shift's drawn index; the callback
// revokes nothing it should not and may be called after the customer is gone.
TEST_F(CustomerMood, LeaveRoomPassesTheExit) {
    QV::SmartPtr<Customer> withExit = customer("exit = { 120, 640 }");
    ASSERT_NE(withExit, nullptr);
    withExit->leaveRoom();
    ASSERT_EQ(leaveCount(), 1);
    EXPECT_EQ(lua("return leaves[1].n").toNumber(), 0);
    EXPECT_EQ(lua("return leaves[1].exit.x").toNumber(), 120);
    EXPECT_EQ(lua("return leaves[1].exit.y").toNumber(), 640);
    EXPECT_TRUE(lua("return leaves[1].self == made").toBool());
    EXPECT_TRUE(lua("return type(leaves[1].done) == 'function'").toBool());

    shift->exitIndex = 2;
    QV::SmartPtr<Customer> drawn = customer();
    ASSERT_NE(drawn, nullptr);
    drawn->leaveRoom();
    ASSERT_EQ(leaveCount(), 2);
    EXPECT_TRUE(lua("return type(leaves[2].exit) == 'number'").toBool());
    EXPECT_EQ(lua("return leaves[2].exit").toNumber(), 2);

    drawn->setObsolete(true);
    drawn = nullptr;
    frame();
    lua("leaves[2].done()");  // the customer is gone: nothing happens
}

// A mood-out leave with delivered clothes goes to the cloth drop point when the shift has one;
// without one, or without delivered clothes, or without an order, the customer leaves directly.
TEST_F(CustomerMood, DiscardedClothQueueTakesCustomersWithClothes) {
    QV::SmartPtr<customertest::NotingHandler> dropPoint(new customertest::NotingHandler());
    shop->getGameLayer()->addChild(dropPoint.get());
    struct Case {
        const char* name;
        bool withDropPoint;
        bool withOrder;
        bool delivered;
        bool toDropPoint;
    };
    const Case cases[] = {
        {"clothes and a drop point", true, true, true, true},
        {"clothes, no drop point", false, true, true, false},
        {"nothing delivered", true, true, false, false},
        {"no order", true, false, false, false},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(one.name);
        lua("leaves = {}");
        dropPoint->taken.clear();
        shift->dropPoint = one.withDropPoint ? dropPoint.get() : nullptr;
        QV::SmartPtr<Customer> c = waiting("moodDropTime = 0, startMood = 0");
        ASSERT_NE(c, nullptr);
        if (one.withOrder) {
            c->order = order("{ items = { '#skirt', '#hat' } }");
            ASSERT_NE(c->order, nullptr);
            if (one.delivered) c->order->currentStep()->deliveredProductNames.push_back("#skirt");
        }
        c->tick(16);
        EXPECT_EQ(dropPoint->taken.size(), one.toDropPoint ? 1u : 0u);
        EXPECT_EQ(leaveCount(), one.toDropPoint ? 0 : 1);
        EXPECT_FALSE(c->leaveRequested);
        c->setObsolete(true);
    }
}

// Without "queueLeaveRoomTask" the customer stays, and says so once, however often it tries.
TEST_F(CustomerMood, MissingLeaveHookIsLoggedOnce) {
    QV::SmartPtr<Customer> c = customer("moodDropTime = 0, startMood = 0", true);
    ASSERT_NE(c, nullptr);
    c->setState(static_cast<int32_t>(CustomerState::Waiting), false);
    platform::sys::ScopedLogCapture log;
    for (int i = 0; i < 3; ++i) c->tick(16);
    const std::string text = log.text();
    const std::size_t first = text.find("queueLeaveRoomTask");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("queueLeaveRoomTask", first + 1), std::string::npos) << text;
    EXPECT_EQ(sounds("customer_leaves"), 3);
}

// The leaving sound's pan: 0.85 × (2r − 1), r the screen x over the width clamped to 0..1; no
// width (headless) or a value that is no number gives the middle.
TEST(CustomerLeavePan, Table) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        float width;
        float pan;
    };
    const Case cases[] = {
        {512.0f, 1024.0f, 0.0f},  {0.0f, 1024.0f, -0.85f},   {1024.0f, 1024.0f, 0.85f},
        {256.0f, 1024.0f, -0.425f}, {5000.0f, 1024.0f, 0.85f}, {-300.0f, 1024.0f, -0.85f},
        {300.0f, 0.0f, 0.0f},     {300.0f, -10.0f, 0.0f},     {nan, 1024.0f, 0.0f},
        {300.0f, nan, 0.0f},      {inf, 1024.0f, 0.85f},      {300.0f, inf, -0.85f},
    };
    for (const Case& one : cases) {
        EXPECT_NEAR(Customer::leavePan(one.x, one.width), one.pan, 1e-5f) << one.x << " over " << one.width;
    }
}

}  // namespace
