// SartPainter's Lua face: the class "SartPainter" under "KavPainter", without methods.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/SartPainter.h"

namespace QV {

void SartPainter::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "KavPainter")) KavPainter::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "SartPainter", "KavPainter");
    if (!cls.isTable()) log("SartPainter: the engine scripts did not create the Lua class \"SartPainter\"\n");
}

}  // namespace QV
