#pragma once
#include <cstdint>

#include "engine/core/QVVector.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/LuaWrapper.h"

// The small steps the profile classes share to write their record keys and read them back with
// the type rules of the record: a key of another type than the one tested leaves the field as
// it is. Main thread only.
namespace record {

// A number, truncated toward zero (saturating).
inline void readInt(const QV::LuaVar& table, const char* key, int32_t& field) {
    QV::LuaVar value = table.getField(key);
    if (value.isNumber()) field = QV::luaNumberToInteger<int32_t>(value.toNumber());
}

// Any value but nil and false: its numeric conversion, truncated (0 when it does not convert).
inline void readConverted(const QV::LuaVar& table, const char* key, int32_t& field) {
    QV::LuaVar value = table.getField(key);
    if (!value.isNil() && !(value.isBoolean() && !value.toBool())) {
        field = QV::luaNumberToInteger<int32_t>(value.toNumber());
    }
}

inline void appendUnique(QV::QVVector<QV::utf8string>& list, const QV::utf8string& name) {
    if (!list.contains(name)) list.push_back(name);
}

inline void setNumber(QV::LuaVar& table, const char* key, double value) {
    table.setNamedField(key, QV::LuaVar::fromNumber(table.getState(), value));
}

inline void setBool(QV::LuaVar& table, const char* key, bool value) {
    table.setNamedField(key, QV::LuaVar::fromBool(table.getState(), value));
}

// table[key] = a new array of the names, in the range's order.
template <typename Range>
void setStringArray(QV::LuaVar& table, const char* key, const Range& names) {
    QV::LuaVar list = table.newTable();
    for (const QV::utf8string& name : names) list.appendValue(QV::LuaVar::fromString(table.getState(), name));
    table.setNamedField(key, list);
}

// A new table stored under key, returned.
inline QV::LuaVar setNewTable(QV::LuaVar& table, const QV::utf8string& key) {
    QV::LuaVar made = table.newTable();
    table.setNamedField(key, made);
    return made;
}

}  // namespace record
