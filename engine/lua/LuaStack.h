#pragma once
#include <cstdint>

namespace QV {
class LuaState;

// Names a slot of the Lua stack (negative: from the top) to hand it to a LuaVar, which takes
// the value out of the slot. Owns nothing.
class LuaStackRef {
public:
    LuaStackRef(LuaState* s, int i) : state(s), index(i) {}
    LuaState* state;
    int32_t index;
};

// Restores the Lua stack height on destruction (when restore is set): pops what was left above
// the remembered height, or pushes nils up to it. A guard without a state does nothing.
class LuaStackGuard {
public:
    LuaStackGuard(LuaState* state, int expectedChange = 0, bool restore = true);
    ~LuaStackGuard();
    LuaStackGuard(const LuaStackGuard&) = delete;
    LuaStackGuard& operator=(const LuaStackGuard&) = delete;

private:
    LuaState* state;
    int32_t savedTop = 0;
    bool restore;
};

}  // namespace QV
