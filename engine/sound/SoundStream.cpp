// A music stream's state.
#include "engine/sound/SoundStream.h"

#include "engine/files/ArchiveFile.h"
#include "engine/sound/SoundManager.h"
#include "platform/sound/SoundSystem.h"

namespace QV {

SoundStream::~SoundStream() {
    // getHandle is non-null only while sound is available, so the kit fetched here exists.
    if (platform::sound::Stream* open = getHandle()) SoundManager::availableKit()->closeStream(open);
}

platform::sound::Stream* SoundStream::getHandle() const {
    if (!handle) return nullptr;
    SoundManager* manager = SoundManager::instance();
    // A handle from an earlier manager's kit, or any handle while sound is off, reads as null, so
    // it never reaches the live kit.
    if (!manager || manager->getSerial() != handleSerial || !SoundManager::isSoundAvailable()) return nullptr;
    return handle;
}

void SoundStream::setHandle(platform::sound::Stream* value, uint64_t kitSerial) {
    handle = value;
    // Clearing the handle clears its serial too.
    handleSerial = value ? kitSerial : 0;
}

void SoundStream::setFile(std::shared_ptr<ArchiveFile> value, float volumeFactor, float pan) {
    file = std::move(value);
    baseVolume = volumeFactor;
    panning = pan;
}

}  // namespace QV
