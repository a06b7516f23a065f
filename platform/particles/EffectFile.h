#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/particles/Device.h"
#include "platform/particles/ParticleData.h"

namespace platform::particles {

class Emitter;
class Library;

// One loaded particle file: its records, the device objects made for them (mesh vertex buffers
// at load, textures on request) and its emitter templates. Borrows its library; emitters made
// from it borrow it in turn and must be released first.
class EffectFile {
public:
    EffectFile(Library& library, ParticleData data);  // made by Library::loadFromStream
    ~EffectFile();
    EffectFile(const EffectFile&) = delete;
    EffectFile& operator=(const EffectFile&) = delete;

    // Makes the device textures: frame j of shape i is named prefix + ", shape=<i>, frame=<j>" and
    // embedded bitmap k prefix + ", bitmap=<k>" (lower-case hexadecimal). A frame's picture is
    // decoded only when the device asks for its data. A picture of a format that is not decoded
    // leaves its frame untextured and skips the shape's remaining frames. Throws GraphicsError
    // when the device answers negatively, ParticleError without a device.
    void createTextures(const std::string& prefix);
    void destroyTextures();

    // The first top-level emitter of exactly that name, or null.
    const EmitterTemplate* findEmitter(const std::string& name) const;
    // A new instance of that emitter; ParticleError "Unable to find Pyro emitter '<name>'" when
    // there is none. The instance borrows this file and its library.
    std::unique_ptr<Emitter> createEmitter(const std::string& name);
    int emitterCount() const;
    const EmitterTemplate* emitterAt(int index) const;  // null outside 0 .. count - 1
    std::string emitterName(int index) const;            // "" outside 0 .. count - 1

    const ParticleData& data() const { return content; }
    Library& owner() const { return library; }
    // The texture of a shape frame, null when it has none (not made, refused or undecodable).
    DeviceTexture* frameTexture(int shape, int frame) const;
    // The vertex buffer made for a node's mesh, null when the node has none (no object, no faces).
    DeviceVertexBuffer* meshBuffer(int node) const;

private:
    void buildMeshBuffers();

    Library& library;
    ParticleData content;
    std::vector<std::vector<std::unique_ptr<DeviceTexture>>> textures;  // [shape][frame]
    std::vector<std::unique_ptr<DeviceBitmap>> bitmapRecords;           // one per embedded bitmap
    std::vector<std::vector<uint32_t>> bitmapPixels;                    // what those records point at
    std::vector<std::unique_ptr<DeviceVertexBuffer>> meshBuffers;       // one per node
};

}  // namespace platform::particles
