#pragma once
#include <boost/shared_ptr.hpp>

#include "engine/core/BaseObject.h"
#include "engine/core/SmartPtr.h"

namespace QV {
class GameNode;
class LuaState;
class LuaVar;

// Makes the scene nodes of one Lua class name from description tables. Held by the object
// factory registry (shared pointer) for as long as the registry lives; a concrete factory keeps
// at most the one service its class's constructor needs. Main thread only.
class Factory : public BaseObject {
public:
    ~Factory() override = default;

    // Registers the class's Lua class in `state`, its missing bases first.
    virtual void registerLuaClass(LuaState* state) = 0;
    // A new node configured from `desc`; null when it cannot be made.
    virtual SmartPtr<GameNode> create(const LuaVar& desc) = 0;
};

// The same for every other class that descriptions can name (modifiers, resources, painters):
// objects owned by shared pointers, which may or may not be scriptable. Main thread only.
class SharedFactory : public BaseObject {
public:
    ~SharedFactory() override = default;

    virtual void registerLuaClass(LuaState* state) = 0;
    // A new object configured from `desc`; empty when it cannot be made.
    virtual boost::shared_ptr<BaseObject> create(const LuaVar& desc) = 0;
};

}  // namespace QV
