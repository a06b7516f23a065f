/*
 * Stands in for the graphics device by recording each call and answering from result fields set in
 * advance. Creation calls note a log line first, then either return the configured failure or
 * build a recording object, keep a raw pointer to it and pass ownership out through the out
 * parameter. Particle buffers and mesh buffers are told apart by stride alone: a stride equal to
 * sizeof(ParticleVertex) is the particle buffer. Turning keepVertices off silences the log as well
 * as vertex capture.
 */
#pragma once
// A particle device that keeps what it is asked to do: a readable call log, the textures and
// bitmaps made, and every batch drawn with the state it was drawn in. Results are settable so
// that failures can be provoked. Used by the tests and the fuzz target.
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/particles/Device.h"

namespace particle_test {

using platform::particles::DeviceBitmap;
using platform::particles::DeviceIndexBuffer;
using platform::particles::DeviceTexture;
using platform::particles::DeviceVertexBuffer;
using platform::particles::MeshTransform;
using platform::particles::ParticleVertex;

// Starts filled with 0xCD so bytes never written stand out. copyData refuses an out-of-range span
// with -1 before copying; otherwise it copies and returns the settable result.
class RecordingBuffer : public DeviceVertexBuffer {
public:
    explicit RecordingBuffer(size_t bytes) : bytes(bytes, 0xCD) {}
    int copyData(const void* source, int offset, int size, bool) override {
        // The sum is taken in size_t so it cannot overflow int. Example: a 20-byte buffer with
        // offset 16 and size 8 needs 24 bytes and is refused.
        if (offset < 0 || size < 0 || size_t(offset) + size_t(size) > bytes.size()) return -1;
        // A zero-size copy skips memcpy, so source may be null then.
        if (size > 0) std::memcpy(bytes.data() + offset, source, size_t(size));
        return result;
    }
    std::vector<uint8_t> bytes;
    int result = 0;
};

// The library writes indices through data(); they stay readable afterwards in indices.
class RecordingIndexBuffer : public DeviceIndexBuffer {
public:
    explicit RecordingIndexBuffer(size_t count) : indices(count) {}
    uint16_t* data() override { return indices.data(); }
    std::vector<uint16_t> indices;
};

class RecordingTexture : public DeviceTexture {
public:
    std::string name;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // copied from the bitmap, 0xAABBGGRR
};

struct DrawnBatch {
    int source = 0, destination = 0;
    const RecordingTexture* texture = nullptr;
    int quads = 0;
    std::vector<ParticleVertex> vertices;  // 4 per quad
};

class RecordingDevice : public platform::particles::iDevice {
public:
    // Results the device answers with; the defaults succeed.
    int vertexBufferResult = 1;
    // createBitmap fails only on a negative value; zero still makes a bitmap, while the other
    // creation results fail at zero too.
    int bitmapResult = 1;
    int textureResult = 1;
    // Handed to each new mesh buffer as its copyData result.
    int meshCopyResult = 0;
    bool abgr = true;
    bool keepVertices = true;      // off for the fuzz target
    std::set<std::string> held;    // names whose image the device holds already

    std::vector<std::string> log;  // one line per call
    std::vector<DrawnBatch> batches;
    std::vector<const RecordingTexture*> textures;  // in the order made (owned by the library)
    std::vector<DeviceBitmap> bitmaps;               // copies of the records made
    std::vector<RecordingBuffer*> meshBuffers;
    std::vector<MeshTransform> transforms;
    int source = 0, destination = 0;
    const RecordingTexture* current = nullptr;

