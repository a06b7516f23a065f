// AbstractPlayer's Lua face: the class "AbstractPlayer" and its method "name".
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/saves/AbstractPlayer.h"

namespace QV {

// "LuaObject" is registered first when absent, since createCppClass names it as the base; when the
// class table is not made, the log line is written and no method is bound.
void AbstractPlayer::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "LuaObject")) LuaObject::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "AbstractPlayer", "LuaObject");
    if (!cls.isTable()) {
        log("AbstractPlayer: the engine scripts did not create the Lua class \"AbstractPlayer\"\n");
        return;
    }
    // The unary plus turns the capture-less lambda into a plain function pointer; it is pushed on
    // the stack, and assignFromStack stores it under the class's "name".
    LuaTableRef field = cls["name"];
    pushLuaFunction(state, +[](AbstractPlayer* self) { return self->getName(); });
    field.assignFromStack();
}

}  // namespace QV
