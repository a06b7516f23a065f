/*
 * Reads one numeric field of a Lua table into an int32, leaving out untouched when the value is
 * not a table or the field is not a number.
 */
#include "engine/ui/ReadField.h"

#include "engine/lua/LuaWrapper.h"

namespace QV {

bool readIntegerField(const LuaVar& table, const utf8string& key, int32_t& out) {
    if (!table.isTable()) return false;
    const LuaVar value = table.getField(key);
    if (!value.isNumber()) return false;
    out = luaNumberToInteger<int32_t>(value.toNumber());
    return true;
}

}  // namespace QV