    int setRenderState(int state, int value) override {
        note("state " + std::to_string(state) + " " + std::to_string(value));
        return 1;
    }
    int setBlendMode(int s, int d) override {
        source = s;
        destination = d;
        note("blend " + std::to_string(s) + " " + std::to_string(d));
        return 1;
    }
    // Logs before checking, so refused requests appear too; a count of zero or less returns 0 with
    // no buffer. Only mesh buffers go into meshBuffers and take meshCopyResult. Example: count 3,
    // stride 24 allocates 72 bytes.
    int createVertexBuffer(std::unique_ptr<DeviceVertexBuffer>& out, int count, int stride, uint32_t flags,
                           uint32_t) override {
        note("vertexBuffer " + std::to_string(count) + "x" + std::to_string(stride) + " " + std::to_string(flags));
        if (count <= 0) return 0;
        if (stride == int(sizeof(ParticleVertex))) {
            if (vertexBufferResult <= 0) return vertexBufferResult;
        } else if (meshBufferResult <= 0) {
            return meshBufferResult;
        }
        auto buffer = std::make_unique<RecordingBuffer>(size_t(count) * size_t(stride));
        if (stride != int(sizeof(ParticleVertex))) {
            buffer->result = meshCopyResult;
            meshBuffers.push_back(buffer.get());
        }
        out = std::move(buffer);
        return 1;
    }
    // Read by createVertexBuffer for every stride other than the particle vertex.
    int meshBufferResult = 1;
    int createIndexBuffer(std::unique_ptr<DeviceIndexBuffer>& out, int count, uint32_t, uint32_t) override {
        if (count <= 0) return 0;
        out = std::make_unique<RecordingIndexBuffer>(size_t(count));
        return 1;
    }
    int createTexture(const std::string& name, std::unique_ptr<DeviceTexture>& out, const DeviceBitmap* bitmap,
                      uint32_t) override {
        note("texture " + name + (bitmap ? " " + std::to_string(bitmap->width) + "x" + std::to_string(bitmap->height)
                                         : std::string(" no bitmap")));
        // A missing bitmap returns 0 unless textureResult is itself a failure, which then wins.
        if (textureResult <= 0 || !bitmap) return textureResult <= 0 ? textureResult : 0;
        auto t = std::make_unique<RecordingTexture>();
        t->name = name;
        t->width = bitmap->width;
        t->height = bitmap->height;
        // width * height pixels are copied, so the bitmap's pixels need only live through this
        // call; a bitmap without pixels gives a texture with none.
        if (bitmap->pixels) t->pixels.assign(bitmap->pixels, bitmap->pixels + size_t(bitmap->width) * bitmap->height);
        textures.push_back(t.get());
        out = std::move(t);
        return 1;
    }
    bool needsTextureData(const std::string& name) override {
        note("needs " + name);
        // Data is wanted unless the name is in held.
        return !held.count(name);
    }
    int createBitmap(const std::string& name, std::unique_ptr<DeviceBitmap>& out, const uint32_t* pixels, int width,
                     int height, int flag) override {
        note("bitmap " + name + " " + std::to_string(width) + "x" + std::to_string(height) +
             (pixels ? "" : " empty"));
        if (bitmapResult < 0) return bitmapResult;
        // The record and the copy kept in bitmaps both hold the caller's pixel pointer as given.
        out = std::make_unique<DeviceBitmap>(DeviceBitmap{pixels, width, height, flag});
        bitmaps.push_back(*out);
        return 1;
    }
    int setTransform(const MeshTransform& t) override {
        note("transform");
        transforms.push_back(t);
        return 1;
    }
    int setTexture(int, DeviceTexture* t) override {
        // Assumes every texture passed in was made by this device.
        current = static_cast<const RecordingTexture*>(t);
        note(std::string("texture ") + (current ? current->name : "none"));
        return 1;
    }
    int drawParticles(DeviceVertexBuffer& buffer, int first, int quads, uint32_t) override {
        note("draw " + std::to_string(first) + " " + std::to_string(quads));
        // The batch takes the blend and texture from the latest setBlendMode and setTexture calls.
        DrawnBatch b{source, destination, current, quads, {}};
        if (keepVertices) {
            const auto& bytes = static_cast<RecordingBuffer&>(buffer).bytes;
            b.vertices.resize(size_t(quads) * 4);
            std::memcpy(b.vertices.data(), bytes.data(), b.vertices.size() * sizeof(ParticleVertex));
        }
        batches.push_back(std::move(b));
        return 1;
    }
    bool isColorOrderABGR() override { return abgr; }

    // Lines of the log that start with prefix.
    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& l : log) {
            // Starts-with match, so the prefix "vertexBuffer" matches lines of every count and
            // stride.
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        }
        return out;
    }
    size_t quadsDrawn() const {
        size_t n = 0;
        for (const auto& b : batches) n += size_t(b.quads);
        return n;
    }

private:
    // Every log line goes through here, so keepVertices off leaves log empty.
    void note(std::string line) {
        if (keepVertices) log.push_back(std::move(line));
    }
};

}  // namespace particle_test
