#pragma once
#include "game/level/Object.h"
#include "game/shop/CustomerGroupHandler.h"

namespace QV {
class LuaState;
}

// The cloth drop point: the station where dissatisfied customers leave behind the clothes they
// received, for the hero to clear. The level keeps the one named "DiscardedClothQueue". What it
// has so far: its place among the customer-group handlers (taking nobody: no free places).
// Registered as "DiscardedClothQueue" (base "Object"). Owned like Object. Main thread only.
class DiscardedClothQueue : public Object, public CustomerGroupHandler {
public:
    static constexpr const char* kClassName = "DiscardedClothQueue";

    DiscardedClothQueue();
    ~DiscardedClothQueue() override;

    // ---- CustomerGroupHandler
    // The node's name.
    QV::utf8string getHandlerName() const override { return getName(); }

    // The Lua class "DiscardedClothQueue" (base "Object"), in DiscardedClothQueueLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
