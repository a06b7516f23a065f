#pragma once
#include "engine/lua/LuaVar.h"

namespace QV {

// A reference to one field of a table: each read looks the field up again, each assignment
// stores into the table (ordinary indexing, so metamethods apply). Owns both handles.
// Main thread only.
class LuaTableRef {
public:
    LuaTableRef() = default;
    LuaTableRef(const LuaVar& table, const LuaVar& key);

    // Reading. A reference into nil reads nil, like getField.
    LuaVar get() const;
    operator LuaVar() const { return get(); }
    void push() const;
    utf8string toString() const;
    utf8string toDisplayString() const;
    bool isCallable() const;
    Point_t<float> toPoint() const;

    // Writing. A value without a state stores nil.
    LuaTableRef& operator=(const LuaVar& v);
    LuaTableRef& operator=(const LuaTableRef& other);  // stores other's value; does not rebind
    void assignString(const utf8string& text);
    void assignFromStack();  // the top value, which is popped
    void setNewTable();
    void ensureTable();      // a new table only when the field is nil
    void erase();
    void assignCopy(const LuaVar& v, int depth = -1, bool option = false, bool option2 = false);

    // One level deeper; a nil field first becomes a new table.
    LuaTableRef operator[](const LuaVar& key2);
    LuaTableRef operator[](const utf8string& key2);
    LuaTableRef operator[](const char* key2);
    LuaTableRef operator[](int key2);

    // Calls under the protected call; nil on any failure.
    LuaVar call() const;                  // table[key](table)
    LuaVar callIfCallable() const;        // the same, only for a function or a table field
    LuaVar callWithObject(const LuaObject* object) const;  // table[key](object's table)
    LuaVar call(const utf8string& a) const;                      // table[key](a)
    LuaVar call(const utf8string& a, const utf8string& b) const;  // table[key](a, b)
    // table[key](table, arg) when the field holds a function or a table; else nil.
    LuaVar callMethod(const LuaVar& arg) const;

    const LuaVar& getTable() const { return table; }
    const LuaVar& getKey() const { return key; }

private:
    LuaVar table;
    LuaVar key;
};

// Each pushes exactly one value.
void pushLuaObject(LuaState* state, const LuaObject* object);  // its table, nil for null
void pushPointerOrNil(LuaState* state, void* pointer);
void pushLuaTableRef(LuaState* state, const LuaTableRef& ref);
void pushPoint(LuaState* state, const Point_t<float>& point);  // { x = , y = }

}  // namespace QV
