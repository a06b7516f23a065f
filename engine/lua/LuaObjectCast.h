#pragma once
#include <type_traits>

#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaVar.h"

namespace QV {

// The native object behind a "__cpp" address. The address is that of the object's LuaObject
// part, so it is turned back into exactly that type before the run-time cast (a node has more
// than one Interface base). Addresses that are not live objects (copied from a dead object's
// table, or foreign) give null and are never dereferenced.
template <typename T>
T* castLuaObject(void* address) {
    if (!address || !LuaObject::isLive(address)) return nullptr;
    LuaObject* object = static_cast<LuaObject*>(address);
    if constexpr (std::is_base_of_v<LuaObject, T>) {
        return dynamic_cast<T*>(object);
    } else {
        return dynamic_cast<T*>(static_cast<Interface*>(object));
    }
}

template <typename T>
bool LuaVar::toObject(T*& out) const {
    void* address = nullptr;
    if (!toCppObject(address)) return false;  // not a light userdata (nor a table holding one)
    if (!address) {
        out = nullptr;  // the global "null"
        return true;
    }
    T* object = castLuaObject<T>(address);
    if (!object) return false;
    out = object;
    return true;
}

}  // namespace QV
