// What the player's service does to a customer: a click on it, the hero's delivery work at it
// (the start opens the shift's delivery floater sequences, the end hands the tray's products to
// the order and rewards the customer), what a served step gives in mood, money and inspiration,
// and the payment.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/Platform.h"
#include "engine/core/QVVector.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/feedback/HintManager.h"
#include "game/hud/DeliverFloaterSequence.h"
#include "game/level/EffectBuilders.h"
#include "game/level/Level.h"
#include "game/level/LevelLayer.h"
#include "game/level/TaskSystem.h"
#include "game/level/WorkTask.h"
#include "game/progress/GameStatistics.h"
#include "game/progress/KavPlayer.h"
#include "game/shop/Customer.h"
#include "game/shop/Order.h"
#include "game/shop/ProductCatalogue.h"
#include "game/shop/ShopQueries.h"
#include "game/shop/Step.h"
#include "game/shop/Tray.h"
#include "game/shop/iShopShift.h"

namespace {

// Played only once a step is fully served, or has no current step, on both the money path and the
// inspiration path. Both paths return before this point while products are left.
constexpr const char* kServeSound = "sound_serve_food_to_counter_customer:sound";
// Hint ids for requestImmediateHint. The first is requested when a thinking customer is clicked.
// The second is requested when the hero's tray has nothing the order can take.
constexpr const char* kThinkingHint = "ThinkingCustomer";
constexpr const char* kNothingToDeliverHint = "DeliveredNoProducts";
// The coin-unlock effects a served product may carry (their index among the effect names).
constexpr int32_t kFancyEffect = 0;
constexpr int32_t kCuteEffect = 1;
constexpr int32_t kRelaxingEffect = 4;
// A "Cute" product lifts the mood this far (to the top from anywhere).
constexpr int32_t kCuteMoodLift = 4;
// The mood values' names after "checkoutBonusMood".
constexpr const char* kMoodNames[] = {"Angry", "Annoyed", "Normal", "Happy", "Ecstatic"};

// Null when no profile is current; callers then skip the hint entirely.
HintManager* currentHints() {
    KavPlayer* player = Level::currentProfile();
    return player ? player->hintManager.get() : nullptr;
}

// Null without a current profile, so no checkout record is pushed or marked.
GameStatistics* currentStatistics() {
    KavPlayer* player = Level::currentProfile();
    return player ? &player->gameStats : nullptr;
}

// The level's integer tuning value; 0 without a level.
int32_t levelValue(const QV::utf8string& name) {
    const Level* level = Level::getCurrent();
    return level ? level->calcValueI(name, 0, nullptr) : 0;
}

// Script numbers become int32 through the engine's Lua number conversion. All tuning reads,
// durations and points in this file go through it.
int32_t truncated(double value) { return QV::luaNumberToInteger<int32_t>(value); }

// Sums are built in 64 bits and clamped rather than wrapped. For example, 2,000,000,000 +
// 500,000,000 gives 2,147,483,647.
int32_t clampedSum(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Reads a key only from a table. Anything else, such as the nil getProductSettings returns for an
// unknown product, gives nil. Callers then test only the field's type.
QV::LuaVar field(const QV::LuaVar& settings, const char* name) {
    return settings.isTable() ? settings.getField(name) : QV::LuaVar();
}

// Only the boolean true makes an attention product.
bool isAttentionProduct(const QV::LuaVar& settings) {
    // A string "true" or the number 1 counts as an ordinary product.
    const QV::LuaVar value = field(settings, "attentionProduct");
    return value.isBoolean() && value.toBool();
}

// A request about the customer that a click revokes, shown at once, without a callback.
void requestImmediateHint(const char* id, Customer& customer) {
    if (HintManager* hints = currentHints()) hints->requestHint(id, &customer, true, true, nullptr, {});
}

// The order's current step, held: scripts run on the way may replace the steps.
boost::shared_ptr<Step> heldCurrentStep(const Order* order) {
    // Finds the raw current step among the order's shared steps to get an owning pointer. A
    // current step not found in steps gives null, which callers treat as no step.
    const Step* current = order ? order->currentStep() : nullptr;
    if (!current) return {};
    for (const boost::shared_ptr<Step>& step : order->steps) {
        if (step.get() == current) return step;
    }
    return {};
}

// False without an order, without a current step, or when that step is fully delivered.
bool hasProductsLeft(const Order* order) {
    const Step* step = order ? order->currentStep() : nullptr;
    return step && step->numProductsLeft() > 0;
}

}  // namespace

// ---- The click

bool Customer::onClick() {
    // A customer waiting to pay makes the click show the next queued hint, but only when no
    // request is active, so hints are never stacked. The click counts as handled either way.
    if (state == static_cast<int32_t>(CustomerState::WantsToPay)) {
        HintManager* hints = currentHints();
        if (hints) {
            const std::vector<Hint*>& requests = hints->getRequests();
            const bool showing =
                std::any_of(requests.begin(), requests.end(), [](const Hint* h) { return h->isActive(); });
            if (!showing) {
                if (Hint* next = hints->takeNextHint()) hints->showHint(next);
            }
        }
        return true;
    }
    if (state == static_cast<int32_t>(CustomerState::Thinking)) {
        requestImmediateHint(kThinkingHint, *this);
        return true;
    }
    // Any other state leaves the click unhandled and marks service as pending. onWorkFinish clears
    // the mark whatever the delivery's outcome.
    servicePending = true;
    return false;
}

// ---- The hero's work at the customer

bool Customer::onWorkStart(WorkTask* task) {
    // The customer, the task and the order are all held for the call, because product settings and
    // the hero's animation can run scripts.
    const QV::SmartPtr<QV::GameNode> keep(this);
    const boost::shared_ptr<QV::BaseObject> keepTask = task ? task->sharedFromThis() : nullptr;
    const boost::shared_ptr<Order> held = order;
    const boost::shared_ptr<Step> step = heldCurrentStep(held.get());
    // Every path returns true. No task, no current step, or a complete step ends here without a
    // hint.
    if (!task || !step || step->numProductsLeft() <= 0) return true;
    iShopShift* shift = getShopShift();
    // The tray is the one the shift finds for the task's actor.
    Tray* holder = shift ? shift->findTrayHolder(dynamic_cast<Object*>(task->getActor())) : nullptr;
    if (!holder || held->countItemsToDeliver(holder, nullptr) <= 0) {
        requestImmediateHint(kNothingToDeliverHint, *this);
        return true;
    }
    // Consecutive products of one kind share a floater sequence, and switching kind flushes the
    // other. For example, ordinary A, attention B, ordinary C: begin first; flush first and begin
    // second; flush second and begin first.
    bool ordinaryOpen = false;
    bool attentionOpen = false;
    // A copy: the hero's animation may run scripts.
    const QV::QVVector<QV::utf8string> names = step->productNames;
    for (const QV::utf8string& name : names) {
        const QV::LuaVar settings = getProductSettings(name);
        const QV::LuaVar duration = field(settings, "deliverDuration");
        // Each product with a numeric deliverDuration resets the task timer, so the last such
        // product decides the work time. Its animation gets frame time -1 when no numeric speed is
        // set.
        if (duration.isNumber()) {
            task->timer.setDuration(truncated(duration.toNumber()));
            const QV::LuaVar animation = field(settings, "deliverAnimation");
            if (animation.isString()) {
                if (const QV::SmartPtr<Object> hero = Level::heroOfCurrent()) {
                    const QV::LuaVar speed = field(settings, "deliverAnimationSpeed");
                    const int32_t frameTime = speed.isNumber() ? truncated(speed.toNumber()) : -1;
                    hero->playAnimation(animation.toString(), -1, 1, frameTime, false);
                }
            }
        }
        // Fetched again for each product after its scripts have run. Without a shift, that product
        // opens no sequence.
        shift = getShopShift();
        if (!shift) continue;
        if (isAttentionProduct(settings)) {
            if (ordinaryOpen) shift->flushDeliverSequence();
            ordinaryOpen = false;
            if (!attentionOpen) shift->beginSecondDeliverSequence();
            attentionOpen = true;
        } else {
            // Flushed means closed: a later attention product opens a new one.
            if (attentionOpen) shift->flushSecondDeliverSequence();
            attentionOpen = false;
            if (!ordinaryOpen) shift->beginDeliverSequence();
            ordinaryOpen = true;
        }
    }
    // What is left open is shown when the work ends.
    return true;
}

void Customer::onWorkFinish(WorkTask* task) {
    const QV::SmartPtr<QV::GameNode> keep(this);
    const boost::shared_ptr<QV::BaseObject> keepTask = task ? task->sharedFromThis() : nullptr;
    // The hero returns to its default animation before any delivery or reward.
    servicePending = false;
    if (const QV::SmartPtr<Object> hero = Level::heroOfCurrent()) hero->playDefaultAnimation();

    int32_t delivered = 0;
    QV::QVVector<QV::SmartPtr<QV::Sprite>> items;
    QV::QVVector<QV::utf8string> names;
    // Delivery is attempted only while the current step still wants products. Otherwise names stay
    // empty and no reward is given.
    if (const boost::shared_ptr<Order> held = order; hasProductsLeft(held.get())) {
        Actor* actor = task ? task->getActor() : nullptr;
        iShopShift* shift = getShopShift();
        const QV::SmartPtr<Tray> holder(shift ? shift->findTrayHolder(dynamic_cast<Object*>(actor)) : nullptr);
        if (holder) {
            // deliverFromTray fills items and names. When it reports the products as not handled,
            // they are moved from the tray to this customer here.
            const bool handled = held->deliverFromTray(holder.get(), getLuaTable(), items, names);
            if (!items.empty() && !handled) holder->removeProductsToTarget(items, this);
        }
        if (!items.empty()) {
            delivered = static_cast<int32_t>(items.size());
        } else if (const QV::SmartPtr<TaskSystem> tasks = Level::taskSystemOfCurrent();
                   tasks && !tasks->hasAnyTaskFor(actor)) {
            // Nothing matched and the hero stands idle: the customer shows it was the wrong thing.
            const QV::LuaVar own = getLuaTable();
            own.getField("doWrongAnimation").call(own, static_cast<QV::LuaObject*>(task));
        }
    }

    bool ordinaryServed = false;
    bool attentionServed = false;
    // For each delivered name: count the product group on the profile, apply the Cute unlock (mood
    // +4) and the Relaxing unlock (half-speed mood timer), and sort it as attention or ordinary.
    for (const QV::utf8string& name : names) {
        const QV::LuaVar settings = getProductSettings(name);
        const QV::LuaVar group = field(settings, "productGroup");
        if (group.isString()) {
            if (KavPlayer* player = Level::currentProfile()) player->countServedProductGroup(group.toString());
        }
        if (ProductCatalogue::applyCoinUnlocks(name, kCuteEffect)) changeMood(kCuteMoodLift);
        if (ProductCatalogue::applyCoinUnlocks(name, kRelaxingEffect)) halfSpeedMoodTimer = true;
        if (isAttentionProduct(settings)) {
            attentionServed = true;
        } else {
            ordinaryServed = true;
        }
    }
    // Ordinary products take the money route and close the first sequence. Attention products take
    // the inspiration route and close the second. A mixed delivery runs both with the same full
    // count.
    if (ordinaryServed) {
        if (delivered > 0) onProductServed(delivered);
        if (iShopShift* shift = getShopShift()) shift->flushDeliverSequence();
    }
    if (attentionServed) {
        if (delivered > 0) playServeEffect(delivered);
        if (iShopShift* shift = getShopShift()) shift->flushSecondDeliverSequence();
    }
    // Runs after all rewards and flushes.
    workFinished(task);
}

// ---- What a served step gives

void Customer::onProductServed(int32_t count) {
    // Money route. A step still missing products only refreshes the balloon. A finished step is
    // recorded in the checkout statistics, then mood rises by 1, the mood timer resets, the sound
    // plays, chain money is awarded and the customer chain rises.
    const QV::SmartPtr<QV::GameNode> keep(this);
    const boost::shared_ptr<Step> step = heldCurrentStep(order.get());
    if (step) {
        if (step->numProductsLeft() > 0) {
            showOrderBalloon(false);
            return;
        }
        if (GameStatistics* statistics = currentStatistics()) {
            statistics->pushCheckoutRecord(serial, step->originalProductNames);
        }
    }
    revokeDeliveryHint();
    changeMood(1);
    resetMoodTimer();
    SpriteExt::playSample(kServeSound, 1.0f, 0.0f, 1.0f);
    // The chain is read inside before raiseCustomerChain. A chain of 2 therefore pays
    // moneyCustomerChain3 for this customer.
    awardChainMoney(count, 0, step.get());
    if (iShopShift* shift = getShopShift()) shift->raiseCustomerChain();
    // Marks the last checkout record only when it names a customer.
    if (GameStatistics* statistics = currentStatistics(); statistics && statistics->lastCheckout.customer != 0) {
        statistics->lastCheckout.marked = true;
    }
}

// Inspiration route. Unlike onProductServed, the checkout record is pushed even while products are
// left, before the balloon refresh and the return.
void Customer::playServeEffect(int32_t count) {
    const QV::SmartPtr<QV::GameNode> keep(this);
    const boost::shared_ptr<Step> step = heldCurrentStep(order.get());
    if (step) {
        if (GameStatistics* statistics = currentStatistics()) {
            statistics->pushCheckoutRecord(serial, step->originalProductNames);
        }
        if (step->numProductsLeft() > 0) {
            showOrderBalloon(false);
            return;
        }
    }
    // Mood rises, its timer resets and a heart flies to the fade layer only if the mood has not
    // dropped. The sound and the inspiration come regardless.
    if (!moodHasDropped) {
        changeMood(1);
        resetMoodTimer();
        const Level* level = Level::getCurrent();
        if (level && level->fadeLayer) {
            const QV::Point_t<float> at = getFloaterScreenPosition();
            addFlyToAnimation(level->fadeLayer.get(), kHeartImage, at.x, at.y, 1.0f);
        }
    }
    SpriteExt::playSample(kServeSound, 1.0f, 0.0f, 1.0f);
    // Awarded before raiseInspirationChain, so the bonus uses the chain as it stood before this
    // customer.
    awardChainInspiration(count, step.get());
    if (iShopShift* shift = getShopShift()) shift->raiseInspirationChain();
}

// Adds floaters to the open first deliver sequence; without one there is no bonus. The second
// parameter is not read.
void Customer::awardChainMoney(int32_t count, int32_t /*ignored*/, Step* step) {
    iShopShift* shift = getShopShift();
    DeliverFloaterSequence* sequence = shift ? shift->openDeliverSequence() : nullptr;
    if (!sequence) return;
    const int32_t ordered = step ? static_cast<int32_t>(step->originalProductNames.size()) : 0;
    // The full-order bonus needs more than one product delivered at once, covering every
    // originally ordered product. Count 3 of 3 ordered passes 3; a single product never earns it.
    if (count > 1 && step && count >= ordered) {
        sequence->addFullOrderBonus(this, levelValue("moneyFullOrderAtOncePerProduct"), ordered);
    }
    // The chain as it was before this customer.
    const int32_t chain = shift->getCustomerChain();
    // A chain of 0 earns nothing, and the upper guard keeps chain + 1 from overflowing. Chain 2
    // reads moneyCustomerChain3 and passes 3.
    if (chain > 0 && chain < std::numeric_limits<int32_t>::max()) {
        sequence->addChainBonus(this, levelValue("moneyCustomerChain" + std::to_string(chain + 1)), chain + 1);
    }
}

// The same chain rule as the money, on the second sequence with the inspiration keys. Count and
// step are unused.
void Customer::awardChainInspiration(int32_t /*count*/, Step* /*step*/) {
    iShopShift* shift = getShopShift();
    DeliverFloaterSequence* sequence = shift ? shift->openSecondDeliverSequence() : nullptr;
    if (!sequence) return;
    const int32_t chain = shift->getInspirationChain();
    if (chain > 0 && chain < std::numeric_limits<int32_t>::max()) {
        sequence->addInspirationBonus(this, levelValue("inspirationCustomerChain" + std::to_string(chain + 1)),
                                      chain + 1);
    }
}

// ---- Paying

int32_t Customer::handleCustomerPay() {
    // Payment is checkoutBonus plus the order value plus the bonus named after the clamped mood,
    // summed in 64 bits and clamped. For example, 10 + 25 + 5 = 40. Without an order it pays 0,
    // but the state still resets.
    const QV::SmartPtr<QV::GameNode> keep(this);
    int64_t amount = 0;
    if (const boost::shared_ptr<Order> held = order) {
        const int32_t moodIndex = std::clamp(mood, kMinMood, kMaxMood);
        const int32_t bonus = truncated(calcValue("checkoutBonus", 0.0f));
        const int32_t value = getOrderValue(*held);
        const QV::utf8string moodValue = QV::utf8string("checkoutBonusMood") + kMoodNames[moodIndex];
        const int32_t moodBonus = truncated(calcValue(moodValue, 0.0f));
        amount = int64_t{bonus} + value + moodBonus;
        // PayTask::taskUpdate waits for this flag.
        held->paid = true;
    }
    setState(static_cast<int32_t>(CustomerState::None), true);
    return clampedSum(amount);
}

// Sums over the current step's delivered names: checkoutBonusFancyFabric when the Fancy unlock
// applies, plus the product's numeric points. Non-numeric points add nothing.
int32_t Customer::getOrderValue(const Order& value) {
    // An order past its last step has nothing delivered to count.
    const Step* step = value.currentStep();
    if (!step) return 0;
    int64_t sum = 0;
    const QV::QVVector<QV::utf8string> names = step->deliveredProductNames;
    for (const QV::utf8string& name : names) {
        if (ProductCatalogue::applyCoinUnlocks(name, kFancyEffect)) sum += levelValue("checkoutBonusFancyFabric");
        const QV::LuaVar points = field(getProductSettings(name), "points");
        if (points.isNumber()) sum += truncated(points.toNumber());
    }
    return clampedSum(sum);
}

// Looks up the level's productSettings by name, then retries without a leading '#'; "#tea" falls
// back to "tea". Anything that is not a table, at any level of the lookup, gives nil.
QV::LuaVar Customer::getProductSettings(const QV::utf8string& name) {
    const Level* level = Level::getCurrent();
    const QV::LuaVar& table = level ? level->getLuaTable() : QV::LuaVar();
    const QV::LuaVar all = table.isTable() ? table.getField("productSettings") : QV::LuaVar();
    if (!all.isTable()) return {};
    QV::LuaVar settings = all.getField(name);
    // Orders keep their names with a leading "#"; the settings may name the product without it.
    if (!settings.isTable() && !name.empty() && name.str().front() == '#') {
        settings = all.getField(QV::utf8string(name.str().substr(1)));
    }
    return settings.isTable() ? settings : QV::LuaVar();
}
