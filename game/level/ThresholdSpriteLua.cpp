// ThresholdSprite's Lua face: the class "ThresholdSprite" over "Sprite" with the properties
// "progress", "minProgress" (read only), "inverse", "canShowWhite" and "canShowBlack" (write
// only). The flag setters store the flag only: it shows at the next threshold change. None raises
// a Lua error.
#include <limits>

#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/level/ThresholdSprite.h"

namespace {

float luaGetProgress(ThresholdSprite* self) { return self->getProgress(); }
// A value that is not a number counts as NaN, which reveals everything.
void luaSetProgress(ThresholdSprite* self, const QV::LuaVar& value) {
    self->setProgress(value.isNumber() ? float(value.toNumber()) : std::numeric_limits<float>::quiet_NaN());
}
float luaGetMinProgress(ThresholdSprite* self) { return self->getMinProgress(); }
bool luaGetInverse(ThresholdSprite* self) { return self->inverse; }
void luaSetInverse(ThresholdSprite* self, bool on) { self->inverse = on; }
void luaSetCanShowWhite(ThresholdSprite* self, bool on) { self->canShowWhite = on; }
void luaSetCanShowBlack(ThresholdSprite* self, bool on) { self->canShowBlack = on; }

}  // namespace

void ThresholdSprite::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, "Sprite")) QV::Sprite::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, "Sprite");
    if (!cls.isTable()) {
        QV::log("ThresholdSprite: the engine scripts did not create the Lua class \"ThresholdSprite\"\n");
        return;
    }
    QV::LuaVar getters = cls.getGettersTable();
    getters["progress"] = QV::boundFunction(state, &luaGetProgress);
    getters["minProgress"] = QV::boundFunction(state, &luaGetMinProgress);
    getters["inverse"] = QV::boundFunction(state, &luaGetInverse);
    QV::LuaVar setters = cls.getSettersTable();
    setters["progress"] = QV::boundFunction(state, &luaSetProgress);
    setters["inverse"] = QV::boundFunction(state, &luaSetInverse);
    setters["canShowWhite"] = QV::boundFunction(state, &luaSetCanShowWhite);
    setters["canShowBlack"] = QV::boundFunction(state, &luaSetCanShowBlack);
}
