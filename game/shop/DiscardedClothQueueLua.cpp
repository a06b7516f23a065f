// DiscardedClothQueue's Lua face: the class "DiscardedClothQueue" over "Object"; nothing of its
// own.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "game/shop/DiscardedClothQueue.h"

void DiscardedClothQueue::registerLuaClass(QV::LuaState* state) {
    if (!QV::isLuaClassDefined(state, Object::kClassName)) Object::registerLuaClass(state);
    QV::LuaVar cls = QV::createCppClass(state, kClassName, Object::kClassName);
    if (!cls.isTable()) {
        QV::log("DiscardedClothQueue: the engine scripts did not create the Lua class \"DiscardedClothQueue\"\n");
    }
}
