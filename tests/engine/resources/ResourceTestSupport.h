#pragma once
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <string>

#include "engine/core/BaseObject.h"
#include "engine/files/FileSystem.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"
#include "support/LuaFixture.h"
#include "support/TempDir.h"

namespace QV {
class SoundStream;
}

namespace testsupport {

// A resource kind that behaves like an image: its product exists only when its file does, a
// failure leaves it unloaded with error 3, and it records where it was loaded from.
class ProbeResource : public QV::ResourceObject, public QV::iStreamResource {
public:
    void load(QV::ResourceManager*) override {
        ++loads;
        loadFolder = QV::getCurrentDirectory().str();
        if (QV::isFile(file)) {
            product = boost::make_shared<QV::BaseObject>();
            setLoaded();
        } else {
            setError(kErrorFileNotFound);
        }
    }
    void unload() override {
        ResourceObject::unload();
        product.reset();
    }
    bool isLoaded() const override { return product != nullptr; }
    // Stands for a stream kind, so that unloading by kind has a kind to pick.
    boost::shared_ptr<QV::SoundStream> getStreamProduct() const override { return {}; }
    static void registerLuaClass(QV::LuaState* state) { registerKindLuaClass(state, "ProbeResource"); }

    int loads = 0;
    std::string loadFolder;
    boost::shared_ptr<QV::BaseObject> product;
};

// A Lua state with the engine scripts, a registry with the resource kinds under test and a
// manager over both.
class ResourceFixture : public ApplicationLuaFixture {
protected:
    void SetUp() override {
        loadCoreScript(state);
        registry = boost::make_shared<QV::ObjectFactory>(&state);
        registry->registerSharedFactory("Probe", boost::make_shared<QV::ResourceFactory<ProbeResource>>());
        manager = boost::make_shared<QV::ResourceManager>(&state, registry.get());
    }

    // Runs the list text as the only list file.
    void loadList(const std::string& listText) {
        list = run("return " + listText);
        state.getGlobals()["testList"] = list;
        writeAndAdd("list.lua", "resourceList = testList");
        manager->loadResourceLists();
    }
    std::string writeAndAdd(const std::string& name, const std::string& text);

    template <typename T = ProbeResource>
    boost::shared_ptr<T> find(const std::string& name) {
        return boost::dynamic_pointer_cast<T>(manager->findResource(name));
    }

    TempDir dir{"qv-resources"};
    QV::LuaVar list;
    boost::shared_ptr<QV::ObjectFactory> registry;
    boost::shared_ptr<QV::ResourceManager> manager;
};

inline std::string ResourceFixture::writeAndAdd(const std::string& name, const std::string& text) {
    const std::string path = dir.path() + "/" + name;
    writeFile(path, text);
    manager->addResourceList(path);
    return path;
}

}  // namespace testsupport
