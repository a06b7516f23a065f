// The Lua class "Sprite". Its methods and properties arrive with the sprite's full interface;
// until then it is the node's class under the sprite's name.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/scene/Sprite.h"

namespace QV {

void Sprite::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "GameNode")) GameNode::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "Sprite", "GameNode");
    if (!cls.isTable()) log("Sprite: the engine scripts did not create the Lua class \"Sprite\"\n");
}

}  // namespace QV
