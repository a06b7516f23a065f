// IngredientButton's Lua face: the class "IngredientButton" over "Object"; nothing of its own yet.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/IngredientButton.h"

void IngredientButton::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Object::kClassName);
    if (!cls.isTable()) {
        QV::log("IngredientButton: the engine scripts did not create the Lua class \"IngredientButton\"\n");
    }
}
