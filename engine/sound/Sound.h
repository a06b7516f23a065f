#pragma once
#include <cstdint>
#include <map>

#include "engine/core/BaseObject.h"
#include "engine/core/ToStringable.h"
#include "engine/core/utf8string.h"

namespace platform::sound {
struct Sample;
}

namespace QV {

// One sound sample, decoded whole into the kit, with default factors every play multiplies its
// own volume, pan and pitch by. Made by the sound resource; owned by shared pointers. Main thread
// only. Its sample belongs to the kit of the manager that was live when it loaded: once that
// manager is gone the sound is silent.
class Sound : public BaseObject, public ToStringable {
public:
    Sound(float volume = 1.0f, float pan = 1.0f, float pitch = 1.0f);
    ~Sound() override;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Reads the file through openFile and decodes it. Without sound: true, nothing loaded.
    bool load(const utf8string& path);
    // volume exactly -1 plays at the manager's music volume. Returns the channel handle, -1 when
    // nothing plays. A looping play joins the manager's unnamed loops.
    int32_t play(float volume, float pan, float pitch, bool loop);
    // Stops the previous play of that name and plays looping under it.
    int32_t playNamed(const utf8string& name, float volume, float pan, float pitch);
    void stopNamed(const utf8string& name);
    // The sample's length at its own rate, in milliseconds; 0 without a sample.
    unsigned getDurationMs() const;
    // The sample's own rate in Hz; 0 without a sample.
    int32_t getFrequency() const;
    bool isLoaded() const { return sampleOfLiveKit() != nullptr; }

    float getDefaultVolume() const { return defaultVolume; }
    float getDefaultPan() const { return defaultPan; }
    float getDefaultPitch() const { return defaultPitch; }

    utf8string toString() const override;

private:
    // The sample while the kit it was loaded into is the live one, else null.
    platform::sound::Sample* sampleOfLiveKit() const;

    platform::sound::Sample* sample = nullptr;
    uint64_t sampleSerial = 0;
    float defaultVolume;
    float defaultPan;
    float defaultPitch;
    std::map<utf8string, int32_t> namedChannels;
};

}  // namespace QV
