// The text field's Lua face: the class "InputLabel", which adds the input-listener names to the
// sprite's; scripts configure a field through its description and hear from it through events.
#include "engine/core/Platform.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaClass.h"
#include "engine/lua/LuaVar.h"
#include "engine/ui/InputLabel.h"

namespace QV {

void InputLabel::registerLuaClass(LuaState* state) {
    if (!isLuaClassDefined(state, "Sprite")) Sprite::registerLuaClass(state);
    LuaVar cls = createCppClass(state, "InputLabel", "Sprite");
    if (!cls.isTable()) {
        log("InputLabel: the engine scripts did not create the Lua class \"InputLabel\"\n");
        return;
    }
    // The native setup reads these; the generic copy must not store them as data (a password
    // field's "text" would otherwise sit readable in its table).
    bindSetupKeys(cls, {"inputActive", "selfInputActive", "childrenInputActive", "modal", "label", "caption",
                        "cursorImage", "section", "text", "maxLength", "filter", "focused", "password", "passwordMask",
                        "maxWidth", "leftOffset", "rightOffset", "topOffset", "bottomOffset", "cursorX", "cursorY",
                        "selectionColor", "selectionAlpha", "borderColor", "borderAlpha", "durationOn", "durationOff",
                        "keyboard"});
    iInputListener::registerLua(state, cls);
}

}  // namespace QV
