#include "game/shop/IngredientButton.h"

#include "engine/lua/LuaVar.h"

IngredientButton::IngredientButton() { setLuaClass(kClassName); }

IngredientButton::~IngredientButton() = default;

QV::utf8string IngredientButton::getIngredientName() const {
    const QV::LuaVar& table = getLuaTable();
    const QV::LuaVar name = table.isTable() ? table.getField("ingredientName") : QV::LuaVar();
    return name.isString() ? name.toString() : QV::utf8string();
}
