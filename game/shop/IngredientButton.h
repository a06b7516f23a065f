#pragma once
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <functional>

#include "game/level/Object.h"

namespace QV {
class LuaState;
}

// The dispenser the hero takes products from; the level's custom design slots are the ones named
// "custom1", "custom2", ... What it has so far: the object it is, its Lua field "ingredientName"
// (the product it hands out) and its base image, both set by the level, and a signal raised with
// the old and the new stock whenever the stock changes by an amount. Registered as
// "IngredientButton" (base "Object"). Owned like Object. Main thread only.
class IngredientButton : public Object {
public:
    static constexpr const char* kClassName = "IngredientButton";

    IngredientButton();
    ~IngredientButton() override;

    // The Lua "ingredientName" as text; empty when it is not set.
    QV::utf8string getIngredientName() const;

    // ---- Object: stockChanged(old, new).
    void onStockChanged(int32_t oldStock, int32_t newStock) override;

    // The caller keeps the connection (in a scoped connection, for instance).
    boost::signals2::connection connectStockChanged(const std::function<void(int32_t, int32_t)>& slot);

    // The Lua class "IngredientButton" (base "Object"), in IngredientButtonLua.cpp.
    static void registerLuaClass(QV::LuaState* state);

    boost::signals2::signal<void(int32_t, int32_t)> stockChanged;
};
