// KavPainter's Lua face: the class "KavPainter" under "DialogPainter", without methods.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/KavPainter.h"

namespace QV {

void KavPainter::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "DialogPainter")) DialogPainter::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "KavPainter", "DialogPainter");
    if (!cls.isTable()) log("KavPainter: the engine scripts did not create the Lua class \"KavPainter\"\n");
}

}  // namespace QV
