#pragma once
#include <cstdint>
#include <memory>

#include "engine/render/ImageData.h"

namespace platform::gfx {
class Texture;
}

namespace QV {

// Image data in a managed texture (one level, 0xAARRGGBB): the layer keeps a CPU copy that locks
// hand out and sends it to the card when drawn after a write, so it survives device loss and is
// never purged. Main thread only.
class ImageDataD3D : public ImageData {
public:
    // Holds a reference on the texture (none allowed).
    ImageDataD3D(Renderer* renderer, const utf8string& name, std::shared_ptr<platform::gfx::Texture> texture,
                 int32_t width, int32_t height, int32_t textureWidth, int32_t textureHeight);
    ~ImageDataD3D() override;

    // Sets the texture of stage 0, whatever is there.
    void bind() override;
    void releaseTexture() override;
    uint8_t* getBits() override { return lockedBits; }
    virtual std::shared_ptr<platform::gfx::Texture> getTexture() { return texture; }

protected:
    bool doLock(int32_t mode) override;
    bool doUnlock() override;

    uint8_t* lockedBits = nullptr;
    bool lockedForWriting = false;  // the lock in force asked for writing (the base forgets at unlock)
    std::shared_ptr<platform::gfx::Texture> texture;
};

}  // namespace QV
