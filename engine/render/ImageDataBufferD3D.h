#pragma once
#include <cstdint>
#include <memory>

#include "engine/render/BufferD3D.h"
#include "engine/render/ImageDataD3D.h"
#include "platform/gfx/Types.h"

namespace QV {

// A render texture: image data that can also be drawn into. The system-memory surface is the
// image's lasting copy: locks read and write it, and the card's copy (a render-target texture,
// whose level 0 is the target's surface) is rebuilt from it whenever it is needed after a
// device reset or an idle purge released it. The back-buffer grab is one of these without
// texture. iRenderTarget's width and height are the padded size, ImageData's the image's.
// Owned through a shared pointer of ImageData. Main thread only.
class ImageDataBufferD3D : public BufferD3D, public ImageDataD3D {
public:
    // Holds references on the render surface and the texture and keeps the system-memory
    // surface; the creator sets alpha.
    ImageDataBufferD3D(Renderer* renderer, const utf8string& name, std::shared_ptr<platform::gfx::Surface> renderSurface,
                       std::shared_ptr<platform::gfx::Texture> texture,
                       std::shared_ptr<platform::gfx::Surface> systemSurface, int32_t width, int32_t height,
                       int32_t textureWidth, int32_t textureHeight, platform::gfx::Format format);
    ~ImageDataBufferD3D() override;

    // ImageData
    // Sets the texture of stage 0, rebuilding a released card copy first.
    void bind() override;
    // Frees the card's copy (texture and render surface); the system-memory copy stays.
    void releaseDeviceResources() override;
    // Rebuilds the card's copy from the system-memory copy.
    void recreate() override;
    // Frees the texture and the system-memory copy.
    void releaseTexture() override;
    std::shared_ptr<platform::gfx::Texture> getTexture() override;

    // iRenderTarget
    void endDraw() override;
    void restoreSurface() override { recreate(); }
    bool isReady() override;

    platform::gfx::Format getFormat() const { return format; }
    const std::shared_ptr<platform::gfx::Surface>& getSystemSurface() const { return systemSurface; }
    bool hasTexture() const { return texture != nullptr; }

protected:
    bool doLock(int32_t mode) override;
    bool doUnlock() override;
    boost::shared_ptr<iRenderTarget> sharedTarget() override;

private:
    std::shared_ptr<platform::gfx::Surface> systemSurface;
    platform::gfx::Format format;
};

}  // namespace QV
