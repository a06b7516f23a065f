#pragma once
#include <cstdint>

#include "engine/core/utf8string.h"
#include "engine/lua/LuaVar.h"

namespace QV {

// The string counterpart of LuaVar's float and bool description readers: when the table's field
// of that key is a string (numbers do not count), passes it to the object's member setter and
// answers true; otherwise answers false and changes nothing.
template <typename Obj, typename Setter>
bool readStringField(const LuaVar& table, const utf8string& key, Obj* object, Setter setter) {
    if (!object || !table.isTable()) return false;
    const LuaVar value = table.getField(key);
    if (!value.isString()) return false;
    (object->*setter)(value.toString());
    return true;
}

}  // namespace QV

namespace QV {

// A number field into an integer: truncated toward zero, saturated to the int32 range. False,
// and out unchanged, when the field is not a number.
bool readIntegerField(const LuaVar& table, const utf8string& key, int32_t& out);

}  // namespace QV
