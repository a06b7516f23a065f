#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/BaseObject.h"

namespace platform::sound {
struct Stream;
}

namespace QV {
class ArchiveFile;

// The state of one music stream: its kit stream (opened on first play), the channel it plays on,
// its fade and the position to resume from. Made by the stream resource, which gives it the open
// file; played by the sound manager. Owned by shared pointers. Main thread only; while it plays,
// the kit's streamer reads the file.
class SoundStream : public BaseObject {
public:
    SoundStream() = default;
    // Closes the kit stream when the kit that opened it is still there.
    ~SoundStream() override;
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    // The kit stream, null unless opened by the live manager's kit.
    platform::sound::Stream* getHandle() const;
    void setHandle(platform::sound::Stream* value, uint64_t kitSerial);
    // What the resource gives: the open file, the resource's "volume" and "panning".
    void setFile(std::shared_ptr<ArchiveFile> value, float volume, float pan);
    const std::shared_ptr<ArchiveFile>& getFile() const { return file; }

    int32_t channel = -1;     // -1 while not playing
    float baseVolume = 1.0f;  // the resource's "volume"
    float panning = 0.0f;     // the resource's "panning"; kept, not applied
    float volume = 1.0f;      // the present fade volume
    float targetVolume = 1.0f;
    float fadeStep = 0.0f;    // volume change per millisecond
    int32_t resumeTime = 0;   // ms to resume from after a pause; 0: none

private:
    platform::sound::Stream* handle = nullptr;
    uint64_t handleSerial = 0;
    std::shared_ptr<ArchiveFile> file;
};

}  // namespace QV
