// Render textures: a system-memory copy that lasts and a card copy made from it on demand; see
// ImageDataBufferD3D.h.
#include "engine/render/ImageDataBufferD3D.h"

#include "engine/render/RendererD3D.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Texture.h"

namespace QV {

namespace gfx = platform::gfx;

ImageDataBufferD3D::ImageDataBufferD3D(Renderer* owner, const utf8string& imageName,
                                       std::shared_ptr<gfx::Surface> renderSurface, std::shared_ptr<gfx::Texture> tex,
                                       std::shared_ptr<gfx::Surface> systemCopy, int32_t w, int32_t h, int32_t tw,
                                       int32_t th, gfx::Format textureFormat)
    : BufferD3D(owner, std::move(renderSurface), tw, th),
      ImageDataD3D(owner, imageName, std::move(tex), w, h, tw, th),
      systemSurface(std::move(systemCopy)),
      format(textureFormat) {}

ImageDataBufferD3D::~ImageDataBufferD3D() { releaseTexture(); }

bool ImageDataBufferD3D::doLock(int32_t mode) {
    if (!systemSurface) return false;
    const bool writes = (mode & kWrite) != 0;
    uint32_t flags = writes ? 0u : (gfx::lockReadOnly | gfx::lockNoDirtyUpdate);
    if ((mode & kDiscard) || (writes && !(mode & kRead))) flags |= gfx::lockDiscard;
    gfx::LockedRect locked;
    if (systemSurface->lock(flags, locked) != gfx::Result::ok) return false;
    lockedForWriting = writes;
    lockedBits = locked.bits;
    pitch = locked.pitch;
    return true;
}

bool ImageDataBufferD3D::doUnlock() {
    if (!systemSurface || systemSurface->unlock() != gfx::Result::ok) return false;
    lockedBits = nullptr;
    auto* d3d = dynamic_cast<RendererD3D*>(ImageData::getRenderer());
    if (!d3d || !lockedForWriting) return true;
    // The written pixels go to the card copy, which is rebuilt first when it was released.
    std::shared_ptr<gfx::Surface> target = getSurface();
    if (!target || !d3d->getDevice()) return false;
    return d3d->getDevice()->updateSurface(*systemSurface, *target) == gfx::Result::ok;
}

void ImageDataBufferD3D::bind() {
    // A card copy released while idle is rebuilt here too, so that a render texture drawn again
    // after the purge shows its pixels instead of nothing.
    if (!texture) recreate();
    ImageDataD3D::bind();
}

void ImageDataBufferD3D::releaseDeviceResources() {
    // The lock count is left alone: a lock in force is on the system-memory copy, which stays,
    // and its holder's unlock still has to end it there.
    texture.reset();
    surface.reset();
}

void ImageDataBufferD3D::recreate() {
    auto* d3d = dynamic_cast<RendererD3D*>(ImageData::getRenderer());
    if (!d3d || !d3d->getDevice()) return;
    const std::shared_ptr<gfx::Device>& device = d3d->getDevice();
    int32_t w = ImageData::width;
    int32_t h = ImageData::height;
    d3d->padTextureSize(w, h);
    std::shared_ptr<gfx::Texture> fresh;
    if (device->createTexture(w, h, gfx::usageRenderTarget, format, gfx::Pool::deviceDefault, fresh) !=
            gfx::Result::ok ||
        !fresh) {
        return;
    }
    std::shared_ptr<gfx::Surface> level;
    if (fresh->getSurface(level) != gfx::Result::ok || !level) return;
    texture = std::move(fresh);
    surface = level;
    if (systemSurface) device->updateSurface(*systemSurface, *level);
}

std::shared_ptr<gfx::Texture> ImageDataBufferD3D::getTexture() {
    if (!texture) recreate();
    return texture;
}

void ImageDataBufferD3D::releaseTexture() {
    texture.reset();
    systemSurface.reset();
}

bool ImageDataBufferD3D::isReady() {
    if (!surface) restoreSurface();
    return surface != nullptr;
}

void ImageDataBufferD3D::endDraw() {
    std::shared_ptr<gfx::Texture> tex = getTexture();
    if (tex) tex->addDirtyRect();
    auto* d3d = dynamic_cast<RendererD3D*>(ImageData::getRenderer());
    std::shared_ptr<gfx::Surface> target = getSurface();
    if (d3d && d3d->getDevice() && target && systemSurface) {
        d3d->getDevice()->getRenderTargetData(*target, *systemSurface);
    }
}

boost::shared_ptr<iRenderTarget> ImageDataBufferD3D::sharedTarget() {
    return boost::static_pointer_cast<iRenderTarget>(sharedFromThisAs<ImageDataBufferD3D>());
}

}  // namespace QV
