// Layer's Lua face: the class "Layer", which adds nothing to the sprite's.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/Layer.h"

namespace QV {

void Layer::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Sprite")) Sprite::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "Layer", "Sprite");
    if (!cls.isTable()) log("Layer: the engine scripts did not create the Lua class \"Layer\"\n");
}

}  // namespace QV
