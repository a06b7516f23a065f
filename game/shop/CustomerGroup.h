#pragma once
#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "engine/core/utf8string.h"
#include "engine/scene/GameNode.h"
#include "game/shop/CustomerGroupHandler.h"

namespace QV {
class LuaState;
class LuaVar;
}  // namespace QV

class Customer;

// The customers who enter the shop together: a node without image that creates or adopts its
// customers from its description, dresses them alike, names the station that is to receive them
// ("place"), hands them to it when the scripts say so, and lets the scripts treat them as one (one
// mood, one animation, one mood timer reset). The first member is the group's main customer. It
// marks itself obsolete once no member is left. Registered as "CustomerGroup" (base "GameNode").
// Owned through its reference count by its parent node. Holds its members weakly (they live in
// the level's game layer), except that a customer it created is held until a node takes it as a
// child or it is made obsolete, so that it outlives the wait for "onInitialized". Holds its
// handler weakly too. Main thread only.
class CustomerGroup : public QV::GameNode {
public:
    static constexpr const char* kClassName = "CustomerGroup";
    // What every customer that joins through the description is dressed in, in this order.
    static constexpr const char* kTraits[][2] = {
        {"skin", "light"}, {"hair", "light"}, {"hair-shadow", "light"}, {"eyebrow", "light"}};
    static constexpr const char* kClothing[][2] = {
        {"shoes", "brown"}, {"pants", "corduroy"}, {"belt", "canvas"}, {"tshirt", "green"}, {"wrist", "blue"}};

    CustomerGroup();
    // Marks every member still alive obsolete, so a group that goes takes its customers with it.
    ~CustomerGroup() override;

    // ---- GameNode
    // Lets go of the created customers a node took (or that were made obsolete), drops the
    // members that are gone, and marks the group obsolete when none is left.
    void tick(int32_t elapsedMs) override;

    // ---- LuaObject
    // GameNode's setup, then each value of "customers": a customer's table adopts that customer,
    // anything else is a description the class registry builds a customer from (entries giving
    // none are skipped, logged). Each joins and is dressed in kTraits and kClothing. The Lua
    // fields "customers" (the members' objects) and "size" follow; without members the group is
    // obsolete at once.
    void setup(const QV::LuaVar& desc) override;

    // ---- CustomerGroup, in the order derived classes override them
    // Hands every member, in order, to the first direct child of the game layer that is not
    // obsolete, is named `place` and is a CustomerGroupHandler; nothing without one.
    virtual void onInitialized();
    // Whether the mood of at least one member may drop (every member is asked).
    virtual bool canMoodDrop();
    // Customer::changeMood(delta) on every member.
    virtual void changeMood(int32_t delta);

    // The first member while it lives; null when the group is empty or that customer is gone.
    // Borrowed.
    Customer* getMainCustomer() const;
    // Appends the customer (null is ignored), makes this its group, extends the Lua fields
    // "customers" and "size" and replays its animation. It is not dressed.
    void addCustomer(Customer* customer);
    // Whether a station took the group (its handler is alive).
    bool isHeld() const { return handler.get() != nullptr; }
    // The station that took the group while it lives, else null. Borrowed.
    CustomerGroupHandler* getHandler() const { return handler.get(); }
    // The main customer's Lua field "traits" as text; empty without a main customer.
    QV::utf8string getTraits() const;
    // The main customer's mood; false without a main customer.
    bool getMood(int32_t& mood) const;
    // Every live member's mood becomes the value, through Customer::changeMood, so that its
    // clamping, sounds and leaving apply.
    void setMood(int32_t value);
    // Customer::resetMoodTimer on every live member.
    void resetMoodDropTimer();
    // Plays one animation made from the value on every live member. When the value is a table
    // whose "frameTime" is a text, each member plays it at its own value of that name (default -1:
    // the animation's own frame time).
    void playAnimation(const QV::LuaVar& value);
    // The members that are alive, held for a pass that may run scripts.
    QV::QVVector<QV::SmartPtr<Customer>> liveMembers() const;

    // The Lua class "CustomerGroup" (base "GameNode"), in CustomerGroupLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    // The members in joining order.
    QV::QVVector<QV::WeakPtr<Customer>> customers;
    // The name of the station that is to receive the group.
    QV::utf8string place;
    // The station that took the group (its group handling writes it); reads as none once gone.
    CustomerGroupHandler::WeakRef handler;

private:
    // Joins and dresses one customer taken from the description.
    void join(Customer* customer);
    // Writes "customers" and "size" anew from the members.
    void writeMemberFields();
    // The created customers not yet taken by a node.
    QV::QVVector<QV::SmartPtr<Customer>> unplaced;
};
