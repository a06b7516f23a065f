#pragma once
#include <cstdint>

namespace QV {
class LuaVar;
}

class SpriteExt;

// What a level object asks of its order: the order class (made by the name "Order" through the
// class registry) lives above the level and implements this next to its scriptable base, so an
// object holds it as a shared iOrder and reaches its Lua table by a cross cast to QV::LuaObject.
// Main thread only.
class iOrder {
public:
    virtual ~iOrder() = default;

    // A new order's set-up: the order's own with a truthy description, else one empty step.
    virtual void setupFromDescription(const QV::LuaVar& description) = 0;
    // The item count of the current step; false when the step index is out of range or the step
    // is missing.
    virtual bool currentStepItemCount(int32_t& count) const = 0;
    // Creates or refreshes the order balloon and returns it (held by the order; borrowed).
    virtual SpriteExt* showBalloon(int32_t maxHorizontalSlots, int32_t maxSlots, bool animate) = 0;
    // Refreshes the balloon's slots for this item count.
    virtual void updateBalloon(int32_t itemCount) = 0;
    // Drops the balloon, when there is one.
    virtual void removeBalloon() = 0;

protected:
    iOrder() = default;
    iOrder(const iOrder&) = default;
    iOrder& operator=(const iOrder&) = default;
};
