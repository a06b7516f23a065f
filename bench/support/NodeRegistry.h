#pragma once
// A class registry on a bench's Lua state, made the one that nodes and scripts create through for
// as long as it lives: for benches whose descriptions name native classes, without an application.
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "bench/support/AppLuaState.h"
#include "engine/app/EngineClasses.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/scene/GameNode.h"

namespace benchsupport {

class NodeRegistry {
public:
    // Makes nothing when the state's class scripts did not run.
    explicit NodeRegistry(AppLuaState& app) {
        if (!app.ready) return;
        factory = boost::make_shared<QV::ObjectFactory>(&app.state);
        slot() = factory.get();
        previous = QV::setNodeFactoryAccessor(&current);
    }
    ~NodeRegistry() {
        if (!factory) return;
        QV::setNodeFactoryAccessor(previous);
        slot() = nullptr;
    }
    NodeRegistry(const NodeRegistry&) = delete;
    NodeRegistry& operator=(const NodeRegistry&) = delete;

    // Descriptions whose class is `name` make a Node.
    template <typename Node>
    void add(const char* name) {
        if (factory) factory->registerFactory(name, boost::make_shared<QV::NodeFactory<Node>>());
    }

    boost::shared_ptr<QV::ObjectFactory> factory;

private:
    static QV::ObjectFactory*& slot() {
        static QV::ObjectFactory* made = nullptr;
        return made;
    }
    static QV::ObjectFactory* current() { return slot(); }
    QV::NodeFactoryAccessor previous = nullptr;
};

}  // namespace benchsupport
