#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include <cstdint>

#include "engine/core/SmartPtr.h"
#include "game/level/Task.h"

namespace QV {
class LuaState;
}  // namespace QV

class Customer;
class Level;
class Order;
class OrderBalloon;
class WorkTask;

// The level script's order event: name(level, customer, order) when the level's table holds a
// function under that name (protected call, result ignored); nothing without a level or function.
void fireLevelEvent(Level* level, const char* name, Customer* customer, Order* order);

// The tasks that lead a customer through the counter part of its visit. Each runs only on a
// customer (another actor refuses to start), reports its progress to the level script through
// order events, and is registered under its class name over "Task" with no names of its own.
// Owned like every task; holds the orders it handles. Main thread only.

// The customer orders and waits until the current step of its order has been delivered.
class OrderTask : public Task {
public:
    static constexpr const char* kClassName = "OrderTask";

    OrderTask();
    ~OrderTask() override;

    // ---- Task
    // The customer's new order placed and shown (state 2 with its sound), the shift's first
    // order marked, "onOrderPlaced".
    bool taskStart() override;
    // Done once the current step has nothing left to deliver; at once when no order was made.
    bool taskUpdate(int32_t dt) override;
    // State 0 ("onOrderDelivered" after): the balloon goes at once when a pay task comes next,
    // so that the pay icon can follow, else with its animation.
    void taskFinish() override;
    // State 0 once the order was placed.
    void cancel() override;

    const boost::shared_ptr<Order>& getOrder() const { return order; }
    bool isPlaced() const { return placed; }

    // The Lua class "OrderTask" (base "Task"), in CustomerTasksLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    bool placed = false;
    boost::shared_ptr<Order> order;
};

// The customer pays: at once (payNow, with the checkout floaters), or after showing the pay
// icon until its order is paid, by the cash register or a script's "handleCustomerPay".
class PayTask : public Task {
public:
    static constexpr const char* kClassName = "PayTask";

    PayTask();
    explicit PayTask(bool payNowValue);
    ~PayTask() override;

    // ---- Task
    // The customer's order taken; payNow pays and shows the amount, else requestPayment.
    bool taskStart() override;
    // Done with payNow, once the order is paid, or at once without an order.
    bool taskUpdate(int32_t dt) override;
    // After a request: state 0 and "onOrderPaid".
    void taskFinish() override;
    // After a request: state 0.
    void cancel() override;

    // The first time only: the pay icon (state 3) and "onOrderWantsToPay".
    void requestPayment();

    bool isPaymentRequested() const { return paymentRequested; }
    bool paysNow() const { return payNow; }
    const boost::shared_ptr<Order>& getOrder() const { return order; }

    // The Lua class "PayTask" (base "Task"), in CustomerTasksLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    bool paymentRequested = false;
    bool payNow = false;
    boost::shared_ptr<Order> order;
};

// The customer asks for one extra product within a time limit, shown in a yellow balloon with a
// meter. Whether it asks is a chance of its station ("attentionPlaces" of the customer, else the
// level's "attentionSettings") against a roll of the application's generator. The time stands
// still while the hero carries the product to the customer, and halfway while the tutorial
// runs. Its end, in time or not, gives the customer its earlier order back.
class RequestAttentionTask : public Task {
public:
    static constexpr const char* kClassName = "RequestAttentionTask";
    static constexpr int32_t kDefaultTimeMs = 2000;
    // The roll: the next 32 bits modulo kRollRange, over kRollStep, gives 0..99.
    static constexpr int32_t kRollRange = 1000000;
    static constexpr int32_t kRollStep = 10000;

    RequestAttentionTask();
    ~RequestAttentionTask() override;

    // ---- Task
    // Refused without a chance, a lost roll or a customer that wants no attention. Otherwise the
    // attention order from the level's "generateOrderDescription"(1, 1, customer, true) becomes
    // the customer's, its balloon the overhead, the customer clickable, the listeners connected,
    // "onAttentionRequested".
    bool taskStart() override;
    // The time runs unless paused (held at half during the tutorial); the meter follows. Done
    // when delivered ("onAttentionGiven" with attention points) or when the time is up: then
    // the balloon goes and the customer has no order.
    bool taskUpdate(int32_t dt) override;
    // Both: after a request, the overhead gone at once, not clickable, the earlier order back.
    void taskFinish() override;
    void cancel() override;

    // The customer's attention chance in percent at its station (see the class comment); a
    // value that is not a finite number counts as 0, logged.
    static int32_t attentionChance(const Customer& customer);

    bool isRequested() const { return requested; }
    bool isPaused() const { return paused; }
    int32_t getTimeMs() const { return timeMS; }
    int32_t getElapsed() const { return elapsed; }
    int32_t getAttentionPoints() const { return attentionPoints; }
    const boost::shared_ptr<Order>& getAttentionOrder() const { return attentionOrder; }
    const boost::shared_ptr<Order>& getSavedOrder() const { return savedOrder; }
    OrderBalloon* getBalloon() const { return balloon.get(); }

    // The Lua class "RequestAttentionTask" (base "Task"), in CustomerTasksLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

private:
    // The attention order from the level script; null (logged) when none could be made.
    boost::shared_ptr<Order> makeAttentionOrder(Customer& customer);
    // The hero is sent to the customer: paused when its tray holds the product asked for.
    void onWorkTaskAdded(WorkTask* work);
    // Restores what the request changed (finish and cancel).
    void endRequest();

    // Fields in their order.
    bool requested = false;
    boost::shared_ptr<Order> savedOrder;
    boost::shared_ptr<Order> attentionOrder;
    QV::SmartPtr<OrderBalloon> balloon;
    int32_t timeMS = kDefaultTimeMs;
    int32_t elapsed = 0;
    int32_t attentionPoints = 1;
    bool paused = false;
    boost::signals2::scoped_connection workTaskAddedConnection;
    boost::signals2::scoped_connection workFinishedConnection;
    // No attention order could be made: the task ends at its next update.
    bool failed = false;
};
