/*
 * Holds a customer's order as a list of Steps built from a Lua description, with currentStepIndex
 * choosing the active one. setup accepts several description shapes, and the balloon shows the
 * current step's remaining products. Delivery matches tray products against the current step,
 * offers the matched names to the level's Lua "onDeliver", and unless that returns true, deliver
 * moves the matched products off the tray to the target customer.
 */
#include "game/shop/Order.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <unordered_map>

#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/scene/Sprite.h"
#include "game/level/Level.h"
#include "game/shop/Customer.h"
#include "game/shop/OrderBalloon.h"
#include "game/shop/ProductCatalogue.h"
#include "game/shop/ShopQueries.h"
#include "game/shop/Step.h"
#include "game/shop/Tray.h"
#include "game/shop/iShopShift.h"

namespace {

// A "#" name the running shift's catalogue does not know; without a shift nothing is checked.
bool isUnknownProduct(const QV::utf8string& name) {
    // Only names beginning with "#" are checked; an empty name or any other name is always
    // accepted.
    if (name.empty() || name.str().front() != '#') return false;
    const iShopShift* shift = getShopShift();
    return shift && !shift->getProductCatalogue().isValidProduct(name, false);
}

QV::LuaVar levelTable() {
    Level* level = Level::getCurrent();
    return level ? level->getLuaTable() : QV::LuaVar();
}

}  // namespace

Order::Order() { setLuaClass(kClassName); }

Order::~Order() = default;

void Order::setup(const QV::LuaVar& desc) {
    const QV::LuaVar step = desc.isTable() ? desc.getField("step") : QV::LuaVar();
    // Without a numeric "step" field, the index keeps the value it already had.
    if (step.isNumber()) currentStepIndex = QV::luaNumberToInteger<int32_t>(step.toNumber());
    const QV::LuaVar many = desc.isTable() ? desc.getField("steps") : QV::LuaVar();
    // Shapes in priority order: a "steps" table gives one step per value; otherwise an "items"
    // table, or the description itself, gives a single step. For example,
    // {steps={"#a",{"#b","#c"}}} makes two steps.
    if (many.isTable()) {
        for (const auto& pair : many) addStep(pair.value());
        return;
    }
    const QV::LuaVar items = desc.isTable() ? desc.getField("items") : QV::LuaVar();
    addStep(items.isTable() ? items : desc);
}

void Order::setupFromDescription(const QV::LuaVar& description) {
    // A nil or false description yields one empty step instead of none.
    if (description.toBool()) {
        setup(description);
    } else {
        addEmptyStep();
    }
}

bool Order::currentStepItemCount(int32_t& count) const {
    const Step* step = currentStep();
    if (!step) return false;
    count = step->numProductsLeft();
    return true;
}

SpriteExt* Order::showBalloon(int32_t columns, int32_t maxSlotCount, bool playSound) {
    if (playSound) SpriteExt::playSample("sound_customer_orders:sound", 1.0f, 0.0f, 1.0f);
    QV::SmartPtr<OrderBalloon> made(new OrderBalloon(columns, maxSlotCount));
    if (Step* step = currentStep()) {
        // A balloon made while there is no current step is still stored and returned, just without
        // a step.
        made->setStep(*step);
        made->update(step->numProductsLeft());
    }
    balloon = made;
    return made.get();
}

void Order::updateBalloon(int32_t itemCount) {
    if (const QV::SmartPtr<OrderBalloon> held = balloon) held->update(itemCount);
}

void Order::removeBalloon() { balloon = nullptr; }

void Order::addStep(const QV::LuaVar& value) {
    if (value.isTable()) {
        auto step = boost::make_shared<Step>();
        for (const auto& pair : value) {
            // Only entries with numeric keys and string values count, and a fully filtered table
            // adds no step at all. A single string value is added without the unknown-product
            // check.
            if (!pair.key().isNumber() || !pair.value().isString()) continue;
            const QV::utf8string name = pair.value().toString();
            if (isUnknownProduct(name)) continue;
            step->addProduct(name);
        }
        if (!step->originalProductNames.empty()) steps.push_back(step);
    } else if (value.isString()) {
        auto step = boost::make_shared<Step>();
        step->addProduct(value.toString());
        steps.push_back(step);
    }
}

void Order::addEmptyStep() { steps.push_back(boost::make_shared<Step>()); }

Step* Order::currentStep() const {
    // Any index outside the list, including a negative one, means there is no current step.
    if (currentStepIndex < 0 || currentStepIndex >= steps.size()) return nullptr;
    return steps[currentStepIndex].get();
}

