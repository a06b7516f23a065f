#pragma once
#include "engine/core/WeakPtr.h"
#include "game/shop/KavCharacter.h"

namespace QV {
class LuaState;
}

class CustomerGroup;

// The shop's customer. What it has so far: the customer group it walks with (none when it came
// alone); its order is the object's own (Object::getOrder, none until one is made). Registered as
// "Customer" (base "KavCharacter"). Owned like Object; holds its group weakly (the group is a
// node of the level, and the group holds its customers weakly too). Main thread only.
class Customer : public KavCharacter {
public:
    static constexpr const char* kClassName = "Customer";

    Customer();
    ~Customer() override;

    // The group while it lives, else null. Borrowed.
    CustomerGroup* getGroup() const;
    // Set by the group the customer joins (CustomerGroup::addCustomer); null leaves it.
    void setGroup(CustomerGroup* value);

    // The Lua class "Customer" (base "KavCharacter"), in CustomerLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    QV::WeakPtr<CustomerGroup> group;
};
