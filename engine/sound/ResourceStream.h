#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"

namespace QV {
class SoundManager;
class SoundStream;

// A music stream (list class "Stream"): "volume" and "panning" go to the stream. The file is
// looked for as ".ogg", ".mp3" and ".m4a" in that order and opened; the kit opens the stream the
// first time it plays. Holds its stream while loaded and remembers it weakly after an unload.
// Main thread only.
class ResourceStream : public ResourceObject, public iStreamResource {
public:
    explicit ResourceStream(SoundManager* manager = nullptr) : manager(manager) {}
    ~ResourceStream() override;

    // ResourceObject
    void readDescription(const LuaVar& entry) override;
    // No variant found, or it does not open: error 3.
    void load(ResourceManager* resources) override;
    void unload() override;
    bool isLoaded() const override;

    // iStreamResource
    boost::shared_ptr<SoundStream> getStreamProduct() const override;

    // The manager the factory gave; the product plays through whichever manager is live.
    SoundManager* getSoundManager() const { return manager; }
    float getVolume() const { return volume; }
    float getPanning() const { return panning; }

    // "ResourceStream", derived from "ResourceObject".
    static void registerLuaClass(LuaState* state);

private:
    SoundManager* manager;  // borrowed
    boost::shared_ptr<SoundStream> stream;
    boost::weak_ptr<SoundStream> lastStream;
    float volume = 1.0f;
    float panning = 0.0f;
};

}  // namespace QV
