#pragma once
#include <cstdint>
#include <memory>

#include "platform/gfx/Backend.h"
#include "platform/gfx/Types.h"
#include "platform/gfx/ZeroedBytes.h"

namespace platform::gfx {

class Device;
class Surface;

// One level of pixels, made by Device::createTexture. What it holds depends on its pool:
// managed: a CPU copy that locks hand out; the card gets it when the texture is next drawn with
//   after a write (reading never uploads); it survives resets.
// systemMemory: the CPU copy only, the source of Device::updateTexture.
// deviceDefault (render targets): on the card only; not lockable; released before a reset.
// Owned through shared pointers; a texture outliving its device keeps its CPU copy but draws
// nothing. Main thread only.
class Texture : public std::enable_shared_from_this<Texture> {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int32_t width() const { return texWidth; }
    int32_t height() const { return texHeight; }
    Format format() const { return texFormat; }
    Pool pool() const { return texPool; }
    bool isRenderTarget() const { return renderTarget; }
    // A number for logs and the call log ("#7").
    uint32_t serial() const { return serialNumber; }

    // Locks the whole level (lock* flags). invalidCall when already locked or not lockable.
    Result lock(uint32_t flags, LockedRect& out);
    Result unlock();
    bool isLocked() const { return locked; }
    // Level 0 as a surface: the same object while anyone holds it; it keeps the texture alive.
    Result getSurface(std::shared_ptr<Surface>& out);
    // The whole level counts as changed: a managed texture uploads again when next drawn.
    void addDirtyRect();

private:
    friend class Device;
    friend class Surface;
    Texture(const std::shared_ptr<Device>& device, int32_t width, int32_t height, Format format, Pool pool,
            bool renderTarget);
    bool hasCpuCopy() const { return texPool != Pool::deviceDefault; }

    std::weak_ptr<Device> device;
    std::weak_ptr<Surface> level0;
    ZeroedBytes pixels;  // managed and system memory: rows top first, pitch width x 4
    int32_t texWidth = 0;
    int32_t texHeight = 0;
    Format texFormat = Format::a8r8g8b8;
    Pool texPool = Pool::managed;
    bool renderTarget = false;
    uint32_t serialNumber = 0;
    bool locked = false;
    bool lockWrites = false;
    GpuId gpu = 0;            // the card's copy; 0: none yet (managed) or released
    uint64_t generation = 1;  // bumped by every write, so a managed copy knows it is stale
    uint64_t uploadedGeneration = 0;
};

}  // namespace platform::gfx
