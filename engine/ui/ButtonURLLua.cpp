// ButtonURL's Lua face: the class "ButtonURL" over "Button". It adds no methods; the address is
// read by the native setup only.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/ButtonURL.h"

namespace QV {

void ButtonURL::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Button")) Button::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "ButtonURL", "Button");
    if (!cls.isTable()) {
        log("ButtonURL: the engine scripts did not create the Lua class \"ButtonURL\"\n");
        return;
    }
    // Only a string is an address: the generic description copy must not keep other values of
    // these keys as data.
    bindSetupKeys(cls, {"url", "URL"});
}

}  // namespace QV
