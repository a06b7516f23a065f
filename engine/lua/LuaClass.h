#pragma once
#include "engine/core/utf8string.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class LuaState;

// The steps every registerLuaClass goes through, over the engine scripts' class machinery
// ("getClass", "createCppClass", "setupMetatable"). A class is registered after its base:
//   if (!isLuaClassDefined(state, "Base")) Base::registerLuaClass(state);
//   LuaVar cls = createCppClass(state, "Name", "Base");
// then methods go into cls, property accessors into cls.getGettersTable() / getSettersTable().
// Main thread only.

// Whether the scripts know a class of that name; false without an open state.
bool isLuaClassDefined(LuaState* state, const utf8string& name);

// Creates (or re-creates) the Lua class of a native class with its base (empty: none) and
// returns the class table; nil when the scripts fail, empty without an open state. A second
// registration runs the script functions again.
LuaVar createCppClass(LuaState* state, const utf8string& name, const utf8string& baseName);

}  // namespace QV
