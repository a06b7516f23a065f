#pragma once
#include <boost/shared_ptr.hpp>

#include <type_traits>

#include "engine/core/BaseObject.h"
#include "engine/core/Factory.h"
#include "engine/core/SmartPtr.h"
#include "engine/core/WeakPtr.h"
#include "engine/lua/LuaObject.h"

namespace QV {
class LuaState;
class LuaVar;
class ObjectFactory;

// The four shapes of the engine's class factories. Each holds at most one borrowed service
// (Service = void: none) that it hands to the class's constructor, and registers the class's Lua
// class through the class's static registerLuaClass. The registry owns the factories; the
// service must outlive them. Main thread only.

// A new T, given the service when the factory has one.
template <typename T, typename Service>
T* makeWithService(Service* service) {
    if constexpr (std::is_void_v<Service>) {
        return new T();
    } else {
        return new T(service);
    }
}

// Variant A, scene nodes: the node is built, held (count 1), set up from the description and
// then laid out, both through its LuaObject part.
template <typename Node, typename Service = void>
class NodeFactory final : public Factory {
public:
    explicit NodeFactory(Service* service = nullptr) : service(service) {}

    void registerLuaClass(LuaState* state) override { Node::registerLuaClass(state); }

    SmartPtr<GameNode> create(const LuaVar& desc) override {
        SmartPtr<Node> node(makeWithService<Node>(service));
        LuaObject& scriptable = *node;
        scriptable.setup(desc);
        scriptable.layout();
        return node;
    }

private:
    Service* service;
};

// Variant B, scriptable shared objects (modifiers, the animation tree): the first owner sets the
// object's weak self-reference before the description is applied, so setup may hand it out.
template <typename T, typename Service = void>
class ScriptableFactory final : public SharedFactory {
public:
    explicit ScriptableFactory(Service* service = nullptr) : service(service) {}

    void registerLuaClass(LuaState* state) override { T::registerLuaClass(state); }

    boost::shared_ptr<BaseObject> create(const LuaVar& desc) override {
        boost::shared_ptr<T> object(makeWithService<T>(service));
        LuaObject& scriptable = *object;
        scriptable.setup(desc);
        scriptable.layout();
        return object;
    }

private:
    Service* service;
};

// Variant C, shared objects without a Lua table of their own (resources, dialog painters): owned
// first, then they read the description themselves.
template <typename T, typename Service = void>
class DescribedFactory final : public SharedFactory {
public:
    explicit DescribedFactory(Service* service = nullptr) : service(service) {}

    void registerLuaClass(LuaState* state) override { T::registerLuaClass(state); }

    boost::shared_ptr<BaseObject> create(const LuaVar& desc) override {
        boost::shared_ptr<T> object(makeWithService<T>(service));
        object->readDescription(desc);
        return object;
    }

private:
    Service* service;
};

// Variant D, the tooltip: built on the game tree as it is at that moment (none once the tree is
// gone), shown after 1000 ms, removed after 10000 ms, without a label of its own. Its input
// listener part (Listener) reads the description. Keeps only a weak reference to the tree.
template <typename Tip, typename Tree, typename Listener = Tip>
class TooltipFactory final : public SharedFactory {
public:
    static constexpr int kShowDelayMs = 1000;
    static constexpr int kRemoveDelayMs = 10000;

    explicit TooltipFactory(const WeakPtr<Tree>& tree) : tree(tree) {}

    void registerLuaClass(LuaState* state) override { Tip::registerLuaClass(state); }

    boost::shared_ptr<BaseObject> create(const LuaVar& desc) override {
        SmartPtr<Tree> root = tree.lock();
        Tip* tip = new Tip(root.get(), kShowDelayMs, kRemoveDelayMs, nullptr);
        boost::shared_ptr<BaseObject> object(static_cast<BaseObject*>(tip));
        static_cast<Listener&>(*tip).readDescription(desc);
        return object;
    }

private:
    WeakPtr<Tree> tree;
};

// The engine's own classes, registered with the registry in their fixed order (phase one of the
// class registration): the application calls it right after the registry is made, before the
// game registers its classes. state is the application's, handed to the factories that need it.
void registerEngineClasses(ObjectFactory& registry, LuaState* state);

}  // namespace QV
