// Managed-texture image data; see ImageDataD3D.h.
#include "engine/render/ImageDataD3D.h"

#include "engine/render/RendererD3D.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Texture.h"

namespace QV {

namespace gfx = platform::gfx;

ImageDataD3D::ImageDataD3D(Renderer* owner, const utf8string& imageName, std::shared_ptr<gfx::Texture> tex,
                           int32_t w, int32_t h, int32_t tw, int32_t th)
    : ImageData(owner, imageName, w, h, tw, th), texture(std::move(tex)) {}

ImageDataD3D::~ImageDataD3D() { texture.reset(); }

bool ImageDataD3D::doLock(int32_t mode) {
    if (!texture) return false;
    // Reading alone must not make the layer send the pixels to the card again.
    const uint32_t flags = (mode & kWrite) ? 0u : (gfx::lockReadOnly | gfx::lockNoDirtyUpdate);
    gfx::LockedRect locked;
    if (texture->lock(flags, locked) != gfx::Result::ok) return false;
    lockedForWriting = (mode & kWrite) != 0;
    lockedBits = locked.bits;
    pitch = locked.pitch;
    return true;
}

bool ImageDataD3D::doUnlock() {
    if (!texture) return false;
    // Written pixels decide again whether drawing the image has to blend.
    if (lockedForWriting) updateAlpha();
    if (texture->unlock() != gfx::Result::ok) return false;
    lockedBits = nullptr;
    return true;
}

void ImageDataD3D::bind() {
    auto* d3d = dynamic_cast<RendererD3D*>(getRenderer());
    if (d3d && d3d->getDevice()) d3d->getDevice()->setTexture(0, texture);
}

void ImageDataD3D::releaseTexture() { texture.reset(); }

}  // namespace QV
