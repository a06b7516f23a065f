// AbstractPlayer's Lua face: the class "AbstractPlayer" and its method "name".
#include "engine/app/AbstractPlayer.h"
#include "engine/core/LuaClass.h"
#include "engine/core/LuaState.h"
#include "engine/core/LuaTableRef.h"
#include "engine/core/LuaWrapper.h"
#include "engine/core/Platform.h"

namespace QV {

void AbstractPlayer::registerLuaClass(LuaState* state) {
    // The class is created with "LuaObject" as its parent, so that class is registered first if it
    // is missing.
    if (!isLuaClassDefined(state, "LuaObject")) LuaObject::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "AbstractPlayer", "LuaObject");
    if (!cls.isTable()) {
        log("AbstractPlayer: the engine scripts did not create the Lua class \"AbstractPlayer\"\n");
        return;
    }
    LuaTableRef field = cls["name"];
    // The unary plus turns the captureless lambda into a plain function pointer before it is
    // pushed.
    pushLuaFunction(state, +[](AbstractPlayer* self) { return self->getName(); });
    // Stores the function on top of the stack as the class's "name" field.
    field.assignFromStack();
}

}  // namespace QV
