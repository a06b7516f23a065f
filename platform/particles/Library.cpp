/*
 * Creates the library, holds the device and its particle vertex buffer, and loads files. The
 * stream is read whole into records before the file object is built over the library.
 */
#include "platform/particles/Library.h"

#include "platform/particles/EffectFile.h"
#include "platform/particles/Errors.h"
#include "platform/particles/FileStream.h"
#include "platform/particles/Reader.h"

namespace platform::particles {

Library::Library(uint32_t version, uint64_t seed) : rng(seed) {
    if (version != kLibraryVersion) throw ParticleError(versionMismatchText(version, kLibraryVersion));
}

Library::~Library() { releaseDevice(); }

void Library::attachDevice(iDevice& device) {
    // Runs first, so a failed attach leaves the library with no device rather than the old one and
    // its buffer.
    releaseDevice();
    std::unique_ptr<DeviceVertexBuffer> made;
    const int result = device.createVertexBuffer(made, kBatchVertices, sizeof(ParticleVertex), kParticleVertexFormat, 0);
    if (result < 0) throw GraphicsError(errors::particleBuffer, result);
    attached = &device;
    // Only a result above 0 keeps the buffer. The scratch quads are sized to the batch either way.
    if (result > 0) buffer = std::move(made);
    quads.assign(kBatchVertices, ParticleVertex{});
}

void Library::releaseDevice() {
    buffer.reset();
    quads.clear();
    quads.shrink_to_fit();
    attached = nullptr;
}

std::unique_ptr<EffectFile> Library::loadFromStream(iFileStream& stream) {
    ParticleData data;
    try {
        data = readParticleData(stream);
    } catch (const ReaderError& e) {
        // Short reads come out as ParticleError with the reader's text, so callers catch one
        // family of errors.
        throw ParticleError(e.what());
    }
    // Whatever follows the last record makes the file suspect: refused before any device object
    // is made for it.
    if (streamLength(stream) != stream.tell()) throw ParticleError(errors::corrupted);
    return std::make_unique<EffectFile>(*this, std::move(data));
}

}  // namespace platform::particles
