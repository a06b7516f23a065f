// The least order and what the end of a shift asks of customers: an order's steps from its
// description, its current step and the steps after it, the order an object makes by the class
// name, and a customer's grouped, held and steps-left answers.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/DiscardedClothQueue.h"
#include "game/shop/Order.h"
#include "game/shop/OrderBalloon.h"
#include "game/shop/Step.h"
#include "tests/game/shop/ShopTestSupport.h"

namespace {

// Each test runs with a script factory registered under the class name "Order" and the Order class
// bound to Lua. The tests check four things: how a Lua description becomes steps and a current
// index, how that index picks the current step and counts the steps after it, how an object makes
// an order and hangs its balloon, and how a customer reports being grouped, held and having steps
// left. The shape helper flattens an order into one string, so each case compares a single value.
// Registration is skipped when the base setup fails fatally.
class OrderTest : public shoptest::ShopAppTest {
protected:
    void SetUp() override {
        ShopAppTest::SetUp();
        if (HasFatalFailure()) return;
        app->getObjectFactory()->registerSharedFactory("Order", boost::make_shared<QV::ScriptableFactory<Order>>());
        Order::registerLuaClass(app->getLuaState());
    }
    // The steps as "names;names" with the current index after a bar.
    static std::string shape(const Order& order) {
        std::string text;
        // Steps are joined by ";" and the names inside a step by a space, then "|" and the raw
        // index: steps {#a #b}, {#c} at index 1 give "#a #b;#c|1".
        for (int i = 0; i < order.steps.size(); ++i) {
            if (i > 0) text += ";";
            std::string names;
            for (const QV::utf8string& name : order.steps[i]->productNames) names += (names.empty() ? "" : " ") + name.str();
            text += names;
        }
        return text + "|" + std::to_string(order.currentStepIndex);
    }
};

TEST_F(OrderTest, TheDescriptionGivesTheStepsAndTheCurrentOne) {
    struct Case {
        const char* description;
        const char* expected;
    };
    // The expected strings pin down the parsing rules. A fractional step is cut (1.7 gives 1), a
    // negative one is kept as it is (-2), and a non-number step leaves 0. Entries that are not
    // strings are dropped ("{ 'shirt', 7, x = 'skirt', '' }" keeps only shirt and the empty name).
    const Case cases[] = {
        {"{ items = { 'shirt', '#hat' } }", "#shirt #hat|0"},
        {"{ steps = { { 'shirt' }, 'hat', {} } }", "#shirt;#hat|0"},
        {"{ steps = { {}, { 5, false } } }", "|0"},
        {"{ 'shirt', 'dress' }", "#shirt #dress|0"},
        {"{ 'shirt', 7, x = 'skirt', '' }", "#shirt |0"},
        {"{ step = 1.7, steps = { 'a', 'b', 'c' } }", "#a;#b;#c|1"},
        {"{ step = -2, items = { 'a' } }", "#a|-2"},
        {"{ step = 'one', items = { 'a' } }", "#a|0"},
        {"''", "|0"},
        {"'hat'", "#hat|0"},
        {"nil", "|0"},
        {"12", "|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        auto order = boost::make_shared<Order>();
        // Each description is run as a Lua chunk by putting "return" in front of it.
        order->setup(lua(std::string("return ") + c.description));
        EXPECT_EQ(shape(*order), c.expected);
    }
    // Through the order interface a missing description gives one empty step.
    auto empty = boost::make_shared<Order>();
    empty->setupFromDescription(QV::LuaVar());
    EXPECT_EQ(empty->steps.size(), 1);
    // The count starts at -1, so a call that reports success without writing the count would show
    // up.
    int32_t count = -1;
    EXPECT_TRUE(empty->currentStepItemCount(count));
    EXPECT_EQ(count, 0);
    // An empty string is one step whose only name is empty.
    auto blank = boost::make_shared<Order>();
    blank->setupFromDescription(lua("return ''"));
    ASSERT_EQ(blank->steps.size(), 1);
    // The empty name is kept in originalProductNames even though the matching setup case prints no
    // names.
    EXPECT_EQ(blank->steps[0]->originalProductNames.size(), 1);
}

TEST_F(OrderTest, TheCurrentStepAndTheStepsAfterItFollowTheIndex) {
    auto order = boost::make_shared<Order>();
    order->setup(lua("return { steps = { { 'a', 'b' }, { 'c' }, { 'd', 'e', 'f' } } }"));
    struct Case {
        int32_t index;
        int32_t items;  // -1: no current step
        int32_t after;
    };
    // The order has 3 steps holding 2, 1 and 3 names. Index -1 has no current step and counts all
    // 3 after it. Index 1 has 1 item and 1 step after it. Indices 3 and 40 are past the end, so
    // they give no step and 0 after.
    const Case cases[] = {{-1, -1, 3}, {0, 2, 2}, {1, 1, 1}, {2, 3, 0}, {3, -1, 0}, {40, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        order->currentStepIndex = c.index;
        int32_t count = -1;
        const bool has = order->currentStepItemCount(count);
        EXPECT_EQ(has, c.items >= 0);
        if (has) {
            EXPECT_EQ(count, c.items);
        }
        EXPECT_EQ(order->currentStep() != nullptr, c.items >= 0);
        EXPECT_EQ(order->stepsAfterCurrent(), c.after);
    }
    // Lua sees the current step and what it still wants.
    order->currentStepIndex = 0;
    // The order's table goes in as the Lua global "order", so the chunks below can read
    // currentStep from the script side.
    app->getLuaState()->getGlobals()["order"] = order->getLuaTable();
    EXPECT_EQ(lua("local s = order.currentStep return s.numProductsLeft .. ':' .. table.concat(s.productNames, ',')")
                  .toString(),
              "2:#a,#b");
    // Index 5 is beyond the three steps, so Lua must see currentStep as nil, not as an error.
    order->currentStepIndex = 5;
    EXPECT_TRUE(lua("return order.currentStep == nil").toBool());
}

TEST_F(OrderTest, AnObjectsOrderIsMadeByTheClassNameAndShowsItsBalloon) {
    QV::SmartPtr<Object> desk = add<Object>("Object", "name = 'desk'");
    ASSERT_NE(desk, nullptr);
    iOrder* made = desk->createOrder(lua("return { items = { 'shirt', 'hat' } }"));
    // createOrder returns only the interface; the cast checks that the concrete type is Order.
    auto* order = dynamic_cast<Order*>(made);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(shape(*order), "#shirt #hat|0");
    // The object hangs the order's balloon over itself while the step wants something.
    desk->updateOrderOverhead(false);
    ASSERT_NE(order->getBalloon(), nullptr);
    EXPECT_EQ(desk->overhead.get(), order->getBalloon());
    EXPECT_EQ(order->getBalloon()->slots.size(), 2);
    // Delivering everything leaves the step wanting nothing, so the next update must take the
    // balloon down.
    order->currentStep()->deliverAll();
    desk->updateOrderOverhead(false);
    EXPECT_EQ(desk->overhead, nullptr) << "nothing left, no overhead";
    order->removeBalloon();
    EXPECT_EQ(order->getBalloon(), nullptr);
    // A nil description through createOrder still gives one step, the same as
    // setupFromDescription.
    EXPECT_EQ(dynamic_cast<Order*>(desk->createOrder(QV::LuaVar()))->steps.size(), 1);
}

TEST_F(OrderTest, ACustomerTellsWhetherItIsGroupedHeldAndHasStepsLeft) {
    // The station serves as a group's handler; giving a group a handler is what makes it held
    // here.
    QV::SmartPtr<DiscardedClothQueue> station = add<DiscardedClothQueue>("DiscardedClothQueue", "name = 'drop'");
    ASSERT_NE(station, nullptr);
    struct Case {
        const char* name;
        bool grouped;
        bool held;
        const char* order;  // nil for none
        int32_t index;
        bool stepsLeft;
    };
    // stepsLeft is true only when a step exists after the current index; the last step and no
    // order both give false.
    const Case cases[] = {
        {"alone without an order", false, false, "nil", 0, false},
        {"in a free group", true, false, "nil", 0, false},
        {"in a held group", true, true, "nil", 0, false},
        {"one step", false, false, "{ items = { 'a' } }", 0, false},
        {"two steps at the first", false, false, "{ steps = { 'a', 'b' } }", 0, true},
        {"two steps at the last", true, true, "{ steps = { 'a', 'b' } }", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QV::SmartPtr<Customer> customer = add<Customer>("Customer", "name = 'guest'");
        QV::SmartPtr<CustomerGroup> group = make<CustomerGroup>("CustomerGroup");
        ASSERT_NE(customer, nullptr);
        if (c.grouped) group->addCustomer(customer.get());
        if (c.held) group->handler = station.get();
        const QV::LuaVar description = lua(std::string("return ") + c.order);
        // The "nil" cases leave the customer with no order at all.
        if (!description.isNil()) {
            auto order = boost::make_shared<Order>();
            order->setupFromDescription(description);
            order->currentStepIndex = c.index;
            customer->setOrder(order);
        }
        EXPECT_EQ(customer->isGrouped(), c.grouped);
        EXPECT_EQ(customer->isGroupHeld(), c.held);
        EXPECT_EQ(group->isHeld(), c.held);
        EXPECT_EQ(customer->hasStepsAfterCurrent(), c.stepsLeft);
        // A group that went leaves a customer neither grouped nor held.
        group = nullptr;
        EXPECT_FALSE(customer->isGrouped());
        EXPECT_FALSE(customer->isGroupHeld());
        // The customer is marked obsolete so it does not linger into the next case, which adds a
        // fresh one.
        customer->setObsolete(true);
    }
}

}  // namespace
