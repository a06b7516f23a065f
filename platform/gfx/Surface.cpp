// Surfaces: levels, system-memory pixels and the back buffer; see Surface.h.
#include "platform/gfx/Surface.h"

#include "platform/gfx/Device.h"
#include "platform/system/Log.h"

namespace platform::gfx {

// Only an offscreen surface gets its own zeroed pixels, width x height x 4 bytes (64 x 32 gives
// 8192); levels and the back buffer hold none.
Surface::Surface(const std::shared_ptr<Device>& maker, Kind kind, int32_t width, int32_t height, Format format,
                 std::shared_ptr<Texture> texture)
    : device(maker),
      surfaceKind(kind),
      surfaceWidth(width),
      surfaceHeight(height),
      surfaceFormat(format),
      owner(std::move(texture)),
      pixels(kind == Kind::offscreen ? size_t(width) * size_t(height) * 4 : 0) {
    // Without a device the serial stays 0 and nothing is counted; a back buffer also counts in
    // deviceDefault, the count that reset checks before it proceeds.
    if (maker) {
        serialNumber = maker->nextSerial++;
        maker->live.surfaces++;
        if (kind == Kind::backBuffer) maker->live.deviceDefault++;
    }
}

// Undoes the constructor's counts, but only while the device still exists; once it is gone there
// is nothing to update.
Surface::~Surface() {
    std::shared_ptr<Device> maker = device.lock();
    if (!maker) return;
    maker->live.surfaces--;
    if (surfaceKind == Kind::backBuffer) maker->live.deviceDefault--;
}

// A level reports its texture's size and format, so the stored width, height and format serve only
// the other kinds.
int32_t Surface::width() const { return owner ? owner->width() : surfaceWidth; }
int32_t Surface::height() const { return owner ? owner->height() : surfaceHeight; }
Format Surface::format() const { return owner ? owner->format() : surfaceFormat; }

Pool Surface::pool() const {
    if (owner) return owner->pool();
    return surfaceKind == Kind::backBuffer ? Pool::deviceDefault : Pool::systemMemory;
}

bool Surface::isLocked() const { return owner ? owner->isLocked() : locked; }

// Device copies get null while a lock is open; a level yields its texture's CPU copy only when the
// texture keeps one.
uint8_t* Surface::cpuBits() {
    if (isLocked()) return nullptr;
    if (surfaceKind == Kind::offscreen) return pixels.data();
    if (owner && owner->hasCpuCopy()) return owner->pixels.data();
    return nullptr;
}

// Levels hand the lock to their texture; otherwise the result is cleared first, so every refusal
// leaves an empty rect.
Result Surface::lock(uint32_t flags, LockedRect& out) {
    if (owner) return owner->lock(flags, out);
    out = LockedRect{};
    std::shared_ptr<Device> maker = device.lock();
    if (maker) {
        if (maker->callLog) {
            maker->record("lockSurface #" + std::to_string(serialNumber) + " " + std::to_string(flags));
        }
        Result result;
        // The call is logged and an injected failure is taken before the kind and lock checks, so
        // a planned failure wins even on the back buffer.
        if (maker->injected("lockSurface", result)) return result;
    }
    if (surfaceKind != Kind::offscreen) {
        platform::sys::writeLog("gfx: lockSurface refused: the back buffer cannot be locked\n");
        return Result::invalidCall;
    }
    if (locked) {
        platform::sys::writeLog("gfx: lockSurface refused: locked already\n");
        return Result::invalidCall;
    }
    locked = true;
    // Pitch is width x 4: a 64-pixel-wide surface gives 256 bytes per row.
    out = LockedRect{pixels.data(), surfaceWidth * 4};
    return Result::ok;
}

Result Surface::unlock() {
    if (owner) return owner->unlock();
    std::shared_ptr<Device> maker = device.lock();
    if (maker) {
        if (maker->callLog) {
            maker->record("unlockSurface #" + std::to_string(serialNumber));
        }
        Result result;
        // As in lock, an injected failure returns before the lock flag is looked at, so the
        // surface stays locked.
        if (maker->injected("unlockSurface", result)) return result;
    }
    if (!locked) {
        platform::sys::writeLog("gfx: unlockSurface refused: not locked\n");
        return Result::invalidCall;
    }
    locked = false;
    return Result::ok;
}

}  // namespace platform::gfx
