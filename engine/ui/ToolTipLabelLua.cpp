// The tooltip box's Lua face: the class "ToolTipLabel". It answers the input-listener names as
// the listener classes do, but takes no input, so each of them does nothing and returns nil.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/ToolTipLabel.h"

namespace QV {

void ToolTipLabel::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Label")) Label::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "ToolTipLabel", "Label");
    if (!cls.isTable()) {
        log("ToolTipLabel: the engine scripts did not create the Lua class \"ToolTipLabel\"\n");
        return;
    }
    bindSetupKeys(cls, {"backgroundColor", "borderColor", "padding"});

    LuaVar inert = boundFunction(state, +[](ToolTipLabel*) {});
    LuaVar getters = cls.getGettersTable();
    LuaVar setters = cls.getSettersTable();
    getters["selfInputActive"] = inert;
    getters["childrenInputActive"] = inert;
    setters["inputActive"] = inert;
    setters["selfInputActive"] = inert;
    setters["childrenInputActive"] = inert;
    cls["resetInputState"] = inert;
}

}  // namespace QV
