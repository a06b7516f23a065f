// KavCharacter's Lua face: the class "KavCharacter" over "Character" with the property "gender".
// A self that is not a KavCharacter does nothing and returns nil; none raises a Lua error.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"
#include "game/shop/KavCharacter.h"

namespace {

QV::utf8string luaGetGender(KavCharacter* self) { return self->getGender(); }
void luaSetGender(KavCharacter* self, const QV::utf8string& value) { self->setGender(value); }

}  // namespace

void KavCharacter::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Character::kClassName)) Character::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Character::kClassName);
    if (!cls.isTable()) {
        QV::log("KavCharacter: the engine scripts did not create the Lua class \"KavCharacter\"\n");
        return;
    }
    cls.getGettersTable()["gender"] = QV::boundFunction(state, &luaGetGender);
    cls.getSettersTable()["gender"] = QV::boundFunction(state, &luaSetGender);
}
