// libFuzzer target for resource lists: arbitrary bytes read as a saved-data chunk (data only,
// bounded) into the table "resourceList", which a list file then hands to the resource manager.
// Every entry is made through the registry with the engine's resource kinds; nothing is loaded
// and no script entry runs (their file names come from the input). The first byte picks:
//   bit 0  the manager's sku is "demo" (1) or empty (0)
//   bit 1  the list file is added twice (1) or once (0)
// The rest is the list text. Afterwards the global is nil again, every section has a name
// without "|", every resource in it is found there by name and none is loaded.
#include <unistd.h>

#include <boost/make_shared.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/lua/LuaState.h"
#include "engine/lua/LuaTableRef.h"
#include "engine/lua/LuaVar.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceMask.h"
#include "engine/resources/ResourceObject.h"
#include "engine/particles/ResourceParticle.h"
#include "engine/resources/ResourceSection.h"
#include "engine/resources/ResourceShader.h"
#include "engine/saves/SavedDataLoader.h"
#include "platform/system/Log.h"

namespace {

using namespace QV;

// The list file the manager runs: it only hands over the table the loader made.
const std::string& listFile() {
    static const std::string path = [] {
        std::string file = "/tmp/qv-resource-list-fuzz-" + std::to_string(getpid()) + ".lua";
        FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) __builtin_trap();
        std::fputs("resourceList = fuzzList\n", out);
        std::fclose(out);
        std::atexit([] { std::remove(listFile().c_str()); });
        return file;
    }();
    return path;
}

// Quiet: unknown classes and refused inputs log a line each.
void installQuietLog() {
    static const bool installed = [] {
        setenv("QV_MESSAGE_BOX", "log", 1);
        platform::sys::setLogCapture([](std::string_view) {});
        return true;
    }();
    (void)installed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    installQuietLog();
    const std::string& list = listFile();
    LuaState state;
    if (!state.isOpen()) __builtin_trap();

    const uint8_t selector = data[0];
    const SavedDataLoader loader(&state);
    const SavedDataResult result = loader.loadText(
        utf8string(std::string(reinterpret_cast<const char*>(data + 1), size - 1)), "resources.lua", "resourceList");
    if (!result.ok()) return 0;
    state.getGlobals()["fuzzList"] = result.value;

    // No Lua state: the kinds need no Lua classes here, and their registration needs the engine scripts.
    ObjectFactory registry(nullptr);
    registry.registerSharedFactory("Mask", boost::make_shared<ResourceFactory<ResourceMask>>());
    registry.registerSharedFactory("Pyro", boost::make_shared<ResourceFactory<ResourceParticle>>());
    registry.registerSharedFactory("Image", boost::make_shared<ResourceFactory<ResourceImage>>());
    registry.registerSharedFactory("PixelShader", boost::make_shared<ResourceFactory<ResourcePixelShader, Renderer>>(nullptr));
    registry.registerSharedFactory("VertexShader",
                                   boost::make_shared<ResourceFactory<ResourceVertexShader, Renderer>>(nullptr));

    ResourceManager manager(&state, &registry);
    if (selector & 1) manager.setSku("demo");
    manager.setBuiltForHandler([](int32_t width, int32_t height) {
        if (width <= 0 && height <= 0) __builtin_trap();
    });
    manager.addResourceList(list);
    if (selector & 2) manager.addResourceList(list);
    manager.loadResourceLists();

    if (!state.getGlobals().getField("resourceList").isNil()) __builtin_trap();
    if (manager.getResourceLists().size() != 1) __builtin_trap();
    for (const utf8string& sectionName : manager.sectionNames()) {
        if (sectionName.empty() || sectionName.findChar('|') >= 0) __builtin_trap();
        boost::shared_ptr<ResourceSection> section = manager.findSection(sectionName);
        if (!section || section->getResources().empty()) __builtin_trap();
        for (const boost::shared_ptr<ResourceObject>& resource : section->getResources()) {
            if (resource->isLoaded() || resource->getError() != ResourceObject::kErrorNone) __builtin_trap();
            if (resource->describe().empty()) __builtin_trap();
            if (resource->getName().findChar(':') >= 0) continue;  // the lookup splits at it
            if (manager.findResource(resource->getName() + ":" + sectionName) != resource) __builtin_trap();
            if (!manager.hasResource(resource->getName())) __builtin_trap();
        }
    }
    return 0;
}
