// Lua functions as steps of a sequence: once, or every frame until they answer false or nil.
#include "engine/modifiers/ModifierLuaFunction.h"

namespace QV {

ModifierLuaFunction::ModifierLuaFunction(const LuaVar& argument, const LuaVar& function)
    : argument(argument), function(function) {}

void ModifierLuaFunction::finish() {
    if (state & kFinished) return;
    state |= kFinished;
    callFunction();  // the result is dropped
}

ModifierLuaFunctionDelay::ModifierLuaFunctionDelay(const LuaVar& argument, const LuaVar& function)
    : ModifierLuaFunction(argument, function) {}

int32_t ModifierLuaFunctionDelay::update(int32_t dt) {
    if (state & kFinished) return dt;
    // An error counts as nil and so ends the step.
    if (callFunction().toBool()) return -1;
    state |= kFinished;
    return dt;
}

}  // namespace QV
