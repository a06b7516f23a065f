#pragma once
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <memory>

#include "engine/render/RenderTarget.h"

namespace platform::gfx {
class Surface;
}

namespace QV {
class Renderer;

// A render target over a device surface; the back buffer's target is one of these. Can hand out
// an owner of itself for the draw contexts it makes. Main thread only.
class BufferD3D : public iRenderTarget {
public:
    // Holds a reference on the surface (none allowed). Made through create, or by a subclass
    // that knows its own owner.
    BufferD3D(Renderer* renderer, std::shared_ptr<platform::gfx::Surface> surface, int32_t width, int32_t height);
    ~BufferD3D() override;

    // A back-buffer-style target owned by the returned pointer.
    static boost::shared_ptr<BufferD3D> create(Renderer* renderer, std::shared_ptr<platform::gfx::Surface> surface,
                                               int32_t width, int32_t height);

    void releaseSurface() override;
    // True while it has a surface.
    bool isReady() override;
    boost::shared_ptr<Graphics> createGraphics() override;

    // The surface, rebuilt first (restoreSurface) when there is none.
    std::shared_ptr<platform::gfx::Surface> getSurface();
    void setSurface(std::shared_ptr<platform::gfx::Surface> newSurface);
    bool hasSurface() const { return surface != nullptr; }

protected:
    // An owner of this target; empty when none exists.
    virtual boost::shared_ptr<iRenderTarget> sharedTarget();

    Renderer* renderer;  // not owned
    std::shared_ptr<platform::gfx::Surface> surface;

private:
    boost::weak_ptr<iRenderTarget> self;
};

}  // namespace QV
