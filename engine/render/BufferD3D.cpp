// Render targets over device surfaces; see BufferD3D.h.
#include "engine/render/BufferD3D.h"

#include <boost/make_shared.hpp>

#include "engine/render/Graphics.h"
#include "platform/gfx/Surface.h"

namespace QV {

BufferD3D::BufferD3D(Renderer* owner, std::shared_ptr<platform::gfx::Surface> target, int32_t w, int32_t h)
    : iRenderTarget(w, h), renderer(owner), surface(std::move(target)) {}

// The surface is released in the body, before the base class part is destroyed.
BufferD3D::~BufferD3D() { surface.reset(); }

boost::shared_ptr<BufferD3D> BufferD3D::create(Renderer* owner, std::shared_ptr<platform::gfx::Surface> target,
                                               int32_t w, int32_t h) {
    boost::shared_ptr<BufferD3D> buffer(new BufferD3D(owner, std::move(target), w, h));
    // self is weak, so the target does not keep itself alive. Only targets made through create
    // have an owner to hand out; one built directly has an empty self, so createGraphics answers
    // empty unless a subclass overrides sharedTarget.
    buffer->self = buffer;
    return buffer;
}

void BufferD3D::releaseSurface() { surface.reset(); }

// After releaseSurface it stays not ready until setSurface, or a getSurface that rebuilds the
// surface.
bool BufferD3D::isReady() { return surface != nullptr; }

boost::shared_ptr<iRenderTarget> BufferD3D::sharedTarget() { return self.lock(); }

boost::shared_ptr<Graphics> BufferD3D::createGraphics() {
    boost::shared_ptr<iRenderTarget> owner = sharedTarget();
    if (!owner) return {};
    // The draw context is given a shared owner of this target, not a plain pointer.
    return boost::make_shared<Graphics>(renderer, owner);
}

std::shared_ptr<platform::gfx::Surface> BufferD3D::getSurface() {
    // The surface may still be empty after restoreSurface; whatever is there then is returned.
    if (!surface) restoreSurface();
    return surface;
}

void BufferD3D::setSurface(std::shared_ptr<platform::gfx::Surface> newSurface) { surface = std::move(newSurface); }

}  // namespace QV
