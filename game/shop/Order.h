#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"
#include "game/level/iOrder.h"

namespace QV {
class LuaState;
class LuaVar;
class Sprite;
}  // namespace QV

class OrderBalloon;
class SpriteExt;
class Step;
class Tray;

// What a customer (or a level object) wants: steps of product names, one of them current, and
// the paid flag. Products come from a tray, whose product sprites are named by their products:
// each is matched against the current step's remaining names (Step::deliverProduct). The level's
// Lua "onDeliver" may take over what happens to the delivered sprites; without it the Lua
// delivery throws them to the target itself. The order shows its current step in an order
// balloon that it holds. Registered as "Order" (base "LuaObject") and made by that class name.
// Owned through shared pointers (the customer, the object, the order tasks). Main thread only.
class Order : public QV::LuaObject, public QV::BaseObject, public iOrder {
public:
    static constexpr const char* kClassName = "Order";

    Order();
    ~Order() override;

    // ---- LuaObject: "step" (a number, truncated) becomes the current index; "steps" (a table)
    // gives a step per value, else "items" (a table) one step, else the description itself.
    // The generic set-up does not run.
    void setup(const QV::LuaVar& desc) override;

    // ---- iOrder
    // setup for a truthy description, else one empty step.
    void setupFromDescription(const QV::LuaVar& description) override;
    // The current step's names left; false without a current step.
    bool currentStepItemCount(int32_t& count) const override;
    // A new balloon of the current step (with the ordering sound when asked), replacing the one
    // held. Held by the order; borrowed.
    SpriteExt* showBalloon(int32_t columns, int32_t maxSlotCount, bool playSound) override;
    // The held balloon's update for this item count; nothing without one.
    void updateBalloon(int32_t itemCount) override;
    void removeBalloon() override;

    // ---- Order
    // A table: a step of its string values at number keys ("#" names the shift's catalogue does
    // not know are skipped, others kept, empty ones too), appended when it has a name; a string:
    // a step of that name (always appended); anything else: nothing.
    void addStep(const QV::LuaVar& value);
    void addEmptyStep();
    // The step at currentStepIndex, or null when the index is out of range. Borrowed.
    Step* currentStep() const;
    // The number of steps after the current one (0 when the index is past the end; all of them
    // when it is before the start).
    int32_t stepsAfterCurrent() const;
    // Over every step, not only the current one.
    int32_t countProduct(const QV::utf8string& name) const;
    int32_t countDeliveredProducts() const;
    // How many of the current step's names the tray's products cover by exact name (each
    // product once); the names not covered go to missing when given. 0 without a step or tray.
    int32_t countItemsToDeliver(const Tray* tray, QV::QVVector<QV::utf8string>* missing) const;
    // The Lua delivery: every product of the tray tried once against the current step (with the
    // triggers), then the level's "onDeliver"(order, names, target); unless that answers true the
    // delivered products leave the tray towards the target when it is a customer. The array of
    // delivered names, nil when none (or without a step or tray).
    QV::LuaVar deliver(const QV::LuaVar& target, Tray* tray);
    // The customer's delivery: as deliver, filling the lists, but nothing leaves the tray; whether
    // "onDeliver" answered true (false without a step or tray).
    bool deliverFromTray(Tray* tray, const QV::LuaVar& target, QV::QVVector<QV::SmartPtr<QV::Sprite>>& delivered,
                         QV::QVVector<QV::utf8string>& matched);
    // The balloon last shown, while held.
    OrderBalloon* getBalloon() const { return balloon.get(); }

    // The Lua class "Order" (base "LuaObject"), in OrderLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    QV::QVVector<boost::shared_ptr<Step>> steps;
    int32_t currentStepIndex = 0;
    bool paid = false;

private:
    // The tray's products matched in tray order (deliverProduct with the triggers); the names
    // into a new Lua array.
    void matchTray(Tray& tray, QV::QVVector<QV::SmartPtr<QV::Sprite>>& delivered, QV::QVVector<QV::utf8string>* matched,
                   QV::LuaVar& names);
    // The level's "onDeliver"(order, names, target) when it is callable; only the boolean true
    // counts as handled.
    bool callOnDeliver(const QV::LuaVar& names, const QV::LuaVar& target);

    QV::SmartPtr<OrderBalloon> balloon;
};
