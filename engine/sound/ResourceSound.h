#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "engine/resources/ResourceManager.h"
#include "engine/resources/ResourceObject.h"

namespace QV {
class Sound;
class SoundManager;

// A sound sample (list class "Sound"): "volume", "panning" and "pitch" become the sample's
// default factors. The file is looked for as ".mp3", ".m4a" and ".ogg" in that order; the kit
// decodes it by its content (Ogg Vorbis, MP3 or M4A), and a file it refuses fails with error 0.
// Holds its sound while loaded and remembers it weakly after an unload. Main thread only.
class ResourceSound : public ResourceObject, public iSoundResource {
public:
    explicit ResourceSound(SoundManager* manager = nullptr) : manager(manager) {}
    ~ResourceSound() override;

    // ResourceObject
    void readDescription(const LuaVar& entry) override;
    // No variant found: error 3, not loaded. The sample does not decode: error 0.
    void load(ResourceManager* resources) override;
    void unload() override;
    bool isLoaded() const override;

    // iSoundResource
    boost::shared_ptr<Sound> getSoundProduct() const override;

    // The manager the factory gave; the product plays through whichever manager is live.
    SoundManager* getSoundManager() const { return manager; }
    float getVolume() const { return volume; }
    float getPanning() const { return panning; }
    float getPitch() const { return pitch; }

    // "ResourceSound", derived from "ResourceObject".
    static void registerLuaClass(LuaState* state);

private:
    SoundManager* manager;  // borrowed
    boost::shared_ptr<Sound> sound;
    boost::weak_ptr<Sound> lastSound;
    float volume = 1.0f;
    float panning = 1.0f;
    float pitch = 1.0f;
};

// Whether a data file of that name exists, through the archives when there are any. Main thread.
bool soundFileExists(const utf8string& path);
// The file's extension (after the last dot of its last component) replaced by "mp3" when it is
// "ogg" or "m4a".
utf8string rewriteSoundExtension(const utf8string& path);

}  // namespace QV
