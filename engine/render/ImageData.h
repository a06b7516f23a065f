#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/BaseObject.h"
#include "engine/core/Lockable.h"
#include "engine/core/utf8string.h"

namespace QV {
class Renderer;

// The pixels of an image, kept in a texture: 32-bit 0xAARRGGBB words (bytes B, G, R, A) in
// rows `pitch` bytes apart while locked. Owned through shared pointers; the renderer's
// registry holds it weakly and stamps lastUse whenever it is bound for drawing. The device
// classes decide where the pixels live. Main thread only.
class ImageData : public Lockable, public BaseObject {
public:
    // lastUse starts at the renderer's frame time (0 without renderer).
    ImageData(Renderer* renderer, const utf8string& name, int32_t width, int32_t height, int32_t textureWidth,
              int32_t textureHeight);
    // Leaves the renderer's registry.
    ~ImageData() override;

    // Makes this the texture of stage 0.
    virtual void bind() {}
    // Frees the GPU copy that can be rebuilt.
    virtual void releaseDeviceResources() {}
    // Rebuilds the GPU copy.
    virtual void recreate() {}
    // No caller; does nothing.
    virtual void reserved8() {}
    // Frees every device object (at the renderer's release).
    virtual void releaseTexture() {}
    virtual void restore() {}
    // No caller; true.
    virtual bool reserved11() { return true; }
    // The first pixel (row 0, column 0) while locked; none otherwise.
    virtual uint8_t* getBits() = 0;
    // Every pixel becomes transparent white, plus one row and column beyond the image where
    // the texture is larger, so filtering at the right and bottom edges finds no stale texels.
    virtual void clear();
    // No caller; does nothing.
    virtual void reserved14(int32_t value) { (void)value; }
    // While locked: alpha becomes whether any pixel a draw can sample (the image, and the row
    // and column beyond it that filtering reaches where the texture is larger) is below 255.
    void updateAlpha();

    const utf8string& getName() const { return name; }
    // The renderer that made it; none once that renderer is gone.
    Renderer* getRenderer() const;

    int32_t bytesPerPixel = 4;
    int32_t pitch = 0;  // 0 before the first lock
    int32_t width;
    int32_t height;
    int32_t textureWidth;   // the allocated (padded) size
    int32_t textureHeight;
    bool alpha = true;      // false when every pixel is opaque or the format has none: drawn unblended
    uint64_t lastUse = 0;   // ms, the renderer's frame time when made or last bound

protected:
    bool doLock(int32_t mode) override = 0;
    bool doUnlock() override = 0;

    Renderer* renderer;  // not owned; may be none; read through getRenderer
    utf8string name;

private:
    std::weak_ptr<Renderer* const> rendererAlive;
};

}  // namespace QV
