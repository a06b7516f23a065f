#pragma once
#include <initializer_list>

#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"

namespace QV {
class LuaState;

// Small steps the registerLuaClass functions share once createCppClass has given them the class
// table: a native function or method as a Lua value, stored as a method and, for a property,
// as its accessor too. Main thread only.

// The function a push left on top of the stack, as a handle.
inline LuaVar takePushed(LuaState* state) {
    LuaVar function(state);
    function.popFromStack();
    return function;
}

template <typename Method>
LuaVar boundMethod(LuaState* state, Method method) {
    pushLuaMethod(state, method);
    return takePushed(state);
}

template <typename R, typename... A>
LuaVar boundFunction(LuaState* state, R (*function)(A...)) {
    pushLuaFunction(state, function);
    return takePushed(state);
}

// Stores a native function (a plain function or a boost::function) under name in the table.
template <typename Function>
void bindFunction(LuaState* lua, LuaVar& table, const char* name, const Function& function) {
    LuaTableRef field = table[name];
    pushLuaFunction(lua, function);
    field.assignFromStack();
}

// A method that is also the accessor of a property.
inline void bindSetter(LuaVar& cls, const char* method, const char* property, const LuaVar& function) {
    cls[method] = function;
    cls.getSettersTable()[property] = function;
}

inline void bindGetter(LuaVar& cls, const char* method, const char* property, const LuaVar& function) {
    cls[method] = function;
    cls.getGettersTable()[property] = function;
}

// The description keys the class's native setup reads itself, each only with the right Lua type:
// the generic description copy (copySetupTable) leaves them to it.
inline void bindSetupKeys(LuaVar& cls, std::initializer_list<const char*> keys) {
    LuaVar list = cls.newTable();
    for (const char* key : keys) list[key] = LuaVar::fromBool(cls.getState(), true);
    cls["__setupKeys"] = list;
}

}  // namespace QV
