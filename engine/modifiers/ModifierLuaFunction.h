#pragma once
#include <cstdint>

#include "engine/lua/LuaVar.h"
#include "engine/modifiers/Modifier.h"

namespace QV {

// Calls function(argument) once, in the frame the sequence reaches it (or when it is finished
// from outside before that), and hands the whole step on. The call is protected: an error is
// logged and counts as nil. Holds both values until it is destroyed. Main thread only.
class ModifierLuaFunction : public Modifier {
public:
    ModifierLuaFunction(const LuaVar& argument, const LuaVar& function);

    // Modifier
    int32_t update(int32_t dt) override { return finishAtOnce(dt); }
    // Sets the finished bit and calls the function, unless already finished.
    void finish() override;

protected:
    // function(argument) under the protected call; nil on any failure.
    LuaVar callFunction() const { return function.call(argument); }

private:
    LuaVar argument;
    LuaVar function;
};

// Calls function(argument) every frame for as long as it answers a true value (neither nil nor
// false); the frame it does not, it finishes and hands the whole step on. Finished from outside,
// it calls the function once more. Main thread only.
class ModifierLuaFunctionDelay : public ModifierLuaFunction {
public:
    ModifierLuaFunctionDelay(const LuaVar& argument, const LuaVar& function);

    // Modifier
    int32_t update(int32_t dt) override;
};

}  // namespace QV
