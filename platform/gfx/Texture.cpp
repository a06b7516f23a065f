// Textures and their CPU copies; see Texture.h.
#include "platform/gfx/Texture.h"

#include "platform/gfx/Device.h"
#include "platform/system/Log.h"

namespace platform::gfx {

// The CPU copy is width × height × 4 bytes, counted in size_t, and only non-default pools get one:
// a 64 × 32 managed texture starts with 8192 zeroed bytes, while a deviceDefault one starts with
// none.
Texture::Texture(const std::shared_ptr<Device>& owner, int32_t width, int32_t height, Format format, Pool pool,
                 bool renderTarget)
    : device(owner),
      pixels(pool != Pool::deviceDefault ? size_t(width) * size_t(height) * 4 : 0),
      texWidth(width),
      texHeight(height),
      texFormat(format),
      texPool(pool),
      renderTarget(renderTarget) {
    // Without an owner the serial stays 0 and nothing is counted. The counts raised here are the
    // ones the destructor lowers.
    if (owner) {
        serialNumber = owner->nextSerial++;
        owner->live.textures++;
        if (pool == Pool::deviceDefault) owner->live.deviceDefault++;
    }
}

Texture::~Texture() {
    std::shared_ptr<Device> owner = device.lock();
    // Once the device has gone, its counters and backend have gone with it, so nothing is left to
    // undo.
    if (!owner) return;
    owner->live.textures--;
    if (texPool == Pool::deviceDefault) owner->live.deviceDefault--;
    // Runs for every pool; erasing a texture that is not in the set does nothing.
    owner->managedTextures.erase(this);
    if (gpu != 0) owner->backend->destroyTexture(gpu);
}

Result Texture::lock(uint32_t flags, LockedRect& out) {
    // Cleared first, so every refusal hands out null bits and a zero pitch.
    out = LockedRect{};
    std::shared_ptr<Device> owner = device.lock();
    if (owner) {
        if (owner->callLog) {
            owner->record("lockTexture #" + std::to_string(serialNumber) + " " + std::to_string(flags));
        }
        Result result;
        // A planned failure is checked before the state checks and leaves `locked` unchanged.
        if (owner->injected("lockTexture", result)) return result;
    }
    if (locked) {
        platform::sys::writeLog("gfx: lockTexture refused: locked already\n");
        return Result::invalidCall;
    }
    if (!hasCpuCopy()) {
        platform::sys::writeLog("gfx: lockTexture refused: a default-pool texture cannot be locked\n");
        return Result::invalidCall;
    }
    locked = true;
    // A read-only lock is remembered so that unlock does not bump the generation, and the managed
    // copy is not uploaded again.
    lockWrites = (flags & lockReadOnly) == 0;
    // The pitch is always the width × 4: a 64-pixel-wide texture gives 256 bytes a row.
    out = LockedRect{pixels.data(), texWidth * 4};
    return Result::ok;
}

Result Texture::unlock() {
    std::shared_ptr<Device> owner = device.lock();
    if (owner) {
        if (owner->callLog) {
            owner->record("unlockTexture #" + std::to_string(serialNumber));
        }
        Result result;
        if (owner->injected("unlockTexture", result)) return result;
    }
    if (!locked) {
        platform::sys::writeLog("gfx: unlockTexture refused: not locked\n");
        return Result::invalidCall;
    }
    locked = false;
    // Only a writing lock marks the card's copy stale.
    if (lockWrites) generation++;
    return Result::ok;
}

Result Texture::getSurface(std::shared_ptr<Surface>& out) {
    std::shared_ptr<Device> owner = device.lock();
    // The living surface is taken first; a planned failure drops it again so that `out` stays
    // empty.
    out = level0.lock();
    if (owner) {
        if (owner->callLog) {
            owner->record("getSurface #" + std::to_string(serialNumber));
        }
        Result result;
        if (owner->injected("getSurface", result)) {
            out.reset();
            return result;
        }
    }
    if (out) return Result::ok;
    // A surface needs its device, so a texture that outlived its device cannot make one.
    if (!owner) return Result::failed;
    // The surface holds the texture through shared_from_this, so the texture must itself be owned
    // by a shared pointer. level0 stays weak, so the two do not keep each other alive.
    out.reset(new Surface(owner, Surface::Kind::textureLevel, texWidth, texHeight, texFormat, shared_from_this()));
    level0 = out;
    return Result::ok;
}

void Texture::addDirtyRect() {
    if (std::shared_ptr<Device> owner = device.lock(); owner && owner->callLog) {
        owner->record("addDirtyRect #" + std::to_string(serialNumber));
    }
    // Bumped even without a device: the CPU copy still counts as changed.
    generation++;
}

}  // namespace platform::gfx
