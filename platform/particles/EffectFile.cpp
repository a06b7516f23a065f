/*
 * Holds a loaded particle file's data and the device objects made from it. The constructor builds
 * a vertex buffer for each node whose geometry object has faces, expanding every face into three
 * vertices of position, white colour and channel-0 coordinates. createTextures, called later with
 * a name prefix, replaces any earlier textures. For each shape frame it asks the device whether it
 * needs pixels and decodes only then; each embedded bitmap is decoded and handed over as a record
 * whose pixels this file keeps. Negative device answers throw GraphicsError and a missing device
 * throws ParticleError.
 */
#include "platform/particles/EffectFile.h"

#include <cstdio>
#include <limits>

#include "platform/particles/Emitter.h"
#include "platform/particles/Errors.h"
#include "platform/particles/Images.h"
#include "platform/particles/Library.h"

namespace platform::particles {
namespace {

// Every mesh vertex gets opaque white.
constexpr uint32_t kMeshColour = 0xFFFFFFFF;

// Mesh vertex handed to the device: position, colour and the channel-0 texture coordinates.
struct MeshVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(MeshVertex) == 24);

// Example: 26 gives "1a".
std::string hex(size_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%zx", n);
    return text;
}

// Any other recognised format is reported by decodeFor and not decoded.
bool decodable(ImageFormat format) { return format == kImagePng || format == kImageJpeg || format == kImageTga; }

// The image's pixels, or false after saying why on the standard output (a format that is not
// decoded, with the message callers know) or the standard error (a broken image).
bool decodeFor(const std::string& name, const std::vector<uint8_t>& data, DecodedImage& image) {
    const ImageFormat format = recogniseImage(data);
    if (!decodable(format)) {
        std::printf("Can only handle PNG & TGA, not Format #'%d'\n", static_cast<int>(format));
        // Flushed so the message appears at once even when the standard output is buffered.
        std::fflush(stdout);
        return false;
    }
    std::string why;
    if (!decodeImage(data, image, why)) {
        std::fprintf(stderr, "particles: %s: %s\n", name.c_str(), why.c_str());
        return false;
    }
    return true;
}

}  // namespace

EffectFile::EffectFile(Library& library, ParticleData data) : library(library), content(std::move(data)) {
    buildMeshBuffers();
}

EffectFile::~EffectFile() { destroyTextures(); }

void EffectFile::buildMeshBuffers() {
    // One slot per node; a slot stays null unless the node's object has faces and the device made
    // a buffer.
    meshBuffers.resize(content.nodes.size());
    for (size_t i = 0; i < content.nodes.size(); ++i) {
        const int index = content.nodes[i].object;
        if (index < 0) continue;
        const GeometryObject& object = content.objects[index];
        // Nothing to draw, and a request for zero vertices would only be refused.
        if (object.faces.empty()) continue;
        // The byte count is faces * 3 * 24, so faces are capped at the int maximum / 72 before
        // that product is formed as an int.
        if (object.faces.size() > size_t(std::numeric_limits<int>::max()) / (3 * sizeof(MeshVertex))) {
            throw ParticleError(errors::corrupted);
        }
        iDevice* device = library.device();
        // A device is needed only when some node has faces; a file without faced meshes loads
        // without one.
        if (!device) throw ParticleError(errors::noDevice);

        // The reader checked that channel 0 exists, parallels the faces and that every index is in range.
        const TextureChannel& channel = object.channels[0];
        std::vector<MeshVertex> vertices;
        vertices.reserve(object.faces.size() * 3);
        for (size_t f = 0; f < object.faces.size(); ++f) {
            for (int k = 0; k < 3; ++k) {
                // Positions and texture coordinates are read through separate index lists for the
                // same face f.
                const auto& position = object.vertices[object.faces[f][k]];
                const auto& uv = channel.vertices[channel.faces[f][k]];
                vertices.push_back({position[0], position[1], position[2], kMeshColour, uv[0], uv[1]});
            }
        }
        const int count = static_cast<int>(vertices.size());
        std::unique_ptr<DeviceVertexBuffer> buffer;
        int result = device->createVertexBuffer(buffer, count, sizeof(MeshVertex), 0, 0);
        if (result < 0) throw GraphicsError(errors::meshBuffer, result);
        // An answer of 0, or no buffer, leaves the node without a mesh and is not an error.
        if (result == 0 || !buffer) continue;
        result = buffer->copyData(vertices.data(), 0, count * static_cast<int>(sizeof(MeshVertex)), false);
        if (result < 0) throw GraphicsError(errors::meshCopy, result);
        meshBuffers[i] = std::move(buffer);
    }
}

