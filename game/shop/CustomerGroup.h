#pragma once
#include "engine/core/QVVector.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "engine/scene/GameNode.h"

namespace QV {
class LuaState;
}

class Customer;
class CustomerGroupHandler;

// The customers who enter the shop together: a node without image that names the station to
// receive them ("place") and remembers the station that took them. The first member is the
// group's main customer. Registered as "CustomerGroup" (base "GameNode"). Owned through its
// reference count by its parent node; holds its customers weakly (they live in the level's game
// layer) and its handler as a plain pointer (the level owns the stations). Main thread only.
class CustomerGroup : public QV::GameNode {
public:
    static constexpr const char* kClassName = "CustomerGroup";

    CustomerGroup();
    ~CustomerGroup() override;

    // The first member while it lives; null when the group is empty or that customer is gone.
    // Borrowed.
    Customer* getMainCustomer() const;
    // Appends the customer (null is ignored) and makes this its group; the Lua fields
    // "customers" (an array of the members' objects) and "size" follow.
    void addCustomer(Customer* customer);
    // Whether a station took the group (its handler is set).
    bool isHeld() const { return handler != nullptr; }

    // The Lua class "CustomerGroup" (base "GameNode"), in CustomerGroupLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // The members in joining order.
    QV::QVVector<QV::WeakPtr<Customer>> customers;
    // The name of the station that is to receive the group.
    QV::utf8string place;
    // The station that took the group; null while the group is free.
    CustomerGroupHandler* handler = nullptr;
};
