// The customer's visit tasks run by the scheduler: the order placed and delivered, the payment
// asked for or made at once, and the request for attention with its chance, roll, meter, pause
// while the hero carries the product, tutorial hold and the customer's order given back; and
// order descriptions that make no order.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/Application.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Rand.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/OrderBalloon.h"
#include "tests/game/shop/CustomerServiceSupport.h"

namespace {

using servicetest::ServiceTest;

// Task fixture: every order is generated by the level hook below, and the application's generator
// is seeded.
class CustomerTasksTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        if (HasFatalFailure()) return;
        // Every order is one skirt; an attention order is a bow with its time and points.
        lua("function level:generateOrderDescription(steps, size, c, attention) "
            "  if attention then return { '#bow', timeMS = 1000, attentionPoints = 2 } end "
            "  return { '#skirt' } end");
    }
    std::string extraComponents() const override {
        // The fixed seed makes the application's generator draw the same numbers on every run, so
        // the roll test can copy it and predict its draws.
        return ServiceTest::extraComponents() + ", { name = 'Random', seed = { value = 4321 } }";
    }

    // A task for the customer, queued with the scheduler.
    template <typename T>
    boost::shared_ptr<T> queue(const boost::shared_ptr<T>& task) {
        // The customer is the actor; the non-null result shows the scheduler accepted the task.
        task->setActor(customer.get());
        EXPECT_NE(tasks->addTask(task->getLuaTable()), nullptr);
        return task;
    }
    void frames(int count, int32_t dt = 20) {
        // Advances only the customer's tasks, by 20 ms per frame unless told otherwise, so 10
        // frames make 200 ms.
        for (int i = 0; i < count; ++i) customer->updateTasks(dt);
    }
    // The attention meter's shown share (the full image is 100 high).
    float meter(const RequestAttentionTask& task) const {
        const OrderBalloon* balloon = task.getBalloon();
        // Returns -1 when there is no balloon or no full image, which no real share can equal.
        if (!balloon || !balloon->attentionFull) return -1.0f;
        // A clip height of 80 gives 0.8, the value expected after 200 of 1000 ms.
        return balloon->attentionFull->getClipBounds().height / 100.0f;
    }
    // A request for attention at the counter that always goes ahead, started.
    boost::shared_ptr<RequestAttentionTask> startedRequest() {
        lua("level.attentionSettings = { counter = { defaultChance = 100 } }");
        auto request = queue(boost::make_shared<RequestAttentionTask>());
        // A frame of 0 ms starts the task without using up any of its time.
        frames(1, 0);
        EXPECT_TRUE(request->isRequested());
        return request;
    }
};

TEST_F(CustomerTasksTest, OrderThenPayRunsTheEventsAndStatesInOrder) {
    auto order = queue(boost::make_shared<OrderTask>());
    auto pay = queue(boost::make_shared<PayTask>());
    // The first frame starts the order task: the first-order flag is raised, the customer waits,
    // and one placed event fires.
    frames(1);
    EXPECT_TRUE(shift->firstOrder);
    EXPECT_EQ(customer->getState(), static_cast<int32_t>(CustomerState::Waiting));
    ASSERT_NE(order->getOrder(), nullptr);
    EXPECT_EQ(customer->order, order->getOrder());
    EXPECT_EQ(events(), "onOrderPlaced:ann:order");
    // Further frames with nothing delivered raise no events.
    frames(3);
    EXPECT_EQ(events(), "");

    // Delivered: the balloon goes at once for the pay icon that follows.
    frame(400);  // the balloon has popped in
    const QV::SmartPtr<OrderBalloon> balloon = customer->currentBalloon;
    ASSERT_NE(balloon, nullptr);
    // Completing the step and running two frames gives the delivered and wants-to-pay events, and
    // the balloon is hidden at once because a pay task follows.
    order->getOrder()->currentStep()->deliverAll();
    frames(2);
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_EQ(customer->getState(), static_cast<int32_t>(CustomerState::WantsToPay));
    EXPECT_EQ(events(), "onOrderDelivered:ann:order onOrderWantsToPay:ann:order");
    frames(2);
    EXPECT_TRUE(pay->isPaymentRequested());

    // After the payment made from Lua, one frame ends the visit with the paid event.
    lua("ann:handleCustomerPay()");
    frames(1);
    EXPECT_EQ(customer->getState(), static_cast<int32_t>(CustomerState::None));
    EXPECT_EQ(events(), "onOrderPaid:ann:order");
    EXPECT_TRUE(pay->getOrder()->paid);
}

