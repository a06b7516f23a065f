/*
 * Runs a customer through three tasks of the level's task system. OrderTask creates the customer's
 * order and waits until its current step is delivered. PayTask takes that order from the customer
 * and either pays at once or sets WantsToPay and waits for the order's paid flag.
 * RequestAttentionTask may swap in a timed attention order with a tinted balloon and restore the
 * saved order when it ends. Each task's start requires a Customer actor, holds itself and the
 * customer while scripts run, and reports to the level's Lua table through fireLevelEvent.
 */
#include "game/shop/CustomerTasks.h"

#include <cmath>
#include <limits>

#include "engine/app/Application.h"
#include "engine/core/Color.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Platform.h"
#include "engine/core/Rand.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/Sprite.h"
#include "game/level/Level.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "game/shop/Customer.h"
#include "game/shop/CustomerGroup.h"
#include "game/shop/Order.h"
#include "game/shop/OrderBalloon.h"
#include "game/shop/ShopQueries.h"
#include "game/shop/Step.h"
#include "game/shop/Tray.h"
#include "game/shop/iShopShift.h"

namespace {

// The attention balloon: one column of up to six slots, tinted yellow, popping in as overheads do.
constexpr int32_t kAttentionColumns = 1;
constexpr int32_t kAttentionSlots = 6;
constexpr int32_t kAttentionBlendMode = 0;
constexpr int32_t kOverheadPopMode = 2;
// The chance returned when the customer's own attentionPlaces allow its station.
constexpr int32_t kFullChance = 100;

int32_t stateValue(CustomerState value) { return static_cast<int32_t>(value); }

// The level's table; nil without a level.
QV::LuaVar levelTable() {
    const Level* level = Level::getCurrent();
    return level ? level->getLuaTable() : QV::LuaVar();
}

// Lua truth: anything but nil and false.
bool truthy(const QV::LuaVar& value) { return !value.isNil() && !(value.isBoolean() && !value.toBool()); }

// A place's entry in "attentionPlaces": booleans as they are, numbers when not zero, text only
// when it is "true".
bool placeAllows(const QV::LuaVar& value) {
    // For example, 1.5 allows and "yes" does not.
    if (value.isBoolean()) return value.toBool();
    if (value.isNumber()) return value.toNumber() != 0.0;
    if (value.isString()) return value.toString() == "true";
    return false;
}

// A chance or time read from a script: truncated toward zero; anything but a finite number is 0
// (logged, naming the key).
int32_t finiteInteger(const QV::LuaVar& value, const char* key) {
    // Non-numbers go through NaN, so one finiteness check covers them together with infinities and
    // NaN.
    const double number = value.isNumber() ? value.toNumber() : std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(number)) {
        QV::logf("RequestAttentionTask: \"%s\" is no finite number; 0 is used\n", key);
        return 0;
    }
    return QV::luaNumberToInteger<int32_t>(number);
}

// Keeps elapsed from wrapping negative after a very long request, which would restart the
// countdown.
int32_t saturatedAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// The task's actor as a customer; null (logged once per task kind) for any other actor.
Customer* customerOf(const Task& task, const char* kind) {
    auto* customer = dynamic_cast<Customer*>(task.getActor());
    if (!customer) QV::logf("%s: the actor is no customer; the task does not start\n", kind);
    return customer;
}

// True only when there is a current step and it has nothing left. An order past its last step
// counts as undelivered.
bool stepDelivered(const Order* order) {
    const Step* step = order ? order->currentStep() : nullptr;
    return step && step->numProductsLeft() == 0;
}

}  // namespace

// Calls the level table's field of that name with the table, the customer and the order, but only
// when the field is callable. The level is held across the call.
void fireLevelEvent(Level* level, const char* name, Customer* customer, Order* order) {
    if (!level) return;
    const QV::SmartPtr<Level> keep(level);
    const QV::LuaVar table = level->getLuaTable();
    const QV::LuaVar event = table.isTable() ? table.getField(name) : QV::LuaVar();
    if (!event.isCallable()) return;
    event.call(table, static_cast<QV::LuaObject*>(customer), static_cast<QV::LuaObject*>(order));
}

// ---- OrderTask

OrderTask::OrderTask() { setLuaClass(kClassName); }

OrderTask::~OrderTask() = default;

