// AbstractPainter's Lua face: the class "AbstractPainter", without base or methods, under which
// scripts see the painter classes.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/AbstractPainter.h"

namespace QV {

void AbstractPainter::registerLuaClass(LuaState* state) {
    LuaVar cls = createCppClass(state, "AbstractPainter", "");
    if (!cls.isTable()) log("AbstractPainter: the engine scripts did not create the Lua class \"AbstractPainter\"\n");
}

}  // namespace QV
