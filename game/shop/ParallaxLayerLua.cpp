// ParallaxLayer's Lua face: the class "ParallaxLayer" over "Sprite" with the properties
// "speedMultiplier" and "spacing". None raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/ParallaxLayer.h"

namespace {

// The four accessors read and write the public fields directly and store any value Lua passes,
// with no range check on either multiplier or spacing.
float luaGetSpeedMultiplier(ParallaxLayer* self) { return self->speedMultiplier; }
void luaSetSpeedMultiplier(ParallaxLayer* self, float value) { self->speedMultiplier = value; }
float luaGetSpacing(ParallaxLayer* self) { return self->spacing; }
void luaSetSpacing(ParallaxLayer* self, float value) { self->spacing = value; }

}  // namespace

// "Sprite" is registered first when it is missing, because createCppClass derives the new class
// from the base it is given by name.
void ParallaxLayer::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Sprite")) QV::Sprite::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "Sprite");
    // Without a class table no properties are bound; the log line is the only trace and the call
    // returns normally.
    if (!cls.isTable()) {
        QV::log("ParallaxLayer: the engine scripts did not create the Lua class \"ParallaxLayer\"\n");
        return;
    }
    // Both properties go through the class's getter and setter tables, so Lua reads and writes of
    // layer.speedMultiplier and layer.spacing reach the C++ fields.
    QV::LuaVar getters = cls.getGettersTable();
    getters["speedMultiplier"] = QV::boundFunction(state, &luaGetSpeedMultiplier);
    getters["spacing"] = QV::boundFunction(state, &luaGetSpacing);
    QV::LuaVar setters = cls.getSettersTable();
    setters["speedMultiplier"] = QV::boundFunction(state, &luaSetSpeedMultiplier);
    setters["spacing"] = QV::boundFunction(state, &luaSetSpacing);
}
