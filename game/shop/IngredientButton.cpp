/*
 * Reads the button's product name from its Lua table and forwards stock changes from Object to the
 * stockChanged signal, which outside code subscribes to through connectStockChanged.
 */
#include "game/shop/IngredientButton.h"

#include "engine/lua/LuaVar.h"

IngredientButton::IngredientButton() { setLuaClass(kClassName); }

IngredientButton::~IngredientButton() = default;

QV::utf8string IngredientButton::getIngredientName() const {
    const QV::LuaVar& table = getLuaTable();
    const QV::LuaVar name = table.isTable() ? table.getField("ingredientName") : QV::LuaVar();
    return name.isString() ? name.toString() : QV::utf8string();
}

void IngredientButton::onStockChanged(int32_t oldStock, int32_t newStock) {
    // The local reference keeps this button alive until every connected slot has returned.
    QV::SmartPtr<QV::GameNode> keep(this);  // the handlers may run scripts
    stockChanged(oldStock, newStock);
}

// GCC takes the group key inside boost's connect for unset.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
boost::signals2::connection IngredientButton::connectStockChanged(const std::function<void(int32_t, int32_t)>& slot) {
    return stockChanged.connect(slot);
}
#pragma GCC diagnostic pop
