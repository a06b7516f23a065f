// The input part's Lua face, added to the class tables of the listener classes. No behaviour
// lives here; every binding forwards to one listener operation.
#include "engine/input/InputListener.h"
#include "engine/lua/LuaBinding.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"

namespace QV {

void iInputListener::registerLua(LuaState* state, LuaVar& cls) {
    if (!state || !cls.isTable()) return;
    LuaVar getters = cls.getGettersTable();
    LuaVar setters = cls.getSettersTable();
    getters["selfInputActive"] = boundMethod(state, &iInputListener::isSelfInputActive);
    getters["childrenInputActive"] = boundMethod(state, &iInputListener::isChildrenInputActive);
    setters["inputActive"] = boundMethod(state, &iInputListener::setInputActive);
    setters["selfInputActive"] = boundMethod(state, &iInputListener::setSelfInputActive);
    setters["childrenInputActive"] = boundMethod(state, &iInputListener::setChildrenInputActive);
    // Through the virtual, so the listener class's own reset runs.
    cls["resetInputState"] = boundMethod(state, &iInputListener::resetInputState);
}

}  // namespace QV
