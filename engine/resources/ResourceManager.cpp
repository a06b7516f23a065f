// The resource catalogue: list scripts, sections, lookups and loading on first request.
#include "engine/resources/ResourceManager.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/files/FileSystem.h"
#include "engine/lua/LuaState.h"
#include "engine/lua/ObjectFactory.h"
#include "engine/resources/Loader.h"
#include "engine/resources/ResourceImage.h"
#include "engine/resources/ResourceMask.h"
#include "engine/resources/ResourceObject.h"
#include "engine/resources/ResourceSection.h"

namespace QV {

namespace {

// Order given to "Lua" entries whose exeOrder is missing, not a number or NaN; the stable sort
// runs them after lower orders and in list order among themselves, e.g. orders 5, none and 10000
// run as 5, 9999, 10000.
constexpr float kDefaultScriptOrder = 9999.0f;
constexpr const char* kListGlobal = "resourceList";

// Only the boolean false turns a flag off; nil, numbers and strings leave it on.
bool flagField(const LuaVar& entry, const char* key) {
    LuaVar v = entry.getField(key);
    return !(v.isBoolean() && !v.toBool());
}

// An absent or non-integer key gives 0, which the caller treats like an explicit 0: not set.
int32_t intField(const LuaVar& table, const char* key) {
    int value = 0;
    return table.tryGetInt(key, value) ? value : 0;
}

}  // namespace

ResourceManager::ResourceManager(LuaState* state, ObjectFactory* registry) : state(state), registry(registry) {}

ResourceManager::~ResourceManager() = default;

void ResourceManager::onMessage(Message*) {}

// ---- lists

void ResourceManager::addResourceList(const utf8string& file) {
    // Removing before appending keeps one copy at the latest place: adding "a", "b", then "a"
    // again leaves b, a.
    resourceLists.remove(file);
    resourceLists.push_back(file);
}

void ResourceManager::loadResourceLists() {
    // Without an open state no file runs and the global is left untouched.
    if (!state || !state->isOpen()) return;
    LuaVar globals = state->getGlobals();
    // A copy: nothing a list runs may change which lists this pass walks.
    const QVVector<utf8string> lists = resourceLists;
    for (const utf8string& listFile : lists) {
        // Reset to nil before each file, so a file that fails or sets nothing is not read as the
        // previous file's table.
        globals.setNamedField(kListGlobal, LuaVar(state));
        state->runFile(listFile, true, true);
        LuaVar list = globals.getField(kListGlobal);
        // A file that leaves no table contributes nothing; the next file still runs.
        if (!list.isTable()) continue;

        const int32_t width = intField(list, "builtForWidth");
        const int32_t height = intField(list, "builtForHeight");
        // Called once per list with either side positive: builtForWidth 1024 without a height
        // calls the handler with (1024, 0).
        if ((width > 0 || height > 0) && builtForHandler) builtForHandler(width, height);

        // The pairs are taken first: creating a resource may run scripts, and the walk must not
        // depend on what they do to the table.
        std::vector<std::pair<LuaVar, LuaVar>> pairs;
        for (const LuaVar::iterator& it : list) pairs.push_back({it.key(), it.value()});
        for (const auto& [key, value] : pairs) readEntry(key, value);
    }
    // After the last file the global is nil again, so no later script sees the last list table.
    globals.setNamedField(kListGlobal, LuaVar(state));
}

void ResourceManager::readEntry(const LuaVar& key, LuaVar entry) {
    // Skipped: non-tables, entries marked ignored or onlyCopy, entries without a string class, and
    // folder, plain file and video entries.
    if (!entry.isTable()) return;
    if (entry.getField("ignored").toBool()) return;
    utf8string className;
    if (!entry.tryGetStringField("class", className)) return;
    if (className == "ResourceFolder" || className == "ResourceFile" || className == "Video") return;
    if (entry.getField("onlyCopy").toBool()) return;

    // Only with a sku set; the entry is dropped when any string in skipSkus equals it, and
    // non-string values never match.
    if (!sku.empty()) {
        LuaVar skip = entry.getField("skipSkus");
        if (skip.isTable()) {
            for (const LuaVar::iterator& it : skip) {
                // Lua equality of a value with a string: only the same string.
                utf8string text;
                if (it.value().tryGetString(text) && text == sku) return;
            }
        }
    }

    LuaVar file = entry.getField("file");
    // The key fills a missing or false file in the Lua table itself, so readDescription and
    // runScripts see it: resourceList["ui/a.png"] = {class = "Image"} gets file "ui/a.png";
    // numeric keys leave it unset.
    if ((file.isNil() || (file.isBoolean() && !file.toBool())) && key.isString()) {
        entry.setNamedField("file", key);
    }

    // Script entries are only collected, never made into resources or filed into sections.
    if (className == "Lua") {
        LuaVar order = entry.getField("exeOrder");
        float value = order.isNumber() ? static_cast<float>(order.toNumber()) : kDefaultScriptOrder;
        // NaN has no place in an order; a sort over it is undefined.
        if (std::isnan(value)) value = kDefaultScriptOrder;
        scripts.push_back(ScriptEntry{value, entry});
        return;
    }

    // Without a registry no resources are made, though scripts above are still collected.
    if (!registry) return;
    boost::shared_ptr<ResourceObject> resource =
        boost::dynamic_pointer_cast<ResourceObject>(registry->createSharedFromDescription(entry));
    // The cast drops a null result and any object that is not a resource.
    if (!resource) return;
    utf8string sectionList;
    // Nothing here keeps a resource that names no sections, and no lookup can find it.
    if (!entry.tryGetStringField("sections", sectionList) || sectionList.empty()) return;
    fileResource(resource, sectionList);
}

void ResourceManager::fileResource(const boost::shared_ptr<ResourceObject>& resource, const utf8string& sectionList) {
    // The set drops empty pieces and duplicates: "a||b|a" files the resource into "a" and "b" once
    // each.
    std::set<utf8string> names;
    for (const utf8string& piece : sectionList.split("|")) {
        if (!piece.empty()) names.insert(piece);
    }
    for (const utf8string& sectionName : names) {
        // A missing name inserts an empty slot, filled on the next line before use.
        boost::shared_ptr<ResourceSection>& section = sections[sectionName];
        if (!section) section = boost::make_shared<ResourceSection>(sectionName);
        // The same shared resource goes into each section, so unloading it in one unloads it in
        // all.
        section->add(resource);
    }
}

void ResourceManager::runScripts() {
    if (!state) return;
    // The member is sorted in place on each call; entries of equal order keep the order they were
    // read in.
    std::stable_sort(scripts.begin(), scripts.end(),
                     [](const ScriptEntry& a, const ScriptEntry& b) { return a.order < b.order; });
    // A copy: a script may reach the manager again.
    const QVVector<ScriptEntry> run = scripts;
    for (const ScriptEntry& script : run) {
        utf8string file;
        // An entry without a string file (a numeric key and no file) is skipped.
        if (!script.entry.tryGetStringField("file", file)) continue;
        // Both flags are true unless the entry sets them to false.
        state->runFile(file, flagField(script.entry, "reload"), flagField(script.entry, "mustExist"));
    }
}

// ---- lookups

boost::shared_ptr<ResourceObject> ResourceManager::findResource(const utf8string& name) const {
    const std::string& bytes = name.str();
    // Split at the first colon: "btn:menu" looks for "btn" in section "menu", "a:b:c" for "a" in
    // section "b:c".
    const size_t colon = bytes.find(':');
    if (colon == std::string::npos) {
        // The table is unordered, so when several sections hold the name, which one answers does
        // not follow from the order they were created in.
        for (const auto& [sectionName, section] : sections) {
            if (boost::shared_ptr<ResourceObject> found = section->find(name)) return found;
        }
        return {};
    }
    auto it = sections.find(utf8string(bytes.substr(colon + 1)));
    if (it == sections.end()) return {};
    return it->second->find(utf8string(bytes.substr(0, colon)));
}

bool ResourceManager::hasResource(const utf8string& name) const { return findResource(name) != nullptr; }

QVVector<utf8string> ResourceManager::sectionNames() const {
    QVVector<utf8string> names;
    for (const auto& [sectionName, section] : sections) names.push_back(sectionName);
    return names;
}

boost::shared_ptr<ResourceSection> ResourceManager::findSection(const utf8string& sectionName) const {
    auto it = sections.find(sectionName);
    return it == sections.end() ? boost::shared_ptr<ResourceSection>() : it->second;
}

// ---- loading

void ResourceManager::loadResource(const boost::shared_ptr<ResourceObject>& resource) {
    if (!resource) return;
    const utf8string previous = getCurrentDirectory();
    // The resource's own workDir wins; with both empty the current folder stays.
    const utf8string folder = resource->getWorkDir().empty() ? workFolder : resource->getWorkDir();
    bool changed = false;
    // The folder changes only when it differs; changed records whether it must be restored.
    if (!folder.empty() && folder != previous) {
        changed = setCurrentDirectory(folder);
        // A failed change is logged but the load still runs in the current folder, where relative
        // files may not resolve.
        if (!changed) log("ResourceManager: cannot load \"" + resource->getName() + "\" in \"" + folder + "\"\n");
    }
    // Held for the load: the resource may drop its last other owner meanwhile.
    boost::shared_ptr<ResourceObject> keep = resource;
    keep->load(this);
    // Restored only when this call changed it.
    if (changed && !setCurrentDirectory(previous)) {
        log("ResourceManager: cannot return to the folder \"" + previous + "\"\n");
    }
}

boost::shared_ptr<ResourceObject> ResourceManager::getLoadedResource(const utf8string& name) {
    boost::shared_ptr<ResourceObject> resource = findResource(name);
    if (!resource) return {};
    // Checked again after the load: a load that ends without loading (an image whose data never
    // came) gives empty and is tried again on the next request.
    if (!resource->isLoaded()) {
        loadResource(resource);
        if (!resource->isLoaded()) return {};
    }
    // A failed load still counts as loaded, so it is not retried; the resource gives empty until
    // unload clears its error.
    if (resource->getError() != ResourceObject::kErrorNone) return {};
    return resource;
}

boost::shared_ptr<Image> ResourceManager::getImage(const utf8string& name) {
    boost::shared_ptr<ResourceImage> image = boost::dynamic_pointer_cast<ResourceImage>(getLoadedResource(name));
    return image ? lockImage(*image) : boost::shared_ptr<Image>();
}

boost::shared_ptr<Font> ResourceManager::getFont(const utf8string& name) {
    boost::shared_ptr<ResourceObject> resource = getLoadedResource(name);
    // Kinds of later libraries are reached through their interface; any other kind gives empty.
    auto* font = dynamic_cast<iFontResource*>(resource.get());
    return font ? font->getFontProduct() : boost::shared_ptr<Font>();
}

boost::shared_ptr<Mask> ResourceManager::getMask(const utf8string& name) {
    boost::shared_ptr<ResourceMask> mask = boost::dynamic_pointer_cast<ResourceMask>(getLoadedResource(name));
    return mask ? mask->getMask() : boost::shared_ptr<Mask>();
}

boost::shared_ptr<ParticleLibrary> ResourceManager::getParticle(const utf8string& name) {
    boost::shared_ptr<ResourceObject> resource = getLoadedResource(name);
    auto* particle = dynamic_cast<iParticleResource*>(resource.get());
    return particle ? particle->getParticleProduct() : boost::shared_ptr<ParticleLibrary>();
}

boost::shared_ptr<Sound> ResourceManager::getSound(const utf8string& name) {
    boost::shared_ptr<ResourceObject> resource = getLoadedResource(name);
    auto* sound = dynamic_cast<iSoundResource*>(resource.get());
    return sound ? sound->getSoundProduct() : boost::shared_ptr<Sound>();
}

boost::shared_ptr<SoundStream> ResourceManager::getStream(const utf8string& name) {
    boost::shared_ptr<ResourceObject> resource = getLoadedResource(name);
    auto* stream = dynamic_cast<iStreamResource*>(resource.get());
    return stream ? stream->getStreamProduct() : boost::shared_ptr<SoundStream>();
}

void ResourceManager::unloadSection(const utf8string& sectionName, Kind kind) {
    auto it = sections.find(sectionName);
    if (it == sections.end()) return;
    // A copy: unloading releases products, whose owners may reach the manager.
    const QVVector<boost::shared_ptr<ResourceObject>> resources = it->second->getResources();
    for (const boost::shared_ptr<ResourceObject>& resource : resources) {
        bool ofKind = false;
        switch (kind) {
            // Images and masks are matched by their class, streams and sounds by interface.
            case Kind::kImage: ofKind = dynamic_cast<ResourceImage*>(resource.get()) != nullptr; break;
            case Kind::kMask: ofKind = dynamic_cast<ResourceMask*>(resource.get()) != nullptr; break;
            case Kind::kStream: ofKind = dynamic_cast<iStreamResource*>(resource.get()) != nullptr; break;
            case Kind::kSound: ofKind = dynamic_cast<iSoundResource*>(resource.get()) != nullptr; break;
        }
        // Only loaded ones; unload clears the flag and error, so the next getter loads them again.
        if (ofKind && resource->isLoaded()) resource->unload();
    }
}

void ResourceManager::unloadSounds(const utf8string& sectionName) { unloadSection(sectionName, Kind::kSound); }

boost::shared_ptr<Loader> ResourceManager::shareLoader(const boost::shared_ptr<Loader>& loader) {
    // An empty loader passes through unpooled.
    if (!loader) return loader;
    for (const boost::weak_ptr<Loader>& pooled : loaderPool) {
        boost::shared_ptr<Loader> alive = pooled.lock();
        // The first alive match wins; the caller's own loader is not pooled.
        if (alive && alive->isSameSource(*loader)) return alive;
    }
    // Expired entries go when a loader joins: each would otherwise keep its control block (and,
    // for loaders made with make_shared, the loader's storage) for the life of the manager.
    loaderPool.erase(std::remove_if(loaderPool.begin(), loaderPool.end(),
                                    [](const boost::weak_ptr<Loader>& pooled) { return pooled.expired(); }),
                     loaderPool.end());
    // A weak entry keeps no loader alive: it expires once every holder drops the loader.
    loaderPool.push_back(loader);
    return loader;
}

}  // namespace QV
