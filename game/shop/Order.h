#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/lua/LuaObject.h"
#include "game/level/iOrder.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

class SpriteExt;
class Step;

// What a customer (or a level object) wants: steps of product names, one of them current. What
// it has so far: the set-up from a description ("step", "steps", "items", or the description
// itself as one step), the current step and its count of names left, the steps after it (the end
// of the shift waits for customers whose orders have more), and the paid flag. The level's
// product list does not check the names yet, and there is no balloon yet: the balloon calls give
// none and change nothing. Registered as "Order" (base "LuaObject") and made by that class name.
// Owned through shared pointers (the customer, the object, the order tasks). Main thread only.
class Order : public QV::LuaObject, public QV::BaseObject, public iOrder {
public:
    static constexpr const char* kClassName = "Order";

    Order();
    ~Order() override;

    // ---- LuaObject: "step" (a number, truncated) becomes the current index; "steps" (a table)
    // gives a step per value, else "items" (a table) one step, else the description itself.
    void setup(const QV::LuaVar& desc) override;

    // ---- iOrder
    // setup for a truthy description, else one empty step.
    void setupFromDescription(const QV::LuaVar& description) override;
    // The current step's names left; false without a current step.
    bool currentStepItemCount(int32_t& count) const override;
    // No balloon yet: null.
    SpriteExt* showBalloon(int32_t maxHorizontalSlots, int32_t maxSlots, bool animate) override;
    void updateBalloon(int32_t itemCount) override;
    void removeBalloon() override;

    // ---- Order
    // A table: a step of its string values at number keys, kept when it has a name; a string:
    // a step of that name (always kept); anything else: nothing.
    void addStep(const QV::LuaVar& value);
    void addEmptyStep();
    // The step at currentStepIndex, or null when the index is out of range. Borrowed.
    Step* currentStep() const;
    // The number of steps after the current one (0 when the index is past the end; all of them
    // when it is before the start).
    int32_t stepsAfterCurrent() const;

    // The Lua class "Order" (base "LuaObject"), in OrderLua.cpp: "currentStep" (read).
    static void registerLuaClass(QV::LuaState* state);

    QV::QVVector<boost::shared_ptr<Step>> steps;
    int32_t currentStepIndex = 0;
    bool paid = false;
};