TEST_F(CustomerTasksTest, WithoutAPayTaskNextTheBalloonGoesWithItsAnimation) {
    auto order = queue(boost::make_shared<OrderTask>());
    frames(1);
    frame(400);
    const QV::SmartPtr<OrderBalloon> balloon = customer->currentBalloon;
    ASSERT_NE(balloon, nullptr);
    ASSERT_TRUE(balloon->isVisible());
    order->getOrder()->currentStep()->deliverAll();
    frames(1);
    // Without a pay task the balloon is still visible on this frame, while its leaving animation
    // plays.
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(customer->getState(), static_cast<int32_t>(CustomerState::None));
}

TEST_F(CustomerTasksTest, PayingAtOnceShowsNoIconAndRaisesNoEvents) {
    giveOrder("{ '#skirt' }");
    customer->getLuaTable()["values"] = lua("return { checkoutBonus = 12 }");
    // Built with true, the pay task pays on its first frame; the 12 comes from the customer's
    // checkoutBonus.
    auto pay = queue(boost::make_shared<PayTask>(true));
    frames(1);
    EXPECT_EQ(shift->log, "pay:12");
    EXPECT_TRUE(pay->getOrder()->paid);
    EXPECT_EQ(customer->currentBalloon, nullptr);
    frames(2);
    EXPECT_EQ(events(), "");
    EXPECT_FALSE(pay->isPaymentRequested());
    // Both tasks have finished, and no balloon or payment request was left behind.
    EXPECT_TRUE(customer->tasks.empty());
}