void EffectFile::createTextures(const std::string& prefix) {
    iDevice* device = library.device();
    if (!device) throw ParticleError(errors::noDevice);
    // Releasing earlier textures first lets repeated calls replace them rather than pile up.
    destroyTextures();

    textures.resize(content.shapes.size());
    for (size_t i = 0; i < content.shapes.size(); ++i) {
        const auto& frames = content.shapes[i].frames;
        textures[i].resize(frames.size());
        for (size_t j = 0; j < frames.size(); ++j) {
            // Example: prefix "fx", shape 10 and frame 2 give "fx, shape=a, frame=2".
            const std::string name = prefix + ", shape=" + hex(i) + ", frame=" + hex(j);
            DecodedImage image;
            // A device that already holds this name's image gets no pixels.
            if (device->needsTextureData(name) && !decodeFor(name, frames[j].data, image)) break;
            std::unique_ptr<DeviceBitmap> bitmap;
            // The pixels are null when the device already holds the image, because nothing was
            // decoded.
            int result = device->createBitmap(name, bitmap, image.pixels.empty() ? nullptr : image.pixels.data(),
                                              image.width, image.height, 0);
            if (result < 0) throw GraphicsError(errors::shapeBitmap, result);
            std::unique_ptr<DeviceTexture> texture;
            result = device->createTexture(name, texture, bitmap.get(), 0);
            if (result < 0) throw GraphicsError(errors::shapeTexture, result);
            // An answer of 0 leaves the frame untextured, so frameTexture returns null and its
            // quads are drawn without a texture.
            if (result > 0) textures[i][j] = std::move(texture);
        }
    }

    // The pixel vectors outlive the call because the records made from them point into them.
    bitmapPixels.resize(content.bitmaps.size());
    bitmapRecords.resize(content.bitmaps.size());
    for (size_t k = 0; k < content.bitmaps.size(); ++k) {
        const std::string name = prefix + ", bitmap=" + hex(k);
        DecodedImage image;
        // A picture that cannot be decoded is handed over empty.
        if (decodeFor(name, content.bitmaps[k].data, image)) bitmapPixels[k] = std::move(image.pixels);
        // A failed decode or an empty image is handed over as null pixels with sizes 0.
        const uint32_t* pixels = bitmapPixels[k].empty() ? nullptr : bitmapPixels[k].data();
        const int result = device->createBitmap(name, bitmapRecords[k], pixels, pixels ? image.width : 0,
                                                pixels ? image.height : 0, 0);
        if (result < 0) throw GraphicsError(errors::meshBitmap, result);
    }
}

void EffectFile::destroyTextures() {
    textures.clear();
    // Records go before the pixel vectors they point into.
    bitmapRecords.clear();
    bitmapPixels.clear();
}

const EmitterTemplate* EffectFile::findEmitter(const std::string& name) const {
    for (const auto& e : content.emitters) {
        // With duplicate names the first match wins.
        if (e->name == name) return e.get();
    }
    return nullptr;
}

std::unique_ptr<Emitter> EffectFile::createEmitter(const std::string& name) {
    const EmitterTemplate* emitter = findEmitter(name);
    // The message text comes from unknownEmitterText, as the header documents.
    if (!emitter) throw ParticleError(unknownEmitterText(name));
    return std::make_unique<Emitter>(*this, *emitter);
}

int EffectFile::emitterCount() const { return static_cast<int>(content.emitters.size()); }

const EmitterTemplate* EffectFile::emitterAt(int index) const {
    if (index < 0 || index >= emitterCount()) return nullptr;
    return content.emitters[index].get();
}

std::string EffectFile::emitterName(int index) const {
    const EmitterTemplate* e = emitterAt(index);
    return e ? e->name : std::string();
}

DeviceTexture* EffectFile::frameTexture(int shape, int frame) const {
    // Null before createTextures, after destroyTextures, or for indices out of range.
    if (shape < 0 || static_cast<size_t>(shape) >= textures.size()) return nullptr;
    const auto& frames = textures[shape];
    if (frame < 0 || static_cast<size_t>(frame) >= frames.size()) return nullptr;
    return frames[frame].get();
}

DeviceVertexBuffer* EffectFile::meshBuffer(int node) const {
    // Null for indices out of range and for nodes whose slot was never filled.
    if (node < 0 || static_cast<size_t>(node) >= meshBuffers.size()) return nullptr;
    return meshBuffers[node].get();
}

}  // namespace platform::particles