int32_t Order::stepsAfterCurrent() const {
    // Trace: with 3 steps, index 0 gives 3-1-0=2; an index of -1 or below is treated as -1, giving
    // 3; index 5 gives max(0,-3)=0.
    return std::max<int32_t>(0, steps.size() - 1 - std::max<int32_t>(currentStepIndex, -1));
}

int32_t Order::countProduct(const QV::utf8string& name) const {
    int32_t count = 0;
    for (const boost::shared_ptr<Step>& step : steps) count += step->countProduct(name);
    return count;
}

int32_t Order::countDeliveredProducts() const {
    int32_t count = 0;
    for (const boost::shared_ptr<Step>& step : steps) count += step->deliveredProductNames.size();
    return count;
}

int32_t Order::countItemsToDeliver(const Tray* tray, QV::QVVector<QV::utf8string>* missing) const {
    const Step* step = currentStep();
    if (!step || !tray) return 0;
    // Tray products are counted by name so each one satisfies only one requested entry. For
    // example, a request for {"#a","#a"} with one "#a" on the tray gives 1 and reports one "#a" as
    // missing.
    std::unordered_map<QV::utf8string, int32_t> onTray;
    for (const QV::SmartPtr<QV::Sprite>& product : tray->getProducts()) {
        if (product) ++onTray[product->getName()];
    }
    int32_t count = 0;
    for (const QV::utf8string& name : step->productNames) {
        auto found = onTray.find(name);
        if (found != onTray.end() && found->second > 0) {
            --found->second;
            ++count;
        } else if (missing) {
            missing->push_back(name);
        }
    }
    return count;
}

void Order::matchTray(Tray& tray, QV::QVVector<QV::SmartPtr<QV::Sprite>>& delivered,
                      QV::QVVector<QV::utf8string>* matched, QV::LuaVar& names) {
    // A copy: the triggers' scripts may change the tray.
    const QV::QVVector<QV::SmartPtr<QV::Sprite>> products = tray.getProducts();
    for (const QV::SmartPtr<QV::Sprite>& product : products) {
        // Looked up for each item and held: a trigger may replace the order's steps.
        if (!product || !currentStep()) continue;
        const boost::shared_ptr<Step> step = steps[currentStepIndex];
        QV::utf8string name;
        // Products the current step does not match stay out of delivered. The name matchProduct
        // yields goes to matched, while the Lua list receives the product's own name.
        if (!step->matchProduct(product->getName(), true, name)) continue;
        delivered.push_back(product);
        if (matched) matched->push_back(name);
        names.appendValue(QV::LuaVar::fromString(names.getState(), product->getName()));
    }
}

bool Order::callOnDeliver(const QV::LuaVar& names, const QV::LuaVar& target) {
    const QV::LuaVar level = levelTable();
    if (!level.isTable()) return false;
    const QV::LuaVar onDeliver = level.getField("onDeliver");
    if (!onDeliver.isCallable()) return false;
    // onDeliver receives the level table, the order, the names and the target; only a true result
    // counts as handled.
    return onDeliver.call(level, this, names, target).isTrue();
}

QV::LuaVar Order::deliver(const QV::LuaVar& target, Tray* tray) {
    if (!currentStep() || !tray) return QV::LuaVar();
    // The scripts called below may drop this order and the tray.
    const boost::shared_ptr<QV::BaseObject> keepOrder = sharedFromThis();
    const QV::SmartPtr<Tray> keepTray(tray);
    QV::LuaVar names = getLuaTable().newTable();
    QV::QVVector<QV::SmartPtr<QV::Sprite>> delivered;
    matchTray(*tray, delivered, nullptr, names);
    const bool handled = callOnDeliver(names, target);
    // When the script handles the delivery, the tray is left untouched here.
    if (!handled && !delivered.empty()) {
        Customer* customer = nullptr;
        // A target that is not a customer is passed on as null.
        if (!target.toObject(customer)) customer = nullptr;
        tray->removeProductsToTarget(delivered, customer);
    }
    // The result is nil when nothing matched, even if onDeliver returned true.
    return delivered.empty() ? QV::LuaVar() : names;
}

bool Order::deliverFromTray(Tray* tray, const QV::LuaVar& target, QV::QVVector<QV::SmartPtr<QV::Sprite>>& delivered,
                            QV::QVVector<QV::utf8string>& matched) {
    if (!currentStep() || !tray) return false;
    const boost::shared_ptr<QV::BaseObject> keepOrder = sharedFromThis();
    const QV::SmartPtr<Tray> keepTray(tray);
    QV::LuaVar names = getLuaTable().newTable();
    matchTray(*tray, delivered, &matched, names);
    // Unlike deliver, this never removes products; the caller gets delivered and matched and acts
    // on the result.
    return callOnDeliver(names, target);
}
