#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/core/WeakPtr.h"
#include "game/shop/KavCharacter.h"

namespace QV {
class LuaState;
}

class CustomerGroup;
class Order;

// The shop's customer. What it has so far: the customer group it walks with (none when it came
// alone), its order (its own field, apart from the object's order slot, which level objects use),
// and what the end of the shift asks of it: whether a station holds its group and whether its
// order has steps after the current one. Registered as "Customer" (base "KavCharacter"). Owned
// like Object; holds its group weakly (the group is a node of the level, and the group holds its
// customers weakly too) and shares its order. Main thread only.
class Customer : public KavCharacter {
public:
    static constexpr const char* kClassName = "Customer";

    Customer();
    ~Customer() override;

    // The group while it lives, else null. Borrowed.
    CustomerGroup* getGroup() const;
    // Set by the group the customer joins (CustomerGroup::addCustomer); null leaves it.
    void setGroup(CustomerGroup* value);
    // Whether it walks with a group.
    bool isGrouped() const { return getGroup() != nullptr; }
    // Whether a station took its group (CustomerGroup::isHeld); false without a group.
    bool isGroupHeld() const;
    // Whether its order has steps after the current one; false without an order.
    bool hasStepsAfterCurrent() const;

    // ---- Customer, in the order derived classes override them
    // The customer's order from now on (empty: none).
    virtual void setOrder(const boost::shared_ptr<Order>& value);

    // The Lua class "Customer" (base "KavCharacter"), in CustomerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    QV::WeakPtr<CustomerGroup> group;
    // Hides Object::order on purpose: a customer's order is the shop's Order class.
    boost::shared_ptr<Order> order;
};
