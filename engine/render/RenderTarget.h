#pragma once
#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace QV {
class Graphics;

// Anything a draw context can draw into: the back buffer or a render texture. Main thread only.
class iRenderTarget {
public:
    iRenderTarget(int32_t width, int32_t height) : width(width), height(height) {}
    virtual ~iRenderTarget() = default;
    iRenderTarget(const iRenderTarget&) = delete;
    iRenderTarget& operator=(const iRenderTarget&) = delete;

    // Before a draw context's records are drawn into it.
    virtual void beginDraw() {}
    // After they were drawn.
    virtual void endDraw() {}
    virtual void releaseSurface() {}
    virtual void restoreSurface() {}
    // Whether it can be drawn into now (rebuilding what it needs).
    virtual bool isReady() { return true; }
    // A new draw context for this target, which must already be owned by a shared pointer.
    virtual boost::shared_ptr<Graphics> createGraphics() = 0;

    int32_t width;
    int32_t height;
};

}  // namespace QV
