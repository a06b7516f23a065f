// The factory registry: lookup by name, the native-ancestor fallback, the unknown-class box and
// the "init" call after construction.
#include "engine/lua/ObjectFactory.h"

#include <utility>

#include "engine/core/Platform.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"

namespace QV {
namespace {

// The nearest class in the ancestry of the script class `name` that the scripts know to be
// native; empty when there is none or the scripts fail.
utf8string topMostNativeName(LuaState* scripts, const utf8string& name) {
    if (!scripts || !scripts->isOpen()) return {};
    LuaVar found = scripts->globalRef("getTopMostCppClassName").call(name);
    return found.isString() ? found.toString() : utf8string();
}

void reportUnknownClass(const utf8string& name, const LuaVar& desc) {
    showMessageBox("Type not found: " + name + " in Lua " + desc.toDebugString() + "\n", utf8string(), 0);
}

template <typename Map>
typename Map::mapped_type resolveIn(const Map& map, LuaState* scripts, const utf8string& name,
                                    const LuaVar& desc, bool& viaAncestor) {
    viaAncestor = false;
    auto found = map.find(name);
    if (found != map.end()) return found->second;
    utf8string ancestor = topMostNativeName(scripts, name);
    if (!ancestor.empty()) {
        found = map.find(ancestor);
        if (found != map.end()) {
            viaAncestor = true;
            return found->second;
        }
    }
    reportUnknownClass(name, desc);
    return {};
}

}  // namespace

ObjectFactory::ObjectFactory(LuaState* luaState)
    : state(luaState), liveSelf(std::make_shared<ObjectFactory*>(this)) {
    registerLuaFunctions();
}

ObjectFactory::~ObjectFactory() {
    *liveSelf = nullptr;
}

void ObjectFactory::registerFactory(const utf8string& name, boost::shared_ptr<Factory> factory) {
    if (!factory) {
        log("ObjectFactory: no factory given for \"" + name + "\"; nothing registered\n");
        return;
    }
    factories[name] = factory;
    // The local owner keeps the factory alive should its registration replace it in the map.
    if (state && state->isOpen()) factory->registerLuaClass(state);
}

void ObjectFactory::registerSharedFactory(const utf8string& name, boost::shared_ptr<SharedFactory> factory) {
    if (!factory) {
        log("ObjectFactory: no shared factory given for \"" + name + "\"; nothing registered\n");
        return;
    }
    sharedFactories[name] = factory;
    if (state && state->isOpen()) factory->registerLuaClass(state);
}

boost::shared_ptr<BaseObject> ObjectFactory::createSharedFromDescription(const LuaVar& desc) {
    utf8string name;
    if (!desc.isTable() || !desc.tryGetStringField("class", name)) return {};
    return createShared(name, desc);
}

boost::shared_ptr<BaseObject> ObjectFactory::createShared(const utf8string& name, const LuaVar& desc) {
    bool viaAncestor = false;
    boost::shared_ptr<SharedFactory> factory = resolveSharedFactory(name, desc, viaAncestor);
    if (!factory) return {};
    boost::shared_ptr<BaseObject> object = factory->create(desc);
    // Resources, painters and the like are not scriptable: they get neither class nor "init".
    if (const LuaObject* scriptable = dynamic_cast<const LuaObject*>(object.get())) {
        finishCreation(scriptable, state, name, desc, viaAncestor);
    }
    return object;
}

boost::shared_ptr<BaseObject> ObjectFactory::createSharedByName(const utf8string& name) {
    return createShared(name, state && state->isOpen() ? state->newTable() : LuaVar());
}

boost::shared_ptr<Factory> ObjectFactory::findFactory(const utf8string& name) const {
    auto found = factories.find(name);
    return found != factories.end() ? found->second : boost::shared_ptr<Factory>();
}

boost::shared_ptr<SharedFactory> ObjectFactory::findSharedFactory(const utf8string& name) const {
    auto found = sharedFactories.find(name);
    return found != sharedFactories.end() ? found->second : boost::shared_ptr<SharedFactory>();
}

LuaVar ObjectFactory::getCppClassNames() const {
    if (!state || !state->isOpen()) return LuaVar();
    LuaVar names = state->newTable();
    LuaVar yes = LuaVar::fromBool(state, true);
    for (const auto& entry : factories) names.setNamedField(entry.first, yes);
    for (const auto& entry : sharedFactories) names.setNamedField(entry.first, yes);
    return names;
}

boost::shared_ptr<Factory> ObjectFactory::resolveFactory(const utf8string& name, const LuaVar& desc,
                                                         LuaState* scripts, bool& viaAncestor) const {
    return resolveIn(factories, scripts, name, desc, viaAncestor);
}

boost::shared_ptr<SharedFactory> ObjectFactory::resolveSharedFactory(const utf8string& name, const LuaVar& desc,
                                                                     bool& viaAncestor) const {
    return resolveIn(sharedFactories, state, name, desc, viaAncestor);
}

void ObjectFactory::finishCreation(const LuaObject* object, LuaState* scripts, const utf8string& name,
                                   const LuaVar& desc, bool viaAncestor) const {
    LuaVar table = object->getLuaTable();  // a second handle on the same table
    if (!table.isTable()) return;
    if (viaAncestor) {
        // The object behaves as the script class; when the scripts cannot give it, it is left
        // without a class rather than posing as its native ancestor.
        LuaVar scriptClass = scripts && scripts->isOpen() ? scripts->getClass(name) : LuaVar();
        table.setMetatable(scriptClass.isTable() ? scriptClass : LuaVar(table.getState()));
    }
    LuaTableRef(table, LuaVar::fromString(table.getState(), "init")).callMethod(desc.copy());
}

LuaState* ObjectFactory::scriptsOf(const LuaVar& desc) const {
    // Node descriptions are asked about in their own state; one without a state in ours.
    return desc.getState() ? desc.getState() : state;
}

}  // namespace QV
