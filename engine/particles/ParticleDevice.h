#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/BaseObject.h"
#include "platform/particles/Device.h"

namespace QV {
class Graphics;
class ImageData;
class ImageFrame;
class ParticleManager;
class Renderer;

// The particle kit's graphics device over the engine's renderer: blend factors become engine
// blend modes, the kit's bitmaps become engine images (one per texture name, shared through a
// weak cache), and each batch of quads becomes one draw record of the current draw context,
// converted straight into the renderer's shared vertex and index buffers. The manager owns it
// (shared pointer); the kit keeps a plain pointer. The manager and the renderer are borrowed.
// Main thread only.
class ParticleDevice : public BaseObject, public platform::particles::iDevice {
public:
    // Texture images are the kit's bitmap plus this border on each side, left transparent so
    // that filtering never bleeds in from outside the shape.
    static constexpr int32_t kTextureBorder = 1;

    class ParticleVertexBuffer;
    class ParticleIndexBuffer;
    class ParticleImageData;

    ParticleDevice(ParticleManager* manager, Renderer* renderer);
    ~ParticleDevice() override;

    // ---- platform::particles::iDevice
    // State 0 sets the draw context's "useAlpha" flag; others are ignored.
    int setRenderState(int state, int value) override;
    int setBlendMode(int sourceFactor, int destinationFactor) override;
    int createVertexBuffer(std::unique_ptr<platform::particles::DeviceVertexBuffer>& out, int vertexCount,
                           int stride, uint32_t formatFlags, uint32_t reserved) override;
    int createIndexBuffer(std::unique_ptr<platform::particles::DeviceIndexBuffer>& out, int indexCount,
                          uint32_t format, uint32_t reserved) override;
    int createTexture(const std::string& name, std::unique_ptr<platform::particles::DeviceTexture>& out,
                      const platform::particles::DeviceBitmap* bitmap, uint32_t reserved) override;
    // True when no live image exists for name.
    bool needsTextureData(const std::string& name) override;
    int createBitmap(const std::string& name, std::unique_ptr<platform::particles::DeviceBitmap>& out,
                     const uint32_t* pixels, int width, int height, int flag) override;
    // Mesh transforms are not used.
    int setTransform(const platform::particles::MeshTransform& transform) override;
    int setTexture(int stage, platform::particles::DeviceTexture* texture) override;
    // Nothing is drawn (result 0) without a draw context, for a buffer that is not this device's
    // or is too short for the quads, and when the renderer's buffers have no room.
    int drawParticles(platform::particles::DeviceVertexBuffer& buffer, int firstQuad, int quadCount,
                      uint32_t reserved) override;
    bool isColorOrderABGR() override { return true; }

    // The blend mode a pair of the kit's blend factors stands for.
    static int32_t blendModeFor(int sourceFactor, int destinationFactor);

    void setGraphics(const boost::shared_ptr<Graphics>& context) { graphics = context; }
    const boost::shared_ptr<Graphics>& getGraphics() const { return graphics; }
    const boost::shared_ptr<ImageFrame>& getCurrentTexture() const { return currentTexture; }
    ParticleManager* getManager() const { return manager; }
    // Names whose image is alive.
    int32_t liveTextureCount() const;

private:
    // The live image for name, else a new one filled from the bitmap; empty when it cannot.
    boost::shared_ptr<ImageData> imageFor(const std::string& name, const platform::particles::DeviceBitmap& bitmap);

    ParticleManager* manager;  // not owned
    Renderer* renderer;        // not owned; may be null
    boost::shared_ptr<Graphics> graphics;
    boost::shared_ptr<ImageFrame> currentTexture;
    std::unordered_map<std::string, boost::weak_ptr<ImageData>> textureCache;
    bool warnedNoRenderer = false;
};

// Vertex storage of count × stride bytes.
class ParticleDevice::ParticleVertexBuffer : public platform::particles::DeviceVertexBuffer {
public:
    explicit ParticleVertexBuffer(size_t bytes) : bytes(bytes) {}
    // Refused (negative) when the range lies outside the buffer.
    int copyData(const void* source, int offset, int size, bool discard) override;
    const uint8_t* data() const { return bytes.data(); }
    size_t size() const { return bytes.size(); }

private:
    std::vector<uint8_t> bytes;
};

// 16-bit indices.
class ParticleDevice::ParticleIndexBuffer : public platform::particles::DeviceIndexBuffer {
public:
    explicit ParticleIndexBuffer(size_t count) : indices(count) {}
    uint16_t* data() override { return indices.data(); }

private:
    std::vector<uint16_t> indices;
};

// A texture: the frame of its image that shows the kit's bitmap.
class ParticleDevice::ParticleImageData : public platform::particles::DeviceTexture {
public:
    explicit ParticleImageData(const boost::shared_ptr<ImageFrame>& frame) : frame(frame) {}
    const boost::shared_ptr<ImageFrame>& getFrame() const { return frame; }

private:
    boost::shared_ptr<ImageFrame> frame;
};

}  // namespace QV
