// Readers for the keys of animation step tables.
#include "engine/modifiers/AnimationStepFields.h"

#include <cstring>
#include <limits>

#include "engine/lua/LuaObjectCast.h"
#include "engine/lua/LuaWrapper.h"
#include "engine/scene/GameNode.h"

namespace QV::stepfields {
namespace {

// The value of the first alternative of names that passes the test; nil (an empty handle) when
// none does. The alternatives are looked up one by one, never as the literal "a|b".
template <typename Test>
LuaVar firstOf(const LuaVar& table, const char* names, Test test) {
    // Not a table: nil for any names, without calling test.
    if (!table.isTable()) return LuaVar();
    const char* start = names;
    for (;;) {
        const char* bar = std::strchr(start, '|');
        // Example "dX|dx": the first pass finds the bar at 2 and looks up "dX"; if that fails the
        // test, start moves past the bar and "dx" is looked up with strlen; no bar is left, so nil
        // follows.
        const size_t length = bar ? static_cast<size_t>(bar - start) : std::strlen(start);
        // Empty alternatives, as in "a||b" or a trailing bar, are skipped rather than looked up.
        if (length > 0) {
            LuaVar value = table.getField(utf8string(start, length));
            if (test(value)) return value;
        }
        if (!bar) return LuaVar();
        start = bar + 1;
    }
}

bool isNumber(const LuaVar& v) { return v.isNumber(); }
// Passes false as well as every other non-nil value.
bool isPresent(const LuaVar& v) { return !v.isNil(); }

// The named number, else the number at index.
LuaVar numberAt(const LuaVar& table, const char* names, int index) {
    // Example: names "x", index 1, table {10, 20}: there is no field x, so the entry at 1 gives
    // 10; a string under x also falls through to the index.
    LuaVar value = firstOf(table, names, &isNumber);
    if (value.isNumber()) return value;
    if (!table.isTable()) return LuaVar();
    value = table.getIndex(index);
    return value.isNumber() ? value : LuaVar();
}

}  // namespace

int32_t truncate(double value) { return luaNumberToInteger<int32_t>(value); }

int32_t multiply(int32_t a, int32_t b) {
    // Two 32-bit factors always fit in 64 bits, so the product is exact before clamping: 1000000 ×
    // 5000 = 5000000000 gives 2147483647.
    const int64_t product = static_cast<int64_t>(a) * b;
    if (product > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (product < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(product);
}

bool readNumber(const LuaVar& table, const char* names, double& out) {
    LuaVar value = firstOf(table, names, &isNumber);
    if (!value.isNumber()) return false;
    out = value.toNumber();
    return true;
}

bool readFloat(const LuaVar& table, const char* names, float& out) {
    double value = 0.0;
    if (!readNumber(table, names, value)) return false;
    out = luaNumberToFloat(value);
    return true;
}

bool readInt(const LuaVar& table, const char* names, int32_t& out) {
    double value = 0.0;
    if (!readNumber(table, names, value)) return false;
    // Example: 2.9 and -2.9 become 2 and -2.
    out = truncate(value);
    return true;
}

bool readString(const LuaVar& table, const char* names, utf8string& out) {
    LuaVar value = firstOf(table, names, [](const LuaVar& v) { return v.isString(); });
    if (!value.isString()) return false;
    out = value.toString();
    return true;
}

bool readBool(const LuaVar& table, const char* names, bool& out) {
    LuaVar value = firstOf(table, names, [](const LuaVar& v) { return v.isBoolean(); });
    if (!value.isBoolean()) return false;
    out = value.toBool();
    return true;
}

bool readTable(const LuaVar& table, const char* names, LuaVar& out) {
    LuaVar value = firstOf(table, names, [](const LuaVar& v) { return v.isTable(); });
    if (!value.isTable()) return false;
    out = value;
    return true;
}

bool readCallable(const LuaVar& table, const char* names, LuaVar& out) {
    LuaVar value = firstOf(table, names, [](const LuaVar& v) { return v.isCallable(); });
    // firstOf returns only a value that passed the test, or nil, so checking for nil is enough
    // here.
    if (value.isNil()) return false;
    out = value;
    return true;
}

bool readAny(const LuaVar& table, const char* names, LuaVar& out) {
    LuaVar value = firstOf(table, names, &isPresent);
    if (value.isNil()) return false;
    out = value;
    return true;
}

GameNode* readNode(const LuaVar& table, const char* names) {
    GameNode* node = nullptr;
    // node keeps the cast of the last value tested: the first live node, or null when every
    // alternative failed or when the table is not a table and the test never ran.
    firstOf(table, names, [&node](const LuaVar& v) {
        node = castLuaObject<GameNode>(v.getCppPointer());
        return node != nullptr;
    });
    return node;
}

bool readNumberAt(const LuaVar& table, const char* names, int index, double& out) {
    LuaVar value = numberAt(table, names, index);
    if (!value.isNumber()) return false;
    out = value.toNumber();
    return true;
}

bool readFloatAt(const LuaVar& table, const char* names, int index, float& out) {
    double value = 0.0;
    if (!readNumberAt(table, names, index, value)) return false;
    out = luaNumberToFloat(value);
    return true;
}

bool readIntAt(const LuaVar& table, const char* names, int index, int32_t& out) {
    double value = 0.0;
    if (!readNumberAt(table, names, index, value)) return false;
    out = truncate(value);
    return true;
}

bool readAnyAt(const LuaVar& table, const char* names, int index, LuaVar& out) {
    // A named value of any kind wins; the index is read only when no alternative holds a non-nil
    // value.
    if (readAny(table, names, out)) return true;
    if (!table.isTable()) return false;
    LuaVar value = table.getIndex(index);
    if (value.isNil()) return false;
    out = value;
    return true;
}

}  // namespace QV::stepfields