TEST_F(CustomerTasksTest, TheAttentionChanceComesFromTheCustomerOrTheLevel) {
    struct Case {
        const char* customerPlaces;  // Lua for ann.attentionPlaces
        const char* levelSettings;   // Lua for level.attentionSettings
        int32_t chance;
    };
    // The customer's places take precedence, so "{}" gives 0 even though the level says 80. True,
    // 1 and 'true' give 100, while 'yes' and 0 give 0, and 80.9 is cut to 80. The shy trait's 60
    // replaces the default, and an unmatched trait falls back to 30. A default that is not a
    // finite number, a trait chance that is not a number, and settings that are not a table all
    // give 0.
    const Case cases[] = {
        {"nil", "nil", 0},
        {"{}", "{ counter = { defaultChance = 80 } }", 0},
        {"{ counter = true }", "nil", 100},
        {"{ counter = 1 }", "nil", 100},
        {"{ counter = 0 }", "nil", 0},
        {"{ counter = 'true' }", "nil", 100},
        {"{ counter = 'yes' }", "nil", 0},
        {"nil", "{ counter = { defaultChance = 80.9 } }", 80},
        {"nil", "{ mirror = { defaultChance = 80 } }", 0},
        {"nil", "{ counter = { defaultChance = 30, chances = { shy = 60, bold = 5 } } }", 60},
        {"nil", "{ counter = { defaultChance = 30, chances = { bold = 5 } } }", 30},
        {"nil", "{ counter = { defaultChance = 'often' } }", 0},
        {"nil", "{ counter = { defaultChance = 0/0 } }", 0},
        {"nil", "{ counter = { defaultChance = 1/0 } }", 0},
        {"nil", "{ counter = { defaultChance = 50, chances = { shy = 'x' } } }", 0},
        {"nil", "7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.customerPlaces) + " / " + c.levelSettings);
        lua(std::string("ann.attentionPlaces = ") + c.customerPlaces + " level.attentionSettings = " + c.levelSettings);
        EXPECT_EQ(RequestAttentionTask::attentionChance(*customer), c.chance);
    }
}

TEST_F(CustomerTasksTest, TheRollDecidesAndNoChanceDrawsNothing) {
    // Each start is foretold by a copy of the application's generator.
    lua("function level:generateOrderDescription() return 5 end");
    QV::Random* random = QV::Application::getRandom();
    ASSERT_NE(random, nullptr);
    bool saw50 = false;
    bool saw51 = false;
    lua("level.attentionSettings = { counter = { defaultChance = 50 } }");
    // Stops once both boundary rolls have been seen, after at most 5000 tries.
    for (int i = 0; i < 5000 && !(saw50 && saw51); ++i) {
        QV::Rand mirror = *random;
        // The copy predicts the task's draw: for example, 1234567 modulo 1000000 is 234567, which
        // divided by 10000 gives a roll of 23, and the request goes ahead when the roll is at most
        // 50.
        const int32_t roll = QV::positiveModulo(mirror.next(32), 1000000) / 10000;
        auto request = boost::make_shared<RequestAttentionTask>();
        request->setActor(customer.get());
        EXPECT_EQ(request->taskStart(), roll <= 50) << roll;
        saw50 = saw50 || roll == 50;
        saw51 = saw51 || roll == 51;
    }
    EXPECT_TRUE(saw50 && saw51);

    // Chance 100 always asks, unless the customer wants no attention; chance 0 draws nothing.
    lua("level.attentionSettings = { counter = { defaultChance = 100 } }");
    for (int i = 0; i < 50; ++i) {
        auto request = boost::make_shared<RequestAttentionTask>();
        request->setActor(customer.get());
        EXPECT_TRUE(request->taskStart());
    }
    // Even at chance 100, a customer that wants no attention refuses the request.
    customer->wantsAttention = false;
    auto unwanted = boost::make_shared<RequestAttentionTask>();
    unwanted->setActor(customer.get());
    EXPECT_FALSE(unwanted->taskStart());
    customer->wantsAttention = true;

    lua("level.attentionSettings = { counter = { defaultChance = 0 } }");
    QV::Rand mirror = *random;
    auto never = boost::make_shared<RequestAttentionTask>();
    never->setActor(customer.get());
    EXPECT_FALSE(never->taskStart());
    // At chance 0 no number is drawn, so the generator is still in step with the copy.
    EXPECT_EQ(random->next(32), mirror.next(32));
}

TEST_F(CustomerTasksTest, TheRequestShowsItsBalloonAndGivesTheOrderBackWhenDelivered) {
    // The customer already has an order, which the request is expected to save and give back.
    const boost::shared_ptr<Order> earlier = giveOrder("{ '#skirt' }");
    auto request = startedRequest();
    EXPECT_EQ(events(), "onAttentionRequested:ann:order");
    EXPECT_EQ(request->getTimeMs(), 1000);
    EXPECT_EQ(request->getAttentionPoints(), 2);
    EXPECT_EQ(request->getSavedOrder(), earlier);
    ASSERT_NE(request->getAttentionOrder(), nullptr);
    EXPECT_EQ(customer->order, request->getAttentionOrder());
    EXPECT_EQ(joined(customer->order->currentStep()->productNames), "#bow");
    ASSERT_NE(request->getBalloon(), nullptr);
    EXPECT_EQ(customer->overhead.get(), request->getBalloon());
    EXPECT_TRUE(customer->clickable);

    // 200 ms elapsed leaves 0.8 of the meter, so the meter shows the time remaining.
    frames(10);  // 200 of 1000 ms
    EXPECT_FLOAT_EQ(meter(*request), 0.8f);
    customer->order->currentStep()->deliverAll();
    frames(1);
    EXPECT_EQ(events(), "onAttentionGiven:ann:order");
    EXPECT_FALSE(customer->clickable);
    EXPECT_EQ(customer->order, earlier);
    EXPECT_EQ(customer->overhead.get(), nullptr);
    EXPECT_TRUE(customer->tasks.empty());
}

TEST_F(CustomerTasksTest, TimeRunsOutWithoutTheEventAndTheTutorialHoldsItAtHalf) {
    auto request = startedRequest();
    events();
    shift->tutorial = true;
    // The tutorial holds the elapsed time at 500, half of the 1000 ms limit.
    frames(40);  // 800 ms, held at 500
    EXPECT_EQ(request->getElapsed(), 500);
    EXPECT_FLOAT_EQ(meter(*request), 0.5f);
    EXPECT_FALSE(customer->tasks.empty());

    shift->tutorial = false;
    // 500 plus 24 frames of 20 ms gives 980 ms, so the request is still running.
    frames(24);  // 980 ms
    EXPECT_FALSE(customer->tasks.empty());
    frames(1);  // 1000 ms: time is up
    EXPECT_TRUE(customer->tasks.empty());
    EXPECT_EQ(events(), "");
    // This request had no earlier order to give back, so the customer ends with none.
    EXPECT_EQ(customer->order, nullptr);

    // No points: delivered in time without the event.
    lua("function level:generateOrderDescription() return { '#bow', attentionPoints = 0, timeMS = 0/0 } end");
    auto unpointed = startedRequest();
    EXPECT_EQ(unpointed->getTimeMs(), 0);
    frames(1);
    EXPECT_TRUE(customer->tasks.empty());
    EXPECT_EQ(events(), "onAttentionRequested:ann:order");
}

TEST_F(CustomerTasksTest, TheTimeStandsStillWhileTheHeroCarriesTheProduct) {
    auto request = startedRequest();
    const boost::shared_ptr<WorkTask> work = heroWork();

    // Another product on the tray changes nothing.
    putOnTray({"#hat"});
    // A hat on the tray is not the attention product, so the work task does not pause the request;
    // with a null task, even the bow does not.
    customer->onAddWorkTaskOn(work.get());
    EXPECT_FALSE(request->isPaused());
    putOnTray({"#bow"});
    customer->onAddWorkTaskOn(nullptr);
    EXPECT_FALSE(request->isPaused());
    customer->onAddWorkTaskOn(work.get());
    EXPECT_TRUE(request->isPaused());
    const int32_t before = request->getElapsed();
    frames(10);
    EXPECT_EQ(request->getElapsed(), before);
    // The workFinished signal resumes the request, and the next frame adds its 20 ms.
    customer->workFinished(work.get());
    EXPECT_FALSE(request->isPaused());
    frames(1);
    EXPECT_EQ(request->getElapsed(), before + 20);

    // Once the request has ended, nothing listens any more.
    frames(60);
    ASSERT_TRUE(customer->tasks.empty());
    customer->onAddWorkTaskOn(work.get());
    EXPECT_FALSE(request->isPaused());
    EXPECT_FALSE(customer->workTaskAdded.empty());  // the ended task still holds its connection

    // The connections go with the task.
    request.reset();
    EXPECT_TRUE(customer->workTaskAdded.empty());
    EXPECT_TRUE(customer->workFinished.empty());
    customer->onAddWorkTaskOn(work.get());
    customer->workFinished(work.get());
}

TEST_F(CustomerTasksTest, DescriptionsThatMakeNoOrderEndTheTasksAtTheirNextStep) {
    lua("level.attentionSettings = { counter = { defaultChance = 100 } }");
    const char* generators[] = {
        "level.generateOrderDescription = nil",
        "function level:generateOrderDescription() error('broken') end",
        "function level:generateOrderDescription() return 42 end",
        "function level:generateOrderDescription() return { class = 'NoSuchOrder', '#skirt' } end",
    };
    for (const char* generator : generators) {
        SCOPED_TRACE(generator);
        lua(generator);
        customer->setOrder({});
        // With any of these generators the order task gets no order, and it ends on the next
        // frame.
        auto order = queue(boost::make_shared<OrderTask>());
        frames(1);
        EXPECT_EQ(order->getOrder(), nullptr);
        frames(1);
        EXPECT_TRUE(customer->tasks.empty());
        // The customer is put back to None before the attention request is tried.
        customer->setState(static_cast<int32_t>(CustomerState::None), false);

        auto request = queue(boost::make_shared<RequestAttentionTask>());
        frames(1);
        EXPECT_FALSE(request->isRequested());
        frames(1);
        EXPECT_TRUE(customer->tasks.empty());
        EXPECT_EQ(customer->order, nullptr);
        // Clears any events so that the next generator starts empty.
        events();
    }
}

}  // namespace
