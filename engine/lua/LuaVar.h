#pragma once
#include <cstdint>
#include <initializer_list>

#include "engine/core/Point.h"
#include "engine/core/utf8string.h"

struct lua_State;

namespace QV {
class LuaState;
class LuaTableRef;
class LuaStackRef;
class LuaObject;
struct LuaVarAccess;

// A handle on one Lua value, kept alive by a reference in the Lua registry of its state.
// ref: -2 empty (nothing looked at), -1 nil (never a registry slot), 0.. a registry reference.
// Copies share tables, functions and userdata. A handle must not outlive its LuaState; after
// close() the only valid operation is destruction, which then releases nothing.
// Every operation that can raise a Lua error (metamethods, indexing a non-table, allocation) runs
// inside a protected C call, so a failure yields nil (and one log line) and never unwinds through
// native frames. Main thread only.
class LuaVar {
public:
    static constexpr int32_t kEmpty = -2;
    static constexpr int32_t kNil = -1;

    LuaVar() = default;
    explicit LuaVar(LuaState* state);  // nil in that state
    LuaVar(const LuaVar& other);
    LuaVar(LuaVar&& other) noexcept;
    LuaVar(const LuaTableRef& ref);        // the value of table[key]
    explicit LuaVar(const LuaStackRef& slot);  // takes the value out of that stack slot
    ~LuaVar();

    LuaVar& operator=(const LuaVar& other);
    LuaVar& operator=(LuaVar&& other) noexcept;
    LuaVar& operator=(const LuaTableRef& ref);

    // Values made in a state (nil when the state is null or closed).
    static LuaVar fromString(LuaState* state, const utf8string& text);
    static LuaVar fromNumber(LuaState* state, double value);
    static LuaVar fromBool(LuaState* state, bool value);
    static LuaVar fromPointer(LuaState* state, void* pointer);  // light userdata; nil for null

    void rebind(LuaState* state);  // empty in the given state
    void setNil();
    void takeFromStack(int index);  // takes the slot's value and removes the slot (-1: pops)
    void popFromStack();
    void push() const;              // pushes the value (nil for empty / nil); nothing without an interpreter
    lua_State* getRawState() const;
    LuaState* getState() const { return state; }
    int32_t getRef() const { return ref; }
    bool isEmpty() const { return ref == kEmpty; }

    // Type tests: false for empty and nil handles.
    bool isNil() const { return ref < 0; }
    bool isBoolean() const;
    bool isNumber() const;
    bool isString() const;
    bool isTable() const;
    bool isFunction() const;
    bool isCFunction() const;
    bool isLightUserdata() const;
    bool isUserdata() const;  // full userdata
    bool isCallable() const;  // a function, or a table whose metatable's "__call" is callable
    bool isArray() const;     // the script function table.is_array
    int luaType() const;      // the Lua type code; -1 (none) for an empty handle

    // Conversions (see the engine's conversion rules: Lua truth for toBool, "true"/numbers for
    // parseBool, lua_tonumber for toNumber, "%lf" from the start for parseNumber).
    bool toBool() const;
    bool parseBool() const;
    double toNumber() const;
    double parseNumber() const;
    utf8string toString() const;         // numbers as "%.14g"
    utf8string toDisplayString() const;  // numbers "%lf" without trailing zeros and point
    utf8string typeName() const;

    // The address behind the value: a table's "__cpp" field, a userdata's address; else null.
    void* getCppPointer() const;
    // The native object behind the value, when it is a live scriptable object of class T
    // (or the light userdata "null": true with out null). Defined in LuaObjectCast.h.
    template <typename T>
    bool toObject(T*& out) const;
    // Any light userdata (or a table's "__cpp" light userdata) as a raw address, unchecked.
    bool toCppObject(void*& out) const;

    // Fields. "a|b": the literal name first, then each part in order.
    LuaVar getField(const utf8string& name) const;
    LuaVar getIndex(int i) const;
    bool tryGetString(utf8string& out) const;
    bool tryGetStringField(const utf8string& key, utf8string& out) const;
    bool tryGetStringAt(int i, utf8string& out) const;
    bool tryGetInt(const utf8string& key, int& out) const;
    bool tryGetBool(const utf8string& key, bool& out) const;
    bool tryGetBoolAt(int i, bool& out) const;
    bool tryGetFloat(const utf8string& key, float& out) const;
    bool tryGetFloatAt(int i, float& out) const;
    template <typename T>
    bool tryGetObjectField(const utf8string& key, T*& out) const { return getField(key).toObject(out); }
    template <typename T>
    bool tryGetObjectAt(int i, T*& out) const { return getIndex(i).toObject(out); }
    // Position of the value's (or field key's) text in names; -1 when not a string or absent.
    // count < 0: names ends at its first null entry.
    int getEnumField(const utf8string& key, const char* const* names, int count) const;
    int toEnumIndex(const char* const* names, int count) const;

    // Creating access: a nil (or empty) handle first becomes a new table.
    LuaTableRef operator[](const LuaVar& key);
    LuaTableRef operator[](const utf8string& key);
    LuaTableRef operator[](const char* key);
    LuaTableRef operator[](int key);
    // Non-creating access.
    LuaTableRef operator[](const LuaVar& key) const;
    LuaTableRef operator[](const utf8string& key) const;
    LuaTableRef operator[](const char* key) const;
    LuaTableRef operator[](int key) const;

