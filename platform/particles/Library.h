#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/particles/Device.h"
#include "platform/particles/Random.h"

namespace platform::particles {

class EffectFile;
class iFileStream;

// The version word callers build against; another word is refused at creation.
inline constexpr uint32_t kLibraryVersion = 0x1010A;

// Vertices of the one particle vertex buffer asked of the device, and the quads drawn per batch.
inline constexpr int kBatchVertices = 2048;
inline constexpr int kBatchQuads = kBatchVertices / 4;
// Format word of that buffer (position, colour and one texture-coordinate pair).
inline constexpr uint32_t kParticleVertexFormat = 0x1000D;

// The particle library: loads particle files, keeps the graphics device they draw through and the
// random generator every emitter of this library draws from (seedable, so runs replay exactly).
// Loaded files and the emitters made from them borrow the library: release them before it.
// Every failure is thrown as ParticleError or GraphicsError. Not thread-safe; one thread only.
class Library {
public:
    // Throws ParticleError when version is not kLibraryVersion.
    explicit Library(uint32_t version, uint64_t seed = 1);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Keeps a plain pointer to device (the caller owns it and keeps it while attached) and asks it
    // for the particle vertex buffer. A negative answer throws GraphicsError; an answer of 0 leaves
    // the library without a buffer, so nothing is drawn.
    void attachDevice(iDevice& device);
    // Drops the vertex buffer and the scratch memory and forgets the device.
    void releaseDevice();
    iDevice* device() const { return attached; }

    // Reads one particle file from the stream's current position; the file must end exactly where
    // the stream ends. Reader errors come back as ParticleError with the same text. Meshes are
    // turned into device vertex buffers here, so a file with meshes needs a device attached.
    std::unique_ptr<EffectFile> loadFromStream(iFileStream& stream);

    void reseed(uint64_t seed) { rng.reseed(seed); }
    Random& random() { return rng; }

    // For drawing: the device's buffer (null without one) and room for kBatchQuads quads.
    DeviceVertexBuffer* vertexBuffer() const { return buffer.get(); }
    std::vector<ParticleVertex>& scratch() { return quads; }

private:
    iDevice* attached = nullptr;
    std::unique_ptr<DeviceVertexBuffer> buffer;
    std::vector<ParticleVertex> quads;
    Random rng;
};

}  // namespace platform::particles