// Returns false only for a non-customer actor. An order that cannot be created still starts the
// task, and taskUpdate ends it. placed is set after the Waiting state, so cancel only undoes a
// state this task set.
bool OrderTask::taskStart() {
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    Customer* customer = customerOf(*this, kClassName);
    if (!customer) return false;
    const QV::SmartPtr<Customer> keepCustomer(customer);
    order = customer->createOrder();
    if (!order) QV::log("OrderTask: the customer has no order; the task ends at its next step\n");
    if (iShopShift* shift = getShopShift()) shift->markFirstOrderPlaced();
    customer->setState(stateValue(CustomerState::Waiting), true);
    placed = true;
    fireLevelEvent(Level::getCurrent(), "onOrderPlaced", customer, order.get());
    return true;
}

bool OrderTask::taskUpdate(int32_t /*dt*/) {
    // No order to wait for ends the task.
    return !order || stepDelivered(order.get());
}

// The next task is picked before the state change, and onOrderDelivered fires after it.
void OrderTask::taskFinish() {
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    auto* customer = dynamic_cast<Customer*>(getActor());
    if (!customer) return;
    const QV::SmartPtr<Customer> keepCustomer(customer);
    const QV::SmartPtr<TaskSystem> tasks(getTaskSystem());
    const boost::shared_ptr<Task> next = tasks ? tasks->pickNextTask(customer) : boost::shared_ptr<Task>();
    // The pay icon follows at once: the balloon must not linger in its closing animation.
    const bool payNext = boost::dynamic_pointer_cast<PayTask>(next) != nullptr;
    customer->setState(stateValue(CustomerState::None), !payNext);
    fireLevelEvent(Level::getCurrent(), "onOrderDelivered", customer, order.get());
}

// Before the order is placed there is nothing to undo.
void OrderTask::cancel() {
    if (!placed) return;
    if (auto* customer = dynamic_cast<Customer*>(getActor())) {
        const QV::SmartPtr<Customer> keepCustomer(customer);
        customer->setState(stateValue(CustomerState::None), true);
    }
}

// ---- PayTask

PayTask::PayTask() { setLuaClass(kClassName); }

PayTask::PayTask(bool payNowValue) : payNow(payNowValue) { setLuaClass(kClassName); }

PayTask::~PayTask() = default;

// The order is read from the customer, as OrderTask left it. payNow pays immediately and shows the
// amount through the shift. Otherwise the task waits in requestPayment's state.
bool PayTask::taskStart() {
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    Customer* customer = customerOf(*this, kClassName);
    if (!customer) return false;
    const QV::SmartPtr<Customer> keepCustomer(customer);
    order = customer->order;
    if (payNow) {
        const int32_t amount = customer->handleCustomerPay();
        if (iShopShift* shift = getShopShift()) shift->floaterPositionFor(customer, amount, 0, 0);
    } else {
        requestPayment();
    }
    return true;
}

// Runs its effect once per task: the WantsToPay state and onOrderWantsToPay.
void PayTask::requestPayment() {
    if (paymentRequested) return;
    auto* customer = dynamic_cast<Customer*>(getActor());
    if (!customer) return;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    const QV::SmartPtr<Customer> keepCustomer(customer);
    customer->setState(stateValue(CustomerState::WantsToPay), true);
    paymentRequested = true;
    fireLevelEvent(Level::getCurrent(), "onOrderWantsToPay", customer, order.get());
}

// A payNow task ends at its first update. Otherwise it waits until handleCustomerPay sets paid.
bool PayTask::taskUpdate(int32_t /*dt*/) {
    // Without an order nothing will ever be paid.
    return payNow || !order || order->paid;
}

// Only a requested payment is closed here, so an immediate payment fires no onOrderPaid.
void PayTask::taskFinish() {
    if (!paymentRequested) return;
    auto* customer = dynamic_cast<Customer*>(getActor());
    if (!customer) return;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    const QV::SmartPtr<Customer> keepCustomer(customer);
    customer->setState(stateValue(CustomerState::None), true);
    fireLevelEvent(Level::getCurrent(), "onOrderPaid", customer, order.get());
}

void PayTask::cancel() {
    if (!paymentRequested) return;
    if (auto* customer = dynamic_cast<Customer*>(getActor())) {
        const QV::SmartPtr<Customer> keepCustomer(customer);
        customer->setState(stateValue(CustomerState::None), true);
    }
}

// ---- RequestAttentionTask

RequestAttentionTask::RequestAttentionTask() { setLuaClass(kClassName); }

RequestAttentionTask::~RequestAttentionTask() = default;

