// DialogPainter's Lua face: the class "DialogPainter" under "AbstractPainter", without methods.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/DialogPainter.h"

namespace QV {

void DialogPainter::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "AbstractPainter")) AbstractPainter::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "DialogPainter", "AbstractPainter");
    if (!cls.isTable()) log("DialogPainter: the engine scripts did not create the Lua class \"DialogPainter\"\n");
}

}  // namespace QV
