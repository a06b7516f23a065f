#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::particles {

// The graphics device the library draws through. The caller implements it (the engine over its
// renderer; tests with a recording or rasterising device). Results are ints: a negative result
// is a failure the library reports by throwing GraphicsError; 0 means "not done" and is not an
// error. The library calls it on the thread that renders, never concurrently.

// Base of the objects a device makes. Both operations belong to the device-object protocol and
// answer 0 unless a device needs more; the library itself does not call them today.
class DeviceObject {
public:
    virtual ~DeviceObject() = default;
    virtual int invalidate() { return 0; }
    virtual int restore() { return 0; }
};

// Vertex storage the library fills with copyData and then hands to drawParticles.
class DeviceVertexBuffer : public DeviceObject {
public:
    // Copies size bytes from source into the buffer at offset (bytes). discard: the previous
    // contents may be thrown away. Negative on failure.
    virtual int copyData(const void* source, int offset, int size, bool discard) = 0;
};

// 16-bit index storage (the library asks for none today; part of the device's protocol).
class DeviceIndexBuffer : public DeviceObject {
public:
    virtual int lock() { return 1; }
    virtual int unlock() { return 1; }
    virtual uint16_t* data() = 0;
};

// A texture made from a bitmap; what it holds is the device's business.
class DeviceTexture : public DeviceObject {};

// Decoded pixels handed to the device: 32-bit words 0xAABBGGRR (red in the low byte), rows top
// first without gaps. The pixels are owned by the library and stay valid while the record lives;
// pixels is null (and the sizes 0) when the device already holds the image or it could not be
// decoded.
struct DeviceBitmap {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int flag = 0;
};

// A mesh particle's transform: three rows of four floats (rotation and scale in the first three
// columns, translation in the fourth).
using MeshTransform = std::array<float, 12>;

// Vertex of a particle quad as the library writes it (28 bytes, four per quad, corners in the
// order top-left, top-right, bottom-right, bottom-left of the unrotated quad).
struct ParticleVertex {
    float x, y, z;
    float one;  // always 1
    uint32_t colour;  // 0xAABBGGRR when the device asks for that order, else 0xAARRGGBB
    float u, v;
};
static_assert(sizeof(ParticleVertex) == 28);
inline constexpr int kQuadBytes = 4 * static_cast<int>(sizeof(ParticleVertex));

// The device interface; its operations are in the order the engine's device implements them.
class iDevice {
public:
    virtual ~iDevice() = default;

    // state 0: whether alpha is used (value 1 at the start of every layer drawn).
    virtual int setRenderState(int state, int value) = 0;
    // Source factor 4 or 1, destination factor 1 or 5 (see the layer's blend flags).
    virtual int setBlendMode(int sourceFactor, int destinationFactor) = 0;
    // out is set only when the result is positive; a count of 0 is answered with 0.
    virtual int createVertexBuffer(std::unique_ptr<DeviceVertexBuffer>& out, int vertexCount, int stride,
                                   uint32_t formatFlags, uint32_t reserved) = 0;
    virtual int createIndexBuffer(std::unique_ptr<DeviceIndexBuffer>& out, int indexCount, uint32_t format,
                                  uint32_t reserved) = 0;
    // Makes a texture for name from bitmap; 0 with out untouched when it cannot.
    virtual int createTexture(const std::string& name, std::unique_ptr<DeviceTexture>& out, const DeviceBitmap* bitmap,
                              uint32_t reserved) = 0;
    // True when the device holds no live image for name and so needs its pixels; the library
    // decodes an image only then.
    virtual bool needsTextureData(const std::string& name) = 0;
    // out = a record of the four values (null when it cannot be made; the result stays 1 then).
    virtual int createBitmap(const std::string& name, std::unique_ptr<DeviceBitmap>& out, const uint32_t* pixels,
                             int width, int height, int flag) = 0;
    virtual int setTransform(const MeshTransform& transform) = 0;
    // texture null: draw untextured.
    virtual int setTexture(int stage, DeviceTexture* texture) = 0;
    // Draws quadCount quads from the start of buffer (the library always copies a batch to
    // offset 0; firstQuad and reserved are passed as 0).
    virtual int drawParticles(DeviceVertexBuffer& buffer, int firstQuad, int quadCount, uint32_t reserved) = 0;
    // True: vertex colours are packed with red in the low byte (0xAABBGGRR).
    virtual bool isColorOrderABGR() = 0;
};

}  // namespace platform::particles