    void makeTable();
    void ensureTable();
    LuaVar newTable() const;
    LuaVar getGlobals() const;
    // A nil handle first becomes a table; the value goes to #t + 1 (raw, as table.insert does).
    LuaVar appendValue(const LuaVar& v);
    LuaVar appendObject(const LuaObject* object);
    LuaVar appendTable();
    int countEntries() const;
    int length() const;
    LuaVar getMetatable() const;
    void setMetatable(const LuaVar& metatable);  // tables only; nil removes it
    LuaVar getGettersTable();  // raw "__getters", created when nil
    LuaVar getSettersTable();  // raw "__setters", created when nil
    // Stores a value raw under a text key; an empty value stores nil.
    void setNamedField(const utf8string& key, const LuaVar& value);

    // A deep copy through the script function table.copy_into; depth 0 or a non-table shares.
    LuaVar copy(int depth = -1, bool option = false) const;
    void assignCopy(const LuaVar& src, int depth = -1, bool option = false, bool option2 = false);

    // Description callbacks given as code text. Only for description tables from the data
    // packages: these run the text as code, so never use them on save files, the clipboard,
    // dropped files or the network.
    // compileCallbackField: a string field becomes the result of running "return " .. text,
    // stored back raw when that (or the field itself) is callable.
    void compileCallbackField(const utf8string& key);
    // Runs `code` as the body of a function of `self` (this value, passed through the global
    // "_this", which is cleared afterwards even when the code does not compile).
    LuaVar runWithSelf(const utf8string& code) const;

    LuaVar serialize(const utf8string& name, const utf8string& path, bool scramble, int number) const;

    // Calls under the engine's protected call; nil on any failure, one result as it is, two or
    // more packed into an array table. Arguments: LuaVar, utf8string, C strings, numbers, bools
    // and scriptable objects (their table, nil for null).
    template <typename... Args>
    LuaVar call(const Args&... args) const;
    LuaVar callWithArgs(std::initializer_list<LuaVar> args) const;
    // This value called with one argument under the protected call; its first result only (nil on
    // any failure or when it returns nothing).
    LuaVar callWithValue(const LuaVar& value) const;

    // True when table[key] reads as nil or false (a missing field or a table that is nil counts as
    // nil); reading never creates the table or the field.
    static bool fieldIsFalse(const LuaTableRef& field);

    utf8string toDebugString(const utf8string& indent = {}) const;

    // Description readers: apply an optional field through a setter when it has the type.
    template <typename Obj, typename Setter>
    bool readFloatField(const utf8string& key, Obj* object, Setter setter) const {
        LuaVar v = getField(key);
        if (!v.isNumber()) return false;
        (object->*setter)(static_cast<float>(v.toNumber()));
        return true;
    }
    template <typename Obj, typename Setter>
    bool readBoolField(const utf8string& key, Obj* object, Setter setter) const {
        LuaVar v = getField(key);
        if (!v.isBoolean()) return false;
        (object->*setter)(v.toBool());
        return true;
    }

    bool operator==(const LuaVar& other) const;  // raw equality of the values
    // True exactly when the value is a string with these bytes (no number converts).
    bool equalsString(const utf8string& text) const;
    // As equalsString, except that nil (or an empty handle) equals the empty text.
    bool equalsText(const utf8string& text) const;
    // Only the boolean true: unlike toBool, a number, a string or a table is not true here.
    bool isTrue() const;
    // This table's value under the key held in `key`, without metamethods; nil for a key of no
    // Lua state (or of another interpreter). A value that is not a table gives nil, logged. The
    // stack is left as it was.
    LuaVar rawGetByKey(const LuaVar& key) const;

    // Iteration over the pairs of a table, in Lua's next order.
    class iterator;
    iterator begin() const;
    iterator end() const;

private:
    friend class LuaTableRef;
    friend struct LuaVarAccess;
    void release();  // gives the reference back; the handle keeps its state

    LuaState* state = nullptr;
    int32_t ref = kEmpty;
};

// The iterator over the pairs of a table. An iterator whose table is nil is the end; iterating a
// value that is not a table yields no pairs. Changing the table's keys during a walk has Lua's
// usual effect on next. Main thread only.
class LuaVar::iterator {
public:
    iterator() = default;  // the end
    explicit iterator(const LuaVar& table);
    explicit iterator(const LuaTableRef& ref);
    iterator& operator++();
    const LuaVar& key() const { return k; }
    const LuaVar& value() const { return v; }
    // For range-for: the iterator itself stands for the current pair.
    const iterator& operator*() const { return *this; }
    bool operator==(const iterator& other) const;
    bool operator!=(const iterator& other) const { return !(*this == other); }
    bool atEnd() const { return table.isNil(); }

private:
    LuaVar table;
    LuaVar k;
    LuaVar v;
};

inline LuaVar::iterator LuaVar::begin() const { return iterator(*this); }
inline LuaVar::iterator LuaVar::end() const { return iterator(); }

// The integer counterpart of the float and bool readers.
template <typename Obj, typename Setter>
bool readIntField(const LuaVar& desc, const utf8string& key, Obj* object, Setter setter) {
    LuaVar v = desc.getField(key);
    if (!v.isNumber()) return false;
    (object->*setter)(static_cast<int32_t>(v.toNumber()));
    return true;
}

// Points: { x = 3, y = 4 } and { 3, 4 } both read as (3, 4); a missing coordinate stays.
void setFromLua(Point_t<float>& point, const LuaVar& v);
void pointToLua(const Point_t<float>& point, LuaVar& t);

}  // namespace QV

#include "engine/lua/LuaVarCall.h"
