#pragma once
#include "engine/core/Interface.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class LuaState;

// Base of every native object that scripts handle as an object of a Lua class. Owns one Lua
// table that stands for the object: "__cpp" holds the address of this LuaObject part, and the
// metatable is the Lua class of the most derived constructor that called setLuaClass. On
// destruction the table is detached ("__cpp" = "<deleted>", no metatable, "__deleted" = true)
// and lives on for as long as scripts hold it. Main thread only.
class LuaObject : public Interface {
public:
    LuaObject();
    ~LuaObject() override;
    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;

    // Calls the table's "layout" function (found through the class too), when there is one.
    virtual void layout();
    // Applies a description: a nested "setup" table first, then self:copySetupTable(desc),
    // then a callable "init" is stored into the table. Overrides read their own keys and call
    // this. A nested "setup" that leads back to a description being applied to this object is
    // skipped with a log line.
    virtual void setup(const LuaVar& desc);

    // Creates the table when needed and sets its metatable to the script class `className`.
    void setLuaClass(const utf8string& className);
    // A new table in the application's Lua state with "__cpp"; nothing without that state.
    void createLuaTable();
    const LuaVar& getLuaTable() const { return table; }

    // Whether an address is the LuaObject part of a live object: "__cpp" values are checked
    // against this before anything is dereferenced. Every bound call asks, so on the main thread
    // it takes no lock; other threads may ask too (and make or destroy objects without a table).
    static bool isLive(const void* address);

    static void registerLuaClass(LuaState* state);    // in LuaObjectLua.cpp
    static utf8string luaToString(const LuaVar& value);

protected:
    LuaVar table;
};

}  // namespace QV
