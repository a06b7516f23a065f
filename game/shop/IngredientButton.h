#pragma once
#include "game/level/Object.h"

namespace QV {
class LuaState;
}

// The dispenser the hero takes products from; the level's custom design slots are the ones named
// "custom1", "custom2", ... What it has so far: the object it is, its Lua field "ingredientName"
// (the product it hands out) and its base image, both set by the level. Registered as
// "IngredientButton" (base "Object"). Owned like Object. Main thread only.
class IngredientButton : public Object {
public:
    static constexpr const char* kClassName = "IngredientButton";

    IngredientButton();
    ~IngredientButton() override;

    // The Lua "ingredientName" as text; empty when it is not set.
    QV::utf8string getIngredientName() const;

    // The Lua class "IngredientButton" (base "Object"), in IngredientButtonLua.cpp.
    static void registerLuaClass(QV::LuaState* state);
};