// Truthy own attentionPlaces decide alone: an allowing entry for the station gives 100, anything
// else 0. Otherwise the level's attentionSettings for the station give defaultChance, which a
// truthy chances entry for the group's traits replaces. For example, defaultChance 30 and chances
// = {vip = 80} give 80 for a vip group.
int32_t RequestAttentionTask::attentionChance(const Customer& customer) {
    const QV::utf8string station = customer.getStationName();
    const QV::LuaVar& own = customer.getLuaTable();
    const QV::LuaVar places = own.isTable() ? own.getField("attentionPlaces") : QV::LuaVar();
    if (truthy(places)) {
        // The customer's own places decide alone.
        return places.isTable() && placeAllows(places.getField(station)) ? kFullChance : 0;
    }
    const QV::LuaVar level = levelTable();
    const QV::LuaVar settings = level.isTable() ? level.getField("attentionSettings") : QV::LuaVar();
    if (!truthy(settings) || !settings.isTable()) return 0;
    const QV::LuaVar place = settings.getField(station);
    if (!truthy(place) || !place.isTable()) return 0;
    int32_t chance = finiteInteger(place.getField("defaultChance"), "defaultChance");
    const QV::LuaVar chances = place.getField("chances");
    if (truthy(chances) && chances.isTable()) {
        const CustomerGroup* group = customer.getGroup();
        const QV::LuaVar byTraits = chances.getField(group ? group->getTraits() : QV::utf8string());
        if (truthy(byTraits)) chance = finiteInteger(byTraits, "chances");
    }
    return chance;
}

bool RequestAttentionTask::taskStart() {
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    Customer* customer = customerOf(*this, kClassName);
    if (!customer) return false;
    const QV::SmartPtr<Customer> keepCustomer(customer);
    const int32_t chance = attentionChance(*customer);
    // No attention is requested for a chance below 1, a missing random generator, a roll above the
    // chance, or a customer without wantsAttention. A roll equal to the chance still passes.
    if (chance < 1) return false;
    QV::Random* random = QV::Application::getRandom();
    if (!random) {
        QV::log("RequestAttentionTask: no random generator; no attention is asked for\n");
        return false;
    }
    const int32_t roll = QV::positiveModulo(random->next(32), kRollRange) / kRollStep;
    if (roll > chance || !customer->wantsAttention) return false;

    // The current order is saved before the attention order replaces it, and endRequest puts it
    // back.
    savedOrder = customer->order;
    attentionOrder = makeAttentionOrder(*customer);
    if (!attentionOrder) {
        // Nothing to ask for: the customer stays as it was and the task ends at its next step.
        savedOrder.reset();
        failed = true;
        return true;
    }
    customer->setOrder(attentionOrder);

    const boost::shared_ptr<Order> asked = attentionOrder;
    // The attention order's balloon is shown as one column of six slots. When it is an
    // OrderBalloon, it becomes the customer's overhead.
    balloon = dynamic_cast<OrderBalloon*>(asked->showBalloon(kAttentionColumns, kAttentionSlots, true));
    if (const QV::SmartPtr<OrderBalloon> shown = balloon) {
        shown->setBlendMode(kAttentionBlendMode);
        shown->setColor32(QV::Color(1.0f, 1.0f, 1.0f, 0.0f));  // alpha, red, green, blue: yellow
        shown->showAttention();
        customer->setOverhead(shown.get(), nullptr, QV::utf8string(), kOverheadPopMode);
    }
    customer->setClickable(true);

    // A work added while its actor's tray carries the wanted product pauses the timer. Any work's
    // finish resumes it.
    workTaskAddedConnection = customer->connectWorkTaskAdded([this](WorkTask* work) { onWorkTaskAdded(work); });
    workFinishedConnection = customer->connectWorkFinished([this](WorkTask* work) {
        if (work) paused = false;
    });

    fireLevelEvent(Level::getCurrent(), "onAttentionRequested", customer, asked.get());
    // Set last, so endRequest only undoes a request that fully started. The failed path leaves it
    // unset.
    requested = true;
    return true;
}

