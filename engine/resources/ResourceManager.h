#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "engine/core/BaseObject.h"
#include "engine/core/QVVector.h"
#include "engine/core/iMessageListener.h"
#include "engine/core/utf8string.h"
#include "engine/lua/LuaVar.h"

namespace QV {
class Font;
class Image;
class Loader;
class LuaState;
class Mask;
class ObjectFactory;
class ParticleLibrary;
class ResourceObject;
class ResourceSection;
class Sound;
class SoundStream;

// What the kinds of later libraries implement so that the manager's getters can hand out their
// products without knowing the kind: the live product, else the last one while it is still
// alive elsewhere; empty when there is none.
class iFontResource {
public:
    virtual ~iFontResource() = default;
    virtual boost::shared_ptr<Font> getFontProduct() const = 0;
};
class iSoundResource {
public:
    virtual ~iSoundResource() = default;
    virtual boost::shared_ptr<Sound> getSoundProduct() const = 0;
};
class iStreamResource {
public:
    virtual ~iStreamResource() = default;
    virtual boost::shared_ptr<SoundStream> getStreamProduct() const = 0;
};
class iParticleResource {
public:
    virtual ~iParticleResource() = default;
    virtual boost::shared_ptr<ParticleLibrary> getParticleProduct() const = 0;
};

// The catalogue of named resources. Runs the resource-list scripts (each fills the global
// "resourceList"), makes one resource per entry through the class registry, files it into its
// sections, and loads a resource the first time it is asked for by name ("name" or
// "name:section", split at the first colon). Entries of class "Lua" are scripts, run in their
// order by runScripts. Owned by the application (shared pointer); the Lua state and the registry
// are borrowed and must outlive it. Main thread only: loadResource changes the process's current
// folder for the length of a load, so nothing else may resolve relative paths meanwhile.
class ResourceManager : public BaseObject, public iMessageListener {
public:
    enum class Kind : int32_t { kImage = 0, kMask = 1, kStream = 2, kSound = 3 };

    // A script entry of class "Lua": its run order and the entry table itself.
    struct ScriptEntry {
        float order = 9999.0f;
        LuaVar entry;
    };

    // state and registry may be null (no lists run, no resources made).
    explicit ResourceManager(LuaState* state, ObjectFactory* registry = nullptr);
    ~ResourceManager() override;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // iMessageListener: every message is ignored.
    void onMessage(Message* message) override;

    // Appends a list file; a name already listed moves to the end, so each file runs once, at
    // its latest position.
    void addResourceList(const utf8string& file);
    // Runs every listed file and files what its "resourceList" names; resources are made but
    // not loaded. The global "resourceList" is nil afterwards.
    virtual void loadResourceLists();
    // Runs the collected "Lua" entries by ascending order; they are kept, so a second call runs
    // them again.
    void runScripts();

    // Lookup only. Without a colon the first section (in the table's order) holding the name
    // answers; with one, only the section named after the first colon. Byte comparison.
    boost::shared_ptr<ResourceObject> findResource(const utf8string& name) const;
    // Loads the resource in its working folder (its workDir, else the work folder), which is the
    // current folder for the length of the load. Nothing for an empty pointer.
    void loadResource(const boost::shared_ptr<ResourceObject>& resource);
    // The resource, loaded on demand; empty when absent, not loaded afterwards, or carrying an
    // error code (until it is unloaded).
    boost::shared_ptr<ResourceObject> getLoadedResource(const utf8string& name);
    // The products of the loaded resource of that name; empty for another kind.
    boost::shared_ptr<Image> getImage(const utf8string& name);
    boost::shared_ptr<Font> getFont(const utf8string& name);
    boost::shared_ptr<Mask> getMask(const utf8string& name);
    boost::shared_ptr<ParticleLibrary> getParticle(const utf8string& name);
    boost::shared_ptr<Sound> getSound(const utf8string& name);
    boost::shared_ptr<SoundStream> getStream(const utf8string& name);
    // Whether findResource finds the name; loads nothing.
    bool hasResource(const utf8string& name) const;
    // Unloads the loaded resources of that kind in the section (also when other sections share
    // them); nothing when no section has the name. The section keeps them.
    void unloadSection(const utf8string& sectionName, Kind kind);
    // unloadSection with the sound samples: they load again on their next use.
    void unloadSounds(const utf8string& sectionName);
    // In the section table's iteration order.
    QVVector<utf8string> sectionNames() const;
    // The section of exactly that name; empty when there is none.
    boost::shared_ptr<ResourceSection> findSection(const utf8string& sectionName) const;
    // An alive pooled loader that reads the same file as `loader`, else `loader`, now pooled.
    boost::shared_ptr<Loader> shareLoader(const boost::shared_ptr<Loader>& loader);

    // The build variant entries' "skipSkus" compare with; empty: nothing is skipped.
    void setSku(const utf8string& value) { sku = value; }
    const utf8string& getSku() const { return sku; }
    // Where resources without a workDir load; empty: the current folder stays.
    void setWorkFolder(const utf8string& folder) { workFolder = folder; }
    const utf8string& getWorkFolder() const { return workFolder; }
    // Called with a list's "builtForWidth"/"builtForHeight" when either is above 0.
    void setBuiltForHandler(std::function<void(int32_t, int32_t)> handler) { builtForHandler = std::move(handler); }

    const QVVector<utf8string>& getResourceLists() const { return resourceLists; }
    const QVVector<ScriptEntry>& getScripts() const { return scripts; }
    LuaState* getState() const { return state; }

private:
    // One entry of a list table (key, value); skips what the list format skips.
    void readEntry(const LuaVar& key, LuaVar entry);
    void fileResource(const boost::shared_ptr<ResourceObject>& resource, const utf8string& sections);

    LuaState* state = nullptr;
    ObjectFactory* registry = nullptr;
    std::unordered_map<utf8string, boost::shared_ptr<ResourceSection>> sections;
    QVVector<utf8string> resourceLists;
    QVVector<boost::weak_ptr<Loader>> loaderPool;
    QVVector<ScriptEntry> scripts;
    utf8string sku;
    utf8string workFolder;
    std::function<void(int32_t, int32_t)> builtForHandler;
};

}  // namespace QV
