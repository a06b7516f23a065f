// ParallaxObject's Lua face: the class "ParallaxObject" over "Object" with the property "speed"
// and the method "getLayer"(index), nil outside the layers. None raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/ParallaxLayer.h"
#include "game/shop/ParallaxObject.h"

namespace {

float luaGetSpeed(ParallaxObject* self) { return self->speed; }
void luaSetSpeed(ParallaxObject* self, float value) { self->speed = value; }
// Out-of-range indexes give a null layer, which the binding hands to Lua as nil.
ParallaxLayer* luaGetLayer(ParallaxObject* self, int32_t index) { return self->getLayer(index); }

}  // namespace

void ParallaxObject::registerLuaClass(QV::LuaState* state) {
    // Object is registered first as the base; ParallaxLayer also, so the layers getLayer returns
    // already have their Lua class.
    if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
    if (!QV::isLuaClassDefined(state, ParallaxLayer::kClassName)) ParallaxLayer::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Object::kClassName);
    if (!cls.isTable()) {
        QV::log("ParallaxObject: the engine scripts did not create the Lua class \"ParallaxObject\"\n");
        return;
    }
    // getLayer is a plain method on the class table, while speed goes through the getter and
    // setter tables.
    cls["getLayer"] = QV::boundFunction(state, &luaGetLayer);
    QV::LuaVar getters = cls.getGettersTable();
    getters["speed"] = QV::boundFunction(state, &luaGetSpeed);
    QV::LuaVar setters = cls.getSettersTable();
    setters["speed"] = QV::boundFunction(state, &luaSetSpeed);
    // "settingsFile" is named as a setup key of the class; setup reads it to choose the settings
    // script.
    QV::bindSetupKeys(cls, {"settingsFile"});
}
