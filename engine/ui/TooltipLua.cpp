// The tooltip component's Lua class: a name scripts can ask for; the component has no table of
// its own and is configured through its entry in the component list.
#include "engine/core/Platform.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/Tooltip.h"

namespace QV {

void Tooltip::registerLuaClass(LuaState* state) {
    LuaVar cls = createCppClass(state, "Tooltip", "");
    if (!cls.isTable()) log("Tooltip: the engine scripts did not create the Lua class \"Tooltip\"\n");
}

}  // namespace QV
