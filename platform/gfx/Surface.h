#pragma once
#include <cstdint>
#include <memory>

#include "platform/gfx/Types.h"
#include "platform/gfx/ZeroedBytes.h"

namespace platform::gfx {

class Device;
class Texture;

// A rectangle of pixels a device copies to, from or draws into: level 0 of a texture, a
// system-memory surface of its own (Device::createOffscreenSurface), or the back buffer
// (Device::getBackBuffer). Only system-memory pixels and levels of lockable textures can be
// locked. Owned through shared pointers; a level keeps its texture alive. Main thread only.
class Surface {
public:
    enum class Kind { offscreen, textureLevel, backBuffer };

    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    Kind kind() const { return surfaceKind; }
    int32_t width() const;
    int32_t height() const;
    Format format() const;
    Pool pool() const;
    uint32_t serial() const { return serialNumber; }
    // The texture of a level; empty for the other kinds.
    const std::shared_ptr<Texture>& texture() const { return owner; }

    // Locks the whole surface (lock* flags); invalidCall when already locked or not lockable.
    Result lock(uint32_t flags, LockedRect& out);
    Result unlock();
    bool isLocked() const;

private:
    friend class Device;
    friend class Texture;
    Surface(const std::shared_ptr<Device>& maker, Kind kind, int32_t width, int32_t height, Format format,
            std::shared_ptr<Texture> owner);
    // The system-memory pixels (own, or the CPU copy of a lockable texture), rows top first
    // with pitch width x 4; null for the other kinds and while locked.
    uint8_t* cpuBits();

    std::weak_ptr<Device> device;
    Kind surfaceKind = Kind::offscreen;
    int32_t surfaceWidth = 0;  // offscreen and back buffer; a level asks its texture
    int32_t surfaceHeight = 0;
    Format surfaceFormat = Format::x8r8g8b8;
    std::shared_ptr<Texture> owner;
    ZeroedBytes pixels;  // offscreen only: rows top first, pitch width x 4
    uint32_t serialNumber = 0;
    bool locked = false;
};

}  // namespace platform::gfx