// Asks the level script for a description and fills in Order as its class when that field is nil
// or false. The object factory builds it, and anything but an Order gives null. timeMS and
// attentionPoints change only when the description has them.
boost::shared_ptr<Order> RequestAttentionTask::makeAttentionOrder(Customer& customer) {
    const QV::LuaVar level = levelTable();
    const QV::LuaVar generate = level.isTable() ? level.getField("generateOrderDescription") : QV::LuaVar();
    if (!generate.isCallable()) {
        QV::log("RequestAttentionTask: the level has no \"generateOrderDescription\"; no attention is asked for\n");
        return {};
    }
    QV::LuaVar description = generate.call(level, 1, 1, static_cast<QV::LuaObject*>(&customer), true);
    if (!description.isTable()) {
        QV::log("RequestAttentionTask: \"generateOrderDescription\" answered no table; no attention is asked for\n");
        return {};
    }
    if (!truthy(description.getField("class"))) {
        description["class"] = QV::LuaVar::fromString(description.getState(), Order::kClassName);
    }
    QV::Application* app = QV::Application::instance();
    QV::ObjectFactory* factory = app ? app->getObjectFactory() : nullptr;
    const boost::shared_ptr<Order> made =
        factory ? boost::dynamic_pointer_cast<Order>(factory->createSharedFromDescription(description)) : nullptr;
    if (!made) {
        QV::log("RequestAttentionTask: the attention order's class makes no order; no attention is asked for\n");
        return {};
    }
    const QV::LuaVar time = description.getField("timeMS");
    if (truthy(time)) timeMS = finiteInteger(time, "timeMS");
    const QV::LuaVar points = description.getField("attentionPoints");
    if (truthy(points)) attentionPoints = finiteInteger(points, "attentionPoints");
    return made;
}

// Only the step's first product name is compared. A step wanting [cake, tea] pauses for a tray
// holding cake, but not for one holding only tea.
void RequestAttentionTask::onWorkTaskAdded(WorkTask* work) {
    if (!work || paused) return;
    // Once the request has ended there is no product to wait for.
    const Step* step = attentionOrder ? attentionOrder->currentStep() : nullptr;
    if (!step || step->productNames.empty()) return;
    iShopShift* shift = getShopShift();
    Tray* holder = shift ? shift->findTrayHolder(dynamic_cast<Object*>(work->getActor())) : nullptr;
    if (!holder) return;
    const QV::utf8string& wanted = step->productNames[0];
    for (const QV::SmartPtr<QV::Sprite>& item : holder->getProducts()) {
        if (item && item->getName() == wanted) {
            paused = true;
            return;
        }
    }
}

bool RequestAttentionTask::taskUpdate(int32_t dt) {
    if (failed) return true;
    auto* customer = dynamic_cast<Customer*>(getActor());
    if (!customer) return true;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    const QV::SmartPtr<Customer> keepCustomer(customer);
    if (!paused) {
        // During the tutorial, elapsed stops at half of timeMS, so the request cannot run out.
        // With timeMS 10000 it holds at 5000.
        elapsed = saturatedAdd(elapsed, dt);
        const int32_t half = timeMS / 2;
        const iShopShift* shift = getShopShift();
        if (elapsed >= half && shift && shift->isTutorialActive()) elapsed = half;
    }
    // Within time, the balloon shows the share left. For example, 7500 of 10000 shows 0.25. An
    // undelivered step keeps the task running. A delivered one fires onAttentionGiven when points
    // are positive. A timeout skips the event.
    if (elapsed < timeMS) {
        const boost::shared_ptr<Order> asked = attentionOrder;
        const bool delivered = stepDelivered(asked.get());
        if (const QV::SmartPtr<OrderBalloon> meter = balloon) {
            const float left = timeMS > 0 ? static_cast<float>(timeMS - elapsed) / static_cast<float>(timeMS) : 0.0f;
            meter->setAttentionProgress(left);
        }
        if (!delivered) return false;
        if (attentionPoints > 0) fireLevelEvent(Level::getCurrent(), "onAttentionGiven", customer, asked.get());
    }
    // The attention order is dropped and the customer is left with no order until endRequest
    // restores the saved one.
    customer->setClickable(false);
    attentionOrder.reset();
    customer->setOrder(attentionOrder);
    customer->hideBalloon();
    return true;
}

// Finish and cancel both go through the same undo.
void RequestAttentionTask::taskFinish() { endRequest(); }

void RequestAttentionTask::cancel() { endRequest(); }

// Removes the overhead, makes the customer unclickable and restores the order saved at the start.
void RequestAttentionTask::endRequest() {
    if (!requested) return;
    auto* customer = dynamic_cast<Customer*>(getActor());
    if (!customer) return;
    const boost::shared_ptr<QV::BaseObject> keep = sharedFromThis();
    const QV::SmartPtr<Customer> keepCustomer(customer);
    customer->removeOverhead(false);
    customer->setClickable(false);
    customer->setOrder(savedOrder);
}
