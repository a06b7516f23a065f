#pragma once
#include <boost/shared_ptr.hpp>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "engine/core/BaseObject.h"
#include "engine/core/Factory.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaObject.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class GameNode;
class LuaState;

// The registry of factories by Lua class name: one map for scene nodes, one for shared-pointer
// objects (a name may be in both). Builds objects from description tables whose "class" names
// the class; a class the scripts derived from a native one is built by the nearest native
// ancestor's factory and then given the script class. Owned by the application (shared
// pointer); its Lua state is borrowed and must outlive it. Main thread only.
class ObjectFactory : public BaseObject {
public:
    // Also stores the Lua function QV.getCppClassNames, which answers nil once the registry is gone.
    explicit ObjectFactory(LuaState* state);
    ~ObjectFactory() override;
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    // Stores the factory under the name (replacing an earlier one) and registers its Lua class
    // when the registry has a Lua state. A null factory is refused with a log line.
    void registerFactory(const utf8string& name, boost::shared_ptr<Factory> factory);
    void registerSharedFactory(const utf8string& name, boost::shared_ptr<SharedFactory> factory);

    // Node creation. These are templates only so that GameNode, which lives above this library,
    // needs to be complete where they are called, not here; Node is always GameNode.
    // Null, without a message, when desc has no string "class".
    template <typename Node = GameNode>
    SmartPtr<Node> createFromDescription(const LuaVar& desc);
    // Null, after one message box "Type not found: ...", when neither the name nor a native
    // ancestor of its script class has a factory. A created object's "init" method is called
    // with a copy of desc.
    template <typename Node = GameNode>
    SmartPtr<Node> create(const utf8string& name, const LuaVar& desc);

    // The same over the shared-pointer factories; "init" and the script class only for objects
    // that are scriptable (LuaObject).
    boost::shared_ptr<BaseObject> createSharedFromDescription(const LuaVar& desc);
    boost::shared_ptr<BaseObject> createShared(const utf8string& name, const LuaVar& desc);
    // createShared with a new empty description table.
    boost::shared_ptr<BaseObject> createSharedByName(const utf8string& name);

    // A new table with name = true for every registered name, nodes and shared alike.
    LuaVar getCppClassNames() const;

    boost::shared_ptr<Factory> findFactory(const utf8string& name) const;
    boost::shared_ptr<SharedFactory> findSharedFactory(const utf8string& name) const;
    LuaState* getState() const { return state; }

private:
    // The factory for name, else the one of its nearest native ancestor (viaAncestor set);
    // otherwise shows the "Type not found" box and gives null. scripts: where to ask.
    boost::shared_ptr<Factory> resolveFactory(const utf8string& name, const LuaVar& desc,
                                              LuaState* scripts, bool& viaAncestor) const;
    boost::shared_ptr<SharedFactory> resolveSharedFactory(const utf8string& name, const LuaVar& desc,
                                                          bool& viaAncestor) const;
    // After a factory built the object: the script class when it came through an ancestor, then
    // its "init" method with a copy of desc.
    void finishCreation(const LuaObject* object, LuaState* scripts, const utf8string& name,
                        const LuaVar& desc, bool viaAncestor) const;
    LuaState* scriptsOf(const LuaVar& desc) const;
    void registerLuaFunctions();  // in ObjectFactoryLua.cpp

    LuaState* state = nullptr;
    std::unordered_map<utf8string, boost::shared_ptr<Factory>> factories;
    std::unordered_map<utf8string, boost::shared_ptr<SharedFactory>> sharedFactories;
    // What the bound "getCppClassNames" holds instead of `this`: emptied by the destructor, so a
    // script calling it after the registry is gone gets nil instead of a dangling registry.
    std::shared_ptr<ObjectFactory*> liveSelf;
};

template <typename Node>
SmartPtr<Node> ObjectFactory::createFromDescription(const LuaVar& desc) {
    utf8string name;
    if (!desc.isTable() || !desc.tryGetStringField("class", name)) return nullptr;
    return create<Node>(name, desc);
}

template <typename Node>
SmartPtr<Node> ObjectFactory::create(const utf8string& name, const LuaVar& desc) {
    static_assert(std::is_same_v<Node, GameNode>, "node factories make GameNode");
    LuaState* scripts = scriptsOf(desc);
    bool viaAncestor = false;
    boost::shared_ptr<Factory> factory = resolveFactory(name, desc, scripts, viaAncestor);
    if (!factory) return nullptr;
    SmartPtr<Node> node = factory->create(desc);
    if (node) finishCreation(node.get(), scripts, name, desc, viaAncestor);
    return node;
}

}  // namespace QV
